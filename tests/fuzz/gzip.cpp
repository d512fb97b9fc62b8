// A gzip file expanded by Uncompress into a scratch target.
#include <cstddef>
#include <cstdint>
#include <string>

#include "core/StringConversion.h"
#include "core/SystemServices.h"
#include "tests/fuzz/support/FuzzInput.h"

// Uncompress works on paths, so the input goes to a scratch file first and the output to a scratch
// target; both paths are widened with the system code page.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using vorn::misc::ToWide;
    const std::string source = vorn::fuzz::WriteScratchFile("input.gz", data, size);
    const std::string target = vorn::fuzz::ScratchPath("output");
    vorn::misc::Uncompress(ToWide(source, vorn::misc::kSystemCodePage), ToWide(target, vorn::misc::kSystemCodePage));
    return 0;
}
