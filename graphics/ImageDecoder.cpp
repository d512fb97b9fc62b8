/*
 * Reads an image file through CMappedFile and hands its bytes to the decoder's in-memory routines.
 */
#include "graphics/ImageDecoder.h"

#include "graphics/MappedFile.h"

namespace vorn::misc::imagelib {

bool CImageDecoder::GetSizeFromFile(const std::wstring& path, int& width, int& height)
{
    CMappedFile file;
    if (!file.Open(path)) return false;
    // The file object is still in scope while the decoder reads its data.
    return GetSizeFromMemory(file.GetData(), file.GetSize(), width, height);
}

bool CImageDecoder::DecodeFromFile(const std::wstring& path, CRowTarget& target)
{
    CMappedFile file;
    if (!file.Open(path)) return false;
    return DecodeFromMemory(file.GetData(), file.GetSize(), target);
}

}  // namespace vorn::misc::imagelib
