#pragma once
// The common face of the image decoders: size or pixels, from memory or from
// a file. Decoders are made on the stack for one call and share nothing, so
// the loader thread and the main thread decode at the same time.
#include <cstddef>
#include <cstdint>
#include <string>

#include "graphics/ImageBuffer.h"

namespace vorn::misc::imagelib {

class CImageDecoder {
public:
    virtual bool GetSizeFromMemory(const uint8_t* data, size_t size, int& width, int& height) = 0;
    // Reads the file and asks GetSizeFromMemory; false when it cannot be read.
    virtual bool GetSizeFromFile(const std::wstring& path, int& width, int& height);
    // The picture into the target (an ImageBuffer, or rows of a surface);
    // false, and the target abandoned once opened, on any fault of the data.
    virtual bool DecodeFromMemory(const uint8_t* data, size_t size, CRowTarget& target) = 0;
    // Reads the file and asks DecodeFromMemory; false when it cannot be read.
    virtual bool DecodeFromFile(const std::wstring& path, CRowTarget& target);

protected:
    // Never destroyed through the base: decoders live on the stack.
    ~CImageDecoder() = default;
};

}  // namespace vorn::misc::imagelib
