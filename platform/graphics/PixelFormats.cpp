/*
 * Describes the five surface formats in one table indexed by the SurfaceFormat value. The table is
 * used both to recognize a caller's pixel-format description and to answer size and alpha queries.
 * ExpandRow then widens one row of native pixels into 0xAARRGGBB. FormatDesc, BytesPerPixel and
 * HasAlpha index the table directly, so its order must match the enum values.
 */
#include "platform/graphics/PixelFormats.h"

#include <cstring>

namespace platform::gfx {

namespace {

struct FormatInfo {
    SurfaceFormat format;
    uint32_t flags;
    uint32_t bits;
    uint32_t alpha;
    uint32_t red;
    uint32_t green;
    uint32_t blue;
};

// Each entry sits at the index of its enum value; a new format needs both an enum value and an
// entry at that position.
const FormatInfo kFormats[] = {
    {SurfaceFormat::R5G6B5, DDPF_RGB, 16, 0, 0xF800, 0x07E0, 0x001F},
    {SurfaceFormat::A1R5G5B5, DDPF_RGB | DDPF_ALPHAPIXELS, 16, 0x8000, 0x7C00, 0x03E0, 0x001F},
    {SurfaceFormat::A4R4G4B4, DDPF_RGB | DDPF_ALPHAPIXELS, 16, 0xF000, 0x0F00, 0x00F0, 0x000F},
    {SurfaceFormat::A8R8G8B8, DDPF_RGB | DDPF_ALPHAPIXELS, 32, 0xFF000000, 0x00FF0000, 0x0000FF00, 0x000000FF},
    {SurfaceFormat::X8R8G8B8, DDPF_RGB, 32, 0, 0x00FF0000, 0x0000FF00, 0x000000FF},
};

// Widening copies the top bits into the new low bits, so 0 stays 0 and the maximum reaches 255: 31
// gives 248 | 7 = 255, and 16 gives 128 | 4 = 132.
uint32_t Widen5(uint32_t v)
{
    return (v << 3) | (v >> 2);
}
// For six bits, 63 gives 252 | 3 = 255.
uint32_t Widen6(uint32_t v)
{
    return (v << 2) | (v >> 4);
}
// For four bits, 0xF gives 0xFF and 0x8 gives 0x88.
uint32_t Widen4(uint32_t v)
{
    return (v << 4) | v;
}

uint32_t Pack(uint32_t a, uint32_t r, uint32_t g, uint32_t b)
{
    return a << 24 | r << 16 | g << 8 | b;
}

}  // namespace

bool FormatFromDesc(const PixelFormatDesc& desc, SurfaceFormat& format)
{
    for (const FormatInfo& info : kFormats) {
        const bool alpha = (desc.flags & DDPF_ALPHAPIXELS) != 0;
        // A match needs the RGB flag, the same bit count and colour masks, and the alpha flag set
        // exactly when the entry has alpha. The alpha mask is compared only when that flag is set,
        // so a 32-bit description without it is X8R8G8B8 whatever its alpha mask holds.
        if ((desc.flags & DDPF_RGB) && desc.rgbBitCount == info.bits && desc.redMask == info.red &&
            desc.greenMask == info.green && desc.blueMask == info.blue && alpha == (info.alpha != 0) &&
            (!alpha || desc.alphaMask == info.alpha)) {
            format = info.format;
            return true;
        }
    }
    return false;
}

PixelFormatDesc FormatDesc(SurfaceFormat format)
{
    // There is no range check: format must be one of the enum values.
    const FormatInfo& info = kFormats[static_cast<int>(format)];
    PixelFormatDesc desc;
    desc.flags = info.flags;
    desc.rgbBitCount = info.bits;
    desc.alphaMask = info.alpha;
    desc.redMask = info.red;
    desc.greenMask = info.green;
    desc.blueMask = info.blue;
    return desc;
}

uint32_t BytesPerPixel(SurfaceFormat format)
{
    return kFormats[static_cast<int>(format)].bits / 8;
}

bool HasAlpha(SurfaceFormat format)
{
    return kFormats[static_cast<int>(format)].alpha != 0;
}

void ExpandRow(SurfaceFormat format, const void* source, uint32_t* destination, uint32_t width)
{
    const auto* in16 = static_cast<const uint16_t*>(source);
    const auto* in32 = static_cast<const uint32_t*>(source);
    switch (format) {
        case SurfaceFormat::R5G6B5:
            for (uint32_t i = 0; i < width; ++i) {
                const uint32_t p = in16[i];
                // Red is bits 15 to 11, green 10 to 5 and blue 4 to 0, with alpha fixed at 255;
                // 0xF800 becomes 0xFFFF0000.
                destination[i] = Pack(255, Widen5(p >> 11), Widen6((p >> 5) & 0x3F), Widen5(p & 0x1F));
            }
            break;
        case SurfaceFormat::A1R5G5B5:
            for (uint32_t i = 0; i < width; ++i) {
                const uint32_t p = in16[i];
                // The single alpha bit becomes fully opaque or fully transparent.
                destination[i] =
                    Pack(p & 0x8000 ? 255 : 0, Widen5((p >> 10) & 0x1F), Widen5((p >> 5) & 0x1F), Widen5(p & 0x1F));
            }
            break;
        case SurfaceFormat::A4R4G4B4:
            for (uint32_t i = 0; i < width; ++i) {
                const uint32_t p = in16[i];
                destination[i] = Pack(Widen4(p >> 12), Widen4((p >> 8) & 0xF), Widen4((p >> 4) & 0xF), Widen4(p & 0xF));
            }
            break;
        // A8R8G8B8 already has the sampled layout, so the row is copied as it is.
        case SurfaceFormat::A8R8G8B8: std::memcpy(destination, source, width * 4); break;
        case SurfaceFormat::X8R8G8B8:
            // The unused top byte is forced to 0xFF whatever it holds, so these pixels are always
            // opaque.
            for (uint32_t i = 0; i < width; ++i) destination[i] = in32[i] | 0xFF000000u;
            break;
    }
}

}  // namespace platform::gfx
