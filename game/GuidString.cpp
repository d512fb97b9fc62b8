/*
 * Turns the 16 bytes the platform gives into guid text: the first four bytes as one number, the
 * next two pairs as two numbers, then each remaining byte, all in hexadecimal without padding.
 */
#include "game/GuidString.h"

#include <cstdint>
#include <cwchar>

#include "core/LogClient.h"
#include "core/SubSystemLogClient.h"
#include "platform/system/SystemInfo.h"

namespace tesk {

std::wstring CreateGUIDString()
{
    unsigned char bytes[16];
    if (!platform::CreateGuidBytes(bytes)) {
        vorn::core::GetMiscLog().LogString(vorn::core::CLogClient::Warning, L"No guid could be made");
        return std::wstring();
    }
    const uint32_t first = uint32_t(bytes[0]) << 24 | uint32_t(bytes[1]) << 16 | uint32_t(bytes[2]) << 8 | bytes[3];
    const unsigned second = unsigned(bytes[4]) << 8 | bytes[5];
    const unsigned third = unsigned(bytes[6]) << 8 | bytes[7];
    wchar_t text[64];
    int used = std::swprintf(text, 64, L"%x%x%x", static_cast<unsigned>(first), second, third);
    // At most 8 + 4 + 4 + 8 × 2 = 32 characters, well within the 64 units of the buffer.
    for (int i = 8; i < 16; ++i) used += std::swprintf(text + used, 64 - used, L"%x", unsigned(bytes[i]));
    return std::wstring(text, used);
}

}  // namespace tesk
