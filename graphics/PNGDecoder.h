#pragma once
// PNG through libpng, read from memory. Every colour type, bit depth and
// interlacing comes out as A8R8G8B8 (palettes and grey expanded, missing
// alpha 255, 16-bit channels cut to 8).
#include "graphics/ImageDecoder.h"

namespace vorn::misc::imagelib {

class CPNGDecoder final : public CImageDecoder {
public:
    bool GetSizeFromMemory(const uint8_t* data, size_t size, int& width, int& height) override;
    bool DecodeFromMemory(const uint8_t* data, size_t size, CRowTarget& target) override;

    // libpng's read callback: the next bytes of the memory block.
    bool Read(uint8_t* target, size_t count);

private:
    bool Run(CRowTarget* target, int& width, int& height);

    const uint8_t* m_Data = nullptr;
    size_t m_Size = 0;
    size_t m_Position = 0;
};

}  // namespace vorn::misc::imagelib
