#include "graphics/PNGDecoder.h"

#include <png.h>
#include <cstring>

namespace vorn::misc::imagelib {

namespace {

// libpng reports errors by longjmp into ReadPng: nothing with a destructor may
// live in the frames it skips (these callbacks and ReadPng's own frame).
void ReadCallback(png_structp png, png_bytep target, png_size_t count)
{
    auto* decoder = static_cast<CPNGDecoder*>(png_get_io_ptr(png));
    if (!decoder->Read(target, count)) png_error(png, "Read Error");
}

void ErrorCallback(png_structp png, png_const_charp)
{
    png_longjmp(png, 1);
}

void WarningCallback(png_structp, png_const_charp) {}

// Reads the header and, with a target, the pixels; false on any libpng error.
bool ReadPng(png_structp png, png_infop info, CRowTarget* target, int* width, int* height)
{
    if (setjmp(png_jmpbuf(png))) return false;

    png_set_user_limits(png, ImageBuffer::kMaxSide, ImageBuffer::kMaxSide);
    png_read_info(png, info);
    png_uint_32 w = 0, h = 0;
    int depth = 0, colorType = 0;
    png_get_IHDR(png, info, &w, &h, &depth, &colorType, nullptr, nullptr, nullptr);
    *width = static_cast<int>(w);
    *height = static_cast<int>(h);
    if (!target) return true;

    png_set_expand(png);
    png_set_strip_16(png);
    png_set_gray_to_rgb(png);
    png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
    png_set_bgr(png);
    // Interlaced files arrive in passes that each fill part of every row.
    const int passes = png_set_interlace_handling(png);
    png_read_update_info(png, info);
    if (png_get_rowbytes(png, info) != static_cast<size_t>(w) * 4) return false;
    size_t stride = 0;
    png_bytep pixels = target->Open(static_cast<int>(w), static_cast<int>(h), stride);
    if (!pixels) return false;
    for (int pass = 0; pass < passes; ++pass)
        for (png_uint_32 y = 0; y < h; ++y) png_read_row(png, pixels + static_cast<size_t>(y) * stride, nullptr);
    png_read_end(png, nullptr);
    return true;
}

}  // namespace

bool CPNGDecoder::Read(uint8_t* target, size_t count)
{
    if (m_Size - m_Position < count) return false;
    std::memcpy(target, m_Data + m_Position, count);
    m_Position += count;
    return true;
}

bool CPNGDecoder::Run(CRowTarget* target, int& width, int& height)
{
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, ErrorCallback, WarningCallback);
    if (!png) return false;
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        return false;
    }
    png_set_read_fn(png, this, ReadCallback);
    // Only IHDR, PLTE, tRNS, IDAT and IEND make the picture; libpng skips the
    // rest unread into memory. Otherwise it allocates and clears what a text,
    // profile or palette chunk's length claims (up to 2 GiB) before it finds
    // that the file holds no such chunk: its own size check only warns.
    png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, nullptr, -1);
    const bool ok = ReadPng(png, info, target, &width, &height);
    png_destroy_read_struct(&png, &info, nullptr);
    if (!ok && target) target->Abandon();
    return ok;
}

bool CPNGDecoder::GetSizeFromMemory(const uint8_t* data, size_t size, int& width, int& height)
{
    m_Data = data;
    m_Size = data ? size : 0;
    m_Position = 0;
    return Run(nullptr, width, height);
}

bool CPNGDecoder::DecodeFromMemory(const uint8_t* data, size_t size, CRowTarget& target)
{
    m_Data = data;
    m_Size = data ? size : 0;
    m_Position = 0;
    int width = 0, height = 0;
    return Run(&target, width, height);
}

}  // namespace vorn::misc::imagelib
