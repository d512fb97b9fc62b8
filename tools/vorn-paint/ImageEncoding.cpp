/*
 * Turns 0xAARRGGBB pictures into PNG or JPEG bytes held in memory. Each encoder first rejects a
 * picture with no rows or columns, or with a pixel count other than width times height, and
 * returns an empty vector. It then unpacks each pixel's channels into the byte order the library
 * expects. PNG goes through libpng's simplified write API in two passes. JPEG goes through a
 * helper that holds every libjpeg call able to longjmp, and the caller then destroys the encoder
 * and frees the library's output buffer.
 */
#include "tools/vorn-paint/ImageEncoding.h"

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
// jpeglib.h needs FILE and size_t declared before it.
#include <jpeglib.h>
#include <png.h>

namespace vorn::paint {

std::vector<uint8_t> EncodePng(const platform::gfx::Image& image, bool alpha)
{
    std::vector<uint8_t> bytes;
    if (image.width == 0 || image.height == 0 || image.pixels.size() != size_t(image.width) * image.height)
        return bytes;
    // Sized at four bytes a pixel in both modes; with alpha off, each pixel takes three bytes
    // packed from the start and the tail is left unused.
    std::vector<uint8_t> rgba(image.pixels.size() * 4);
    const size_t channels = alpha ? 4 : 3;
    for (size_t i = 0; i < image.pixels.size(); ++i) {
        const uint32_t p = image.pixels[i];
        uint8_t* out = rgba.data() + i * channels;
        out[0] = static_cast<uint8_t>(p >> 16);
        out[1] = static_cast<uint8_t>(p >> 8);
        out[2] = static_cast<uint8_t>(p);
        if (alpha) out[3] = static_cast<uint8_t>(p >> 24);
    }
    png_image png;
    // The simplified API needs the struct zeroed apart from the fields set below.
    std::memset(&png, 0, sizeof png);
    png.version = PNG_IMAGE_VERSION;
    png.width = image.width;
    png.height = image.height;
    png.format = alpha ? PNG_FORMAT_RGBA : PNG_FORMAT_RGB;
    png_alloc_size_t size = 0;
    // The first pass passes no buffer and only reports the size needed; the second writes into a
    // buffer of that size and stores the bytes actually written. A row stride of 0 lets libpng
    // derive the stride from the width and format.
    if (!png_image_write_to_memory(&png, nullptr, &size, 0, rgba.data(), 0, nullptr)) return bytes;
    bytes.resize(size);
    if (!png_image_write_to_memory(&png, bytes.data(), &size, 0, rgba.data(), 0, nullptr)) bytes.clear();
    bytes.resize(size);
    return bytes;
}

namespace {

struct ErrorManager {
    jpeg_error_mgr base;
    std::jmp_buf jump;
};

void ErrorExit(j_common_ptr cinfo)
{
    // Jumps back to the setjmp in Compress instead of letting libjpeg's default handler exit the
    // program.
    std::longjmp(reinterpret_cast<ErrorManager*>(cinfo->err)->jump, 1);
}

// libjpeg reports errors by longjmp: nothing with a destructor lives here.
bool Compress(jpeg_compress_struct* cinfo, ErrorManager* errors, const platform::gfx::Image* image, int quality,
              uint8_t* row, unsigned char** out, unsigned long* size)
{
    cinfo->err = jpeg_std_error(&errors->base);
    errors->base.error_exit = ErrorExit;
    // A library error comes back here with a nonzero value, so Compress returns false and the
    // caller still destroys cinfo and frees out.
    if (setjmp(errors->jump)) return false;
    jpeg_create_compress(cinfo);
    jpeg_mem_dest(cinfo, out, size);
    cinfo->image_width = image->width;
    cinfo->image_height = image->height;
    cinfo->input_components = 3;
    cinfo->in_color_space = JCS_RGB;
    jpeg_set_defaults(cinfo);
    cinfo->dct_method = JDCT_ISLOW;
    // TRUE forces baseline, so quantisation table entries stay within 8 bits.
    jpeg_set_quality(cinfo, quality, TRUE);
    jpeg_start_compress(cinfo, TRUE);
    while (cinfo->next_scanline < cinfo->image_height) {
        // next_scanline counts the rows already written, so it indexes the next source row; one
        // row is written per call through the shared row buffer, and alpha is dropped.
        const uint32_t* source = image->pixels.data() + size_t(cinfo->next_scanline) * image->width;
        for (uint32_t x = 0; x < image->width; ++x) {
            row[x * 3] = static_cast<uint8_t>(source[x] >> 16);
            row[x * 3 + 1] = static_cast<uint8_t>(source[x] >> 8);
            row[x * 3 + 2] = static_cast<uint8_t>(source[x]);
        }
        JSAMPROW rows[1] = {row};
        jpeg_write_scanlines(cinfo, rows, 1);
    }
    jpeg_finish_compress(cinfo);
    return true;
}

}  // namespace

std::vector<uint8_t> EncodeJpeg(const platform::gfx::Image& image, int quality)
{
    std::vector<uint8_t> bytes;
    if (image.width == 0 || image.height == 0 || image.pixels.size() != size_t(image.width) * image.height)
        return bytes;
    std::vector<uint8_t> row(size_t(image.width) * 3);
    jpeg_compress_struct cinfo{};
    ErrorManager errors{};
    unsigned char* out = nullptr;
    unsigned long size = 0;
    // out starts null with size 0, so jpeg_mem_dest allocates the buffer itself; the bytes are
    // copied only on success and the buffer is freed with free in either case.
    if (Compress(&cinfo, &errors, &image, quality, row.data(), &out, &size)) bytes.assign(out, out + size);
    jpeg_destroy_compress(&cinfo);
    std::free(out);
    return bytes;
}

}  // namespace vorn::paint
