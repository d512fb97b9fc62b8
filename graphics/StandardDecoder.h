#pragma once
// The decoder for ".gif" files, and for ".tga" files, which the game's data
// uses for GIF content: both go through the GIF reader, so TGA content fails.
// Its size cannot be read without decoding.
#include "graphics/ImageDecoder.h"

namespace vorn::misc::imagelib {

class CStandardDecoder final : public CImageDecoder {
public:
    bool GetSizeFromMemory(const uint8_t* data, size_t size, int& width, int& height) override;
    bool GetSizeFromFile(const std::wstring& path, int& width, int& height) override;
    // The reader is chosen by the path's extension, which memory does not have.
    bool DecodeFromMemory(const uint8_t* data, size_t size, CRowTarget& target) override;
    // A missing file fails without a log line.
    bool DecodeFromFile(const std::wstring& path, CRowTarget& target) override;
};

}  // namespace vorn::misc::imagelib
