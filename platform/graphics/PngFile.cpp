#include "platform/graphics/PngFile.h"

#include <png.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <new>
#include <vector>

#include "platform/graphics/PixelFormats.h"
#include "platform/graphics/Rasterizer.h"

namespace platform::gfx {

bool WritePng(const std::string& path, const Image& image, bool alpha)
{
    if (image.width == 0 || image.height == 0 || image.pixels.size() != size_t(image.width) * image.height)
        return false;
    png_image png;
    std::memset(&png, 0, sizeof png);
    png.version = PNG_IMAGE_VERSION;
    png.width = image.width;
    png.height = image.height;
    // Pixels are 0xAARRGGBB words: bytes B, G, R, A in memory.
    png.format = PNG_FORMAT_BGRA;
    if (alpha) return png_image_write_to_file(&png, path.c_str(), 0, image.pixels.data(), 0, nullptr) != 0;
    std::vector<uint8_t> rgb(size_t(image.width) * image.height * 3);
    for (size_t i = 0; i < image.pixels.size(); ++i) {
        rgb[i * 3] = static_cast<uint8_t>(image.pixels[i] >> 16);
        rgb[i * 3 + 1] = static_cast<uint8_t>(image.pixels[i] >> 8);
        rgb[i * 3 + 2] = static_cast<uint8_t>(image.pixels[i]);
    }
    png.format = PNG_FORMAT_RGB;
    return png_image_write_to_file(&png, path.c_str(), 0, rgb.data(), 0, nullptr) != 0;
}

namespace {

// True when each chunk's length fits in what is left of the file. libpng
// allocates and clears what a text, profile or palette chunk claims (up to
// 2 GiB) before it finds that the file ends sooner: its own size check only
// warns.
bool ChunksFitTheFile(const std::vector<unsigned char>& bytes)
{
    constexpr size_t kSignature = 8, kFrame = 12;  // length, type and CRC around the data
    for (size_t at = kSignature; at + kFrame <= bytes.size();) {
        const size_t length = size_t(bytes[at]) << 24 | size_t(bytes[at + 1]) << 16 | size_t(bytes[at + 2]) << 8 |
                              size_t(bytes[at + 3]);
        if (length > bytes.size() - at - kFrame) return false;
        at += kFrame + length;
    }
    return true;
}

}  // namespace

bool ReadPng(const std::string& path, Image& image)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    const std::vector<unsigned char> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (in.bad() || !ChunksFitTheFile(bytes)) return false;
    png_image png;
    std::memset(&png, 0, sizeof png);
    png.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&png, bytes.data(), bytes.size())) return false;
    // The header alone may claim any size: what no surface could hold is
    // refused before the pixels are allocated.
    if (png.width > kMaxSurfaceSide || png.height > kMaxSurfaceSide) {
        png_image_free(&png);
        return false;
    }
    png.format = PNG_FORMAT_BGRA;
    std::vector<uint32_t> pixels;
    try {
        pixels.resize(size_t(png.width) * png.height);
    } catch (const std::bad_alloc&) {
        png_image_free(&png);
        return false;
    }
    if (!png_image_finish_read(&png, nullptr, pixels.data(), 0, nullptr)) {
        png_image_free(&png);
        return false;
    }
    image.width = png.width;
    image.height = png.height;
    image.pixels = std::move(pixels);
    return true;
}

Result CaptureSurface(DeviceSurface& surface, Image& image)
{
    SurfaceDesc desc;
    SurfaceFormat format;
    Result result = surface.Lock(desc, DDLOCK_WAIT | DDLOCK_READONLY);
    if (Failed(result)) return result;
    if (!FormatFromDesc(desc.pixelFormat, format)) {
        surface.Unlock();
        return DDERR_INVALIDPIXELFORMAT;
    }
    image.width = desc.width;
    image.height = desc.height;
    image.pixels.resize(size_t(desc.width) * desc.height);
    for (uint32_t y = 0; y < desc.height; ++y) {
        ExpandRow(format, static_cast<const uint8_t*>(desc.surface) + ptrdiff_t(desc.pitch) * y,
                  image.pixels.data() + size_t(y) * desc.width, desc.width);
    }
    return surface.Unlock();
}

Result SaveSurfacePng(DeviceSurface& surface, const std::string& path)
{
    Image image;
    const Result result = CaptureSurface(surface, image);
    if (Failed(result)) return result;
    SurfaceDesc desc;
    surface.GetSurfaceDesc(desc);
    SurfaceFormat format = SurfaceFormat::X8R8G8B8;
    FormatFromDesc(desc.pixelFormat, format);
    return WritePng(path, image, HasAlpha(format)) ? DD_OK : DDERR_GENERIC;
}

}  // namespace platform::gfx
