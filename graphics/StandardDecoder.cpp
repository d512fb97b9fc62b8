/*
 * Decodes image files whose path ends in ".gif" or ".tga", in any letter case, by reading the
 * whole file within the image size limit and handing its bytes to the GIF reader. The size queries
 * and the memory decode fail on every call. An ImageBuffer target is filled directly; any other
 * target receives a copy once the picture is complete.
 */
#include "graphics/StandardDecoder.h"

#include <cwctype>
#include <vector>

#include "core/InputLimits.h"
#include "core/SubSystemLogClient.h"
#include "graphics/GifReader.h"
#include "platform/system/FileSystem.h"
#include "platform/system/Path.h"

namespace vorn::misc::imagelib {

namespace {

bool EndsWithNoCase(const std::wstring& text, const wchar_t* ending)
{
    const std::wstring tail(ending);
    // Each of the text's last characters is lowercased and compared with the ending as given, so
    // the ending must be lowercase: "PIC.GIF" matches L".gif".
    if (text.size() < tail.size()) return false;
    for (size_t i = 0; i < tail.size(); ++i)
        if (std::towlower(static_cast<wint_t>(text[text.size() - tail.size() + i])) != static_cast<wint_t>(tail[i]))
            return false;
    return true;
}

}  // namespace

bool CStandardDecoder::GetSizeFromMemory(const uint8_t*, size_t, int&, int&)
{
    return false;
}

bool CStandardDecoder::GetSizeFromFile(const std::wstring&, int&, int&)
{
    return false;
}

bool CStandardDecoder::DecodeFromMemory(const uint8_t*, size_t, CRowTarget&)
{
    return false;
}

bool CStandardDecoder::DecodeFromFile(const std::wstring& path, CRowTarget& target)
{
    // The reader fills a buffer of its own: a buffer target is that buffer,
    // any other gets the rows copied once the picture is whole.
    auto* buffer = dynamic_cast<ImageBuffer*>(&target);
    ImageBuffer own;
    ImageBuffer& image = buffer ? *buffer : own;
    // Clearing comes before every check, so a buffer target holds no earlier picture even when the
    // extension test or the read fails.
    image.Clear();
    if (!EndsWithNoCase(path, L".gif") && !EndsWithNoCase(path, L".tga")) return false;
    std::vector<char> bytes;
    if (core::ReadInputFile(platform::NativePath(path), core::kMaxImageFileBytes, bytes, core::GetGraphicsLog()) !=
        platform::ReadStatus::Read)
        return false;
    if (!ReadGif(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), image)) return false;
    // A buffer target already holds the picture, so no copy is made; any other target succeeds
    // only if CopyTo does.
    return buffer || image.CopyTo(target);
}

}  // namespace vorn::misc::imagelib
