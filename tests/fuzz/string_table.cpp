// The string table's file: any bytes loaded as the table, then references to
// the first ids expanded through it.
#include <cstddef>
#include <cstdint>
#include <string>

#include "core/StringConversion.h"
#include "core/StringTable.h"
#include "tests/fuzz/support/FuzzInput.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string path = vorn::fuzz::WriteScratchFile("strings.xml", data, size);
    vorn::misc::CStringTable table;
    if (!table.LoadFile(vorn::misc::ToWide(path, vorn::misc::kSystemCodePage))) return 0;
    for (int32_t id = -1; id < 4; ++id) table.GetString(id);
    table.FormatByStringsID(L"$0 $1$2 $$3 $-1 $99999999999 $");
    return 0;
}
