#pragma once
// JPEG through libjpeg, read from memory. Colour and greyscale files come out
// as opaque A8R8G8B8; CMYK files are refused.
#include "graphics/ImageDecoder.h"

namespace vorn::misc::imagelib {

class CJPEGDecoder final : public CImageDecoder {
public:
    bool GetSizeFromMemory(const uint8_t* data, size_t size, int& width, int& height) override;
    bool DecodeFromMemory(const uint8_t* data, size_t size, CRowTarget& target) override;

    // The rest of the memory block for the source manager, whole: libjpeg's
    // fast Huffman path needs a full buffer. False at the end.
    bool NextChunk(const uint8_t*& chunk, size_t& count);
    // Skips bytes of the memory block; false when it ran past the end.
    bool Skip(size_t count);
    bool IsEmpty() const { return m_Size == 0; }

private:
    bool Run(CRowTarget* target, int& width, int& height);

    const uint8_t* m_Data = nullptr;
    size_t m_Size = 0;
    size_t m_Position = 0;
};

}  // namespace vorn::misc::imagelib
