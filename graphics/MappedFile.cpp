/*
 * Reads a whole file into one byte vector through the platform's regular-file reader, capped at
 * the image-file limit; Close empties the vector and gives its memory back.
 */
#include "graphics/MappedFile.h"

#include "core/InputLimits.h"
#include "core/LogClient.h"
#include "core/SubSystemLogClient.h"
#include "platform/system/FileCopy.h"
#include "platform/system/Path.h"
#include "platform/system/Text.h"

namespace vorn::misc::imagelib {

bool CMappedFile::Open(const std::wstring& path)
{
    Close();
    std::string error;
    if (platform::ReadRegularFile(platform::NativePath(path), m_Bytes, error, core::kMaxImageFileBytes)) return true;
    core::GetMiscLog().LogFormat(core::CLogClient::Error, L"Cannot open file '%s', error: %s", path,
                                 platform::Utf8ToWide(error));
    // Drops anything the failed read may have left in the buffer.
    Close();
    return false;
}

void CMappedFile::Close()
{
    m_Bytes.clear();
    m_Bytes.shrink_to_fit();
}

}  // namespace vorn::misc::imagelib
