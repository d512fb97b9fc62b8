/*
 * Turns bytes into standard Base64 text with "=" padding. Encode points the reader state at the
 * input and pulls six-bit groups from ReadSixBits, one alphabet character each. It then pads to a
 * multiple of four characters. EncodeLines encodes into one flat string, then cuts it into CR LF
 * ended lines.
 */
#include "net/Base64.h"

namespace vorn::misc {
namespace {

const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

}  // namespace

bool CBase64::ReadSixBits(uint32_t& value)
{
    while (m_Bits < 6 && m_Count > 0) {
        m_Accumulator = (m_Accumulator << 8) | *m_Input++;
        --m_Count;
        m_Bits += 8;
    }
    if (m_Bits == 0) return false;
    if (m_Bits >= 6) {
        m_Bits -= 6;
        value = (m_Accumulator >> m_Bits) & 0x3F;
    } else {
        // A final group of fewer than six bits is shifted to the top and zero-filled. For example,
        // one byte 0xFF gives 0x3F, then 0x30 from its last two bits, so "/w==".
        value = (m_Accumulator << (6 - m_Bits)) & 0x3F;
        m_Bits = 0;
    }
    return true;
}

void CBase64::Encode(std::string& output, const void* bytes, size_t count)
{
    output.clear();
    // Four characters per started group of three bytes, e.g. 4 bytes reserve 8.
    output.reserve((count + 2) / 3 * 4);
    m_Input = static_cast<const uint8_t*>(bytes);
    m_Count = count;
    m_Bits = 0;
    m_Accumulator = 0;
    uint32_t value;
    while (ReadSixBits(value)) output += kAlphabet[value];
    while (output.size() % 4 != 0) output += '=';
    m_Input = nullptr;
}

std::string CBase64::EncodeLines(const void* bytes, size_t count, size_t lineLength)
{
    std::string flat;
    CBase64().Encode(flat, bytes, count);
    std::string lines;
    lines.reserve(flat.size() + flat.size() / lineLength * 2 + 2);
    for (size_t pos = 0; pos < flat.size(); pos += lineLength) {
        lines.append(flat, pos, lineLength);
        lines += "\r\n";
    }
    return lines;
}

}  // namespace vorn::misc
