/*
 * Moves pixels between a surface's 32-bit ARGB pixel copy and its device surface, converting to
 * and from the 16-bit formats, and builds the lower mipmap levels by repeated 2x2 averaging. A
 * surface marked load-on-demand gets its device surface from the application's resource manager
 * the first time one of the buffer or device accessors runs, and Unload drops it and marks it for
 * that again. Mip building shares one global scratch area behind a mutex, so surfaces on different
 * threads commit their levels one at a time.
 */
#include "graphics/Surface.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>

#include "core/ApplicationBase.h"
#include "core/ApplicationInstance.h"
#include "core/SubSystemLogClient.h"
#include "graphics/RendererLog.h"
#include "graphics/ResourceManager.h"

namespace vorn::graphics {

using namespace platform::gfx;

namespace {

// Each table puts the top bits of one 8-bit channel into its field of a 565, 555 or 4444 word:
// r565[200] is (200 >> 3) << 11 = 25 << 11 = 0xC800.
struct Tables16 {
    uint16_t r565[256], g565[256], b565[256];
    uint16_t r555[256], g555[256], b555[256];
    uint16_t a4[256], r4[256], g4[256], b4[256];
    Tables16()
    {
        for (uint32_t c = 0; c < 256; ++c) {
            r565[c] = static_cast<uint16_t>((c >> 3) << 11);
            g565[c] = static_cast<uint16_t>((c >> 2) << 5);
            b565[c] = static_cast<uint16_t>(c >> 3);
            r555[c] = static_cast<uint16_t>((c >> 3) << 10);
            g555[c] = static_cast<uint16_t>((c >> 3) << 5);
            b555[c] = static_cast<uint16_t>(c >> 3);
            a4[c] = static_cast<uint16_t>((c >> 4) << 12);
            r4[c] = static_cast<uint16_t>((c >> 4) << 8);
            g4[c] = static_cast<uint16_t>((c >> 4) << 4);
            b4[c] = static_cast<uint16_t>(c >> 4);
        }
    }
};

const Tables16& Tables()
{
    // Built once on first use; the function-local static makes that initialisation thread-safe.
    static const Tables16 tables;
    return tables;
}

uint16_t To16(uint32_t p, int format)
{
    const Tables16& t = Tables();
    const uint32_t a = p >> 24, r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
    switch (format) {
        case PF_R5G6B5: return static_cast<uint16_t>(t.r565[r] | t.g565[g] | t.b565[b]);
        // In 1555 alpha keeps a single bit, set for any non-zero alpha; every format other than
        // the two 5-bit ones is packed as 4444.
        case PF_A1R5G5B5: return static_cast<uint16_t>((a ? 0x8000 : 0) | t.r555[r] | t.g555[g] | t.b555[b]);
        default: return static_cast<uint16_t>(t.a4[a] | t.r4[r] | t.g4[g] | t.b4[b]);
    }
}

uint32_t From16(uint16_t v, int format)
{
    // Each field is widened by a left shift with the low bits left zero, so 5-bit 31 becomes 248,
    // not 255; formats without alpha read as opaque.
    uint32_t a = 255, r, g, b;
    switch (format) {
        case PF_R5G6B5:
            r = ((v >> 11) & 0x1F) << 3;
            g = ((v >> 5) & 0x3F) << 2;
            b = (v & 0x1F) << 3;
            break;
        case PF_A1R5G5B5:
            a = (v & 0x8000) ? 255 : 0;
            r = ((v >> 10) & 0x1F) << 3;
            g = ((v >> 5) & 0x1F) << 3;
            b = (v & 0x1F) << 3;
            break;
        default:
            a = ((v >> 12) & 0xF) << 4;
            r = ((v >> 8) & 0xF) << 4;
            g = ((v >> 4) & 0xF) << 4;
            b = (v & 0xF) << 4;
            break;
    }
    return a << 24 | r << 16 | g << 8 | b;
}

// The mip scratch area shared by every surface, guarded by g_MipMutex: 2 MB at
// first, grown to the largest first reduced level committed so far and never
// freed, so a chain of any size the device takes is built in it.
constexpr size_t kInitialScratchPixels = 0x200000 / 4;
std::mutex g_MipMutex;
std::unique_ptr<uint32_t[]> g_MipScratch;
size_t g_MipScratchPixels = 0;

// The scratch for levels of side x side pixels, or null when memory runs out.
uint32_t* MipScratch(int side)
{
    // The area never goes below 524288 pixels; a 2048-wide surface needs 1024 x 1024 = 1048576 for
    // its first reduced level, so it grows.
    const size_t needed = std::max(kInitialScratchPixels, size_t(side) * size_t(side));
    if (g_MipScratchPixels < needed) {
        // Growing replaces the old area without keeping its contents; when allocation fails the
        // size drops to 0, so the next call tries again.
        g_MipScratch.reset(new (std::nothrow) uint32_t[needed]);
        g_MipScratchPixels = g_MipScratch ? needed : 0;
    }
    return g_MipScratch.get();
}

// One level from the level above: each pixel the per-channel average of a 2x2
// block, truncated. With equal strides the output may overlay the input: a
// pixel is written only after every read of its place.
void HalveLevel(const uint32_t* above, size_t aboveStride, int half, uint32_t* out, size_t outStride)
{
    for (int y = 0; y < half; ++y) {
        for (int x = 0; x < half; ++x) {
            const uint32_t* p = above + size_t(2 * y) * aboveStride + 2 * size_t(x);
            const uint32_t q[4] = {p[0], p[1], p[aboveStride], p[aboveStride + 1]};
            uint32_t result = 0;
            // Channels are summed one at a time after shifting, so no carry crosses into the next
            // channel: reds of 255, 255, 0 and 0 sum to 510, and 510 >> 2 = 127.
            for (int shift = 0; shift < 32; shift += 8) {
                uint32_t sum = 0;
                for (uint32_t v : q) sum += (v >> shift) & 0xFF;
                result |= (sum >> 2) << shift;
            }
            out[size_t(y) * outStride + x] = result;
        }
    }
}

}  // namespace

void WritePixels(const DeviceSurfacePtr& surface, int pixelFormat, const uint32_t* source, int width, int height,
                 size_t sourceStride)
{
    SurfaceDesc desc;
    if (!surface || Failed(surface->GetSurfaceDesc(desc))) return;
    // A source that covers the whole surface replaces every pixel: what the
    // surface held before need not be kept (nor cleared) for it.
    const bool whole = width >= static_cast<int>(desc.width) && height >= static_cast<int>(desc.height);
    if (Failed(surface->Lock(desc, DDLOCK_WAIT | DDLOCK_WRITEONLY | (whole ? DDLOCK_DISCARDCONTENTS : 0)))) return;
    // Only the part both the source and the surface cover is written; a larger source is cut at
    // the surface's edge.
    const int w = std::min<int>(width, static_cast<int>(desc.width));
    const int h = std::min<int>(height, static_cast<int>(desc.height));
    auto* target = static_cast<unsigned char*>(desc.surface);
    const auto* from = reinterpret_cast<const unsigned char*>(source);
    // 32-bit formats copy bytes unchanged, in one block when the device pitch, the source stride
    // and the width all agree; every other format packs each pixel through To16.
    if (pixelFormat == PF_A8R8G8B8 || pixelFormat == PF_X8R8G8B8) {
        if (desc.pitch == width * 4 && sourceStride == size_t(width) * 4 && w == width) {
            std::memcpy(target, from, size_t(w) * 4 * size_t(h));
        } else {
            for (int y = 0; y < h; ++y)
                std::memcpy(target + size_t(y) * desc.pitch, from + y * sourceStride, size_t(w) * 4);
        }
    } else {
        for (int y = 0; y < h; ++y) {
            const auto* row = reinterpret_cast<const uint32_t*>(from + y * sourceStride);
            auto* out = reinterpret_cast<uint16_t*>(target + size_t(y) * desc.pitch);
            for (int x = 0; x < w; ++x) out[x] = To16(row[x], pixelFormat);
        }
    }
    surface->Unlock();
}

void ReadPixels(const DeviceSurfacePtr& surface, int pixelFormat, uint32_t* target, int width, int height)
{
    SurfaceDesc desc;
    if (!surface || Failed(surface->Lock(desc, DDLOCK_WAIT | DDLOCK_READONLY))) return;
    const int w = std::min<int>(width, static_cast<int>(desc.width));
    const int h = std::min<int>(height, static_cast<int>(desc.height));
    const auto* source = static_cast<const unsigned char*>(desc.surface);
    for (int y = 0; y < h; ++y) {
        // The target rows are taken as width pixels apart; places beyond the device surface's size
        // are left untouched.
        uint32_t* out = target + size_t(y) * width;
        if (pixelFormat == PF_A8R8G8B8 || pixelFormat == PF_X8R8G8B8) {
            std::memcpy(out, source + size_t(y) * desc.pitch, size_t(w) * 4);
        } else {
            const auto* row = reinterpret_cast<const uint16_t*>(source + size_t(y) * desc.pitch);
            for (int x = 0; x < w; ++x) out[x] = From16(row[x], pixelFormat);
        }
    }
    surface->Unlock();
}

CSurface::CSurface(int width, int height, int pixelFormat, int flags)
    : m_PixelFormat(pixelFormat), m_Width(width), m_Height(height), m_Flags(flags)
{
}

CSurface::~CSurface() = default;

void CSurface::LoadOnFirstUse()
{
    // Only a surface marked load-on-demand and still without a device surface asks the resource
    // manager to restore it; the unloaded mark is then cleared.
    if (m_DeviceSurface || !(m_Flags & FlagLoadOnDemand)) return;
    core::CApplicationBase* app = core::GetApplication();
    if (app && app->GetResourceManager()) app->GetResourceManager()->RestoreSurface(*this);
    m_Flags &= ~FlagUnloaded;
}

const DeviceSurfacePtr& CSurface::GetDDSurface()
{
    LoadOnFirstUse();
    return m_DeviceSurface;
}

void CSurface::CreateBuffer()
{
    // The old copy is released before the first-use load, so that load does not see it; the new
    // copy is value-initialised to zero, and a negative side counts as 0.
    m_Pixels.reset();
    LoadOnFirstUse();
    const size_t count = size_t(std::max(m_Width, 0)) * size_t(std::max(m_Height, 0));
    m_Pixels.reset(new uint32_t[count]());
}

void CSurface::CommitBits()
{
    LoadOnFirstUse();
    CommitPixels(m_Pixels.get());
}

void CSurface::CommitPixels(const uint32_t* pixels)
{
    // Without a device surface or pixels nothing is written; otherwise the base level is written
    // at full size with rows packed width apart, then the mip chain from the same pixels.
    if (!m_DeviceSurface || !pixels) return;
    WritePixels(m_DeviceSurface, m_PixelFormat, pixels, m_Width, m_Height, size_t(m_Width) * 4);
    CommitMipLevels(pixels, size_t(m_Width));
}

void CSurface::CommitMipLevels(const uint32_t* pixels, size_t stride)
{
    if (!m_DeviceSurface || !pixels || m_MipLevels == 0) return;
    Result failure = DD_OK;
    {
        std::lock_guard<std::mutex> lock(g_MipMutex);
        // Level 1 is built from the pixel copy, every further level in place
        // over the one before it, each written before the next overlays it.
        const int firstSide = m_Width / 2;
        // Every level is stored firstSide pixels apart in the one area sized for level 1, so each
        // smaller level fits: a 256-wide surface writes levels of 128, 64, 32 pixels in rows of
        // 128.
        uint32_t* scratch = MipScratch(firstSide);
        const uint32_t* above = pixels;
        size_t aboveStride = stride;
        DeviceSurfacePtr current = m_DeviceSurface;
        int side = m_Width;
        // Levels 1 to m_MipLevels - 1 are built, 1 and 2 when it is 3, stopping early when a side
        // would reach 0 or the device has no further attached level.
        for (int level = 1; level < m_MipLevels && side / 2 > 0; ++level) {
            if (!scratch) {
                failure = DDERR_OUTOFMEMORY;
                break;
            }
            DeviceSurfacePtr next;
            const Result result = current->GetAttachedSurface(SurfaceCaps{DDSCAPS_TEXTURE | DDSCAPS_MIPMAP, 0}, next);
            if (Failed(result)) {
                // A level that is not found ends the chain quietly; any other error is logged
                // after the mutex is released.
                if (result != DDERR_NOTFOUND) failure = result;
                break;
            }
            side /= 2;
            HalveLevel(above, aboveStride, side, scratch, size_t(firstSide));
            WritePixels(next, m_PixelFormat, scratch, side, side, size_t(firstSide) * 4);
            above = scratch;
            aboveStride = size_t(firstSide);
            current = next;
        }
    }
    if (Failed(failure)) core::GetGraphicsLog().LogFormat(20, L"%S", ResultName(failure));
}

void CSurface::LoadBuffer()
{
    LoadOnFirstUse();
    // Reading back needs an existing pixel copy, which CreateBuffer makes; without one nothing is
    // read.
    if (!m_DeviceSurface || !m_Pixels) return;
    ReadPixels(m_DeviceSurface, m_PixelFormat, m_Pixels.get(), m_Width, m_Height);
}

void CSurface::Unload()
{
    m_DeviceSurface.reset();
    // Setting load-on-demand here makes even a surface that was loaded at once come back on its
    // next use.
    m_Flags |= FlagLoadOnDemand | FlagUnloaded;
}

void CSurface::SetDeviceSurface(const DeviceSurfacePtr& surface, int mipLevels)
{
    m_DeviceSurface = surface;
    m_MipLevels = mipLevels;
}

void CSurface::PrepareAsCopyOf(const CSurface& source, int width, int height)
{
    // The pixel copy always holds width x height pixels: one of another size goes.
    if (width != m_Width || height != m_Height) m_Pixels.reset();
    m_PixelFormat = source.m_PixelFormat;
    m_Width = width;
    m_Height = height;
    m_MipLevels = source.m_MipLevels.load();
    // Only the mipmap flag is carried over, so the copy is neither on demand nor unloaded; its
    // device surface is left as it is.
    m_Flags = source.m_Flags.load() & FlagMipmaps;
}

}  // namespace vorn::graphics
