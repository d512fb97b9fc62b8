#pragma once
// Base64 text of bytes with "=" padding, in the standard alphabet.
#include <cstddef>
#include <cstdint>
#include <string>

namespace vorn::misc {

class CBase64 {
public:
    CBase64() = default;
    virtual ~CBase64() = default;

    // One line, no breaks.
    void Encode(std::string& output, const void* bytes, size_t count);
    // Lines of at most lineLength characters, each ended by CR LF.
    static std::string EncodeLines(const void* bytes, size_t count, size_t lineLength);

private:
    // Up to six bits, top first; false at the end of the input.
    bool ReadSixBits(uint32_t& value);

    const uint8_t* m_Input = nullptr;
    size_t m_Count = 0;
    unsigned m_Bits = 0;
    uint32_t m_Accumulator = 0;
};

}  // namespace vorn::misc
