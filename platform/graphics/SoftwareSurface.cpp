/*
 * Keeps a software surface's pixels in memory and hands them out three ways: to the caller through
 * Lock and Unlock, to the rasterizer through Target and DescribeTexture, and to the presenter
 * through Blt and Flip. Most public entry points take the core's mutex first. They then report
 * loss when the surface's generation differs from the core's. When the surface is marked kept,
 * they call the draw queue's Finish, so queued draws land before pixels are read, swapped or
 * handed out. A blank surface is cleared by MakeReadable on its first read, and a discarding write
 * lock skips that clearing.
 */
#include "platform/graphics/SoftwareSurface.h"

#include <cstring>
#include <utility>

namespace platform::gfx {

SoftwareSurface::SoftwareSurface(std::shared_ptr<DeviceCore> core, Kind kind, uint32_t width, uint32_t height,
                                 SurfaceFormat format, const SurfaceCaps& caps, uint32_t mipMapCount)
    : m_Core(std::move(core)),
      m_Kind(kind),
      m_Width(width),
      m_Height(height),
      m_Format(format),
      m_Caps(caps),
      m_MipMapCount(mipMapCount),
      m_Generation(m_Core->generation)
{
    // A primary surface gets no pixels, pitch or byte count, which is why Lock refuses it and Blt
    // will not take it as a source.
    if (kind == Kind::Primary) return;
    // Rounds each row up to a multiple of 16 bytes: width 10 at 4 bytes per pixel is 40 bytes, and
    // (40 + 15) & ~15 gives 48.
    m_Pitch = static_cast<int32_t>((width * BytesPerPixel(format) + 15) & ~15u);
    // The pitch is widened to size_t before the multiplication, so the byte count of a large
    // surface is computed in size_t rather than in 32 bits.
    m_PixelBytes = static_cast<size_t>(m_Pitch) * height;
    // Left uninitialised: MakeReadable or a discarding lock comes first.
    m_Pixels = PixelMemory(m_PixelBytes);
    // All zero: opaque only in a format without alpha.
    m_Opaque = !HasAlpha(format);
}

void SoftwareSurface::MakeReadable()
{
    // Does nothing once the surface has been written or cleared, and nothing for a surface without
    // pixels.
    if (!m_Blank || !m_Pixels) return;
    // Memory that reports it came zeroed already reads as zero, so only other memory is cleared
    // with memset.
    if (!m_Pixels.CameZeroed()) std::memset(m_Pixels.get(), 0, m_PixelBytes);
    m_Blank = false;
    // A texture's widened samples and opaque flag are rebuilt from the now zero pixels, so
    // sampling agrees with what Lock would show.
    if (m_Kind == Kind::Texture) RefreshSamples();
}

SoftwareSurface::~SoftwareSurface()
{
    // Only a surface the queue marked needs the mutex: a chain that fails
    // half made is released with the mutex held.
    if (!IsKept()) return;
    std::lock_guard<std::mutex> lock(m_Core->mutex);
    // The mark is checked again under the mutex, because the queue may have cleared it between the
    // unlocked check and taking the lock.
    if (IsKept()) m_Core->queue.Release(*this);
}

Result SoftwareSurface::GetSurfaceDesc(SurfaceDesc& desc)
{
    // Starts from a fresh description. The pitch, mip count and back buffer count flags are set
    // only where they apply: a primary surface has no pitch, and a front buffer always reports one
    // back buffer.
    desc = SurfaceDesc();
    desc.flags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_PIXELFORMAT;
    desc.width = m_Width;
    desc.height = m_Height;
    desc.pixelFormat = FormatDesc(m_Format);
    desc.caps = m_Caps;
    if (m_Kind != Kind::Primary) {
        desc.flags |= DDSD_PITCH;
        desc.pitch = m_Pitch;
    }
    if (m_MipMapCount) {
        desc.flags |= DDSD_MIPMAPCOUNT;
        desc.mipMapCount = m_MipMapCount;
    }
    if (m_Kind == Kind::FrontBuffer) {
        desc.flags |= DDSD_BACKBUFFERCOUNT;
        desc.backBufferCount = 1;
    }
    return DD_OK;
}

Result SoftwareSurface::Lock(SurfaceDesc& desc, uint32_t flags)
{
    std::lock_guard<std::mutex> lock(m_Core->mutex);
    // Loss is checked before kind and busy state, so a lost primary reports DDERR_SURFACELOST
    // rather than DDERR_UNSUPPORTED.
    if (IsLostLocked()) return DDERR_SURFACELOST;
    if (m_Kind == Kind::Primary) return DDERR_UNSUPPORTED;
    if (m_Locked) return DDERR_SURFACEBUSY;
    // Queued draws that touch this surface are finished first, so the caller sees and writes the
    // pixels as those draws left them.
    if (IsKept()) m_Core->queue.Finish();
    GetSurfaceDesc(desc);
    desc.flags |= DDSD_LPSURFACE;
    m_LockedForWriting = (flags & DDLOCK_READONLY) == 0;
    // A writing lock that discards the contents only drops the blank flag and leaves the memory
    // for the caller to overwrite. Any other lock, read-only ones and a read-only discard
    // included, clears a blank surface first.
    if (m_LockedForWriting && (flags & DDLOCK_DISCARDCONTENTS)) m_Blank = false;
    else MakeReadable();
    desc.surface = m_Pixels.get();
    m_Locked = true;
    return DD_OK;
}

Result SoftwareSurface::Unlock()
{
    std::lock_guard<std::mutex> lock(m_Core->mutex);
    if (!m_Locked) return DDERR_NOTLOCKED;
    // Only a writing lock can change the pixels, so only then are a texture's samples and opaque
    // flag rebuilt.
    if (m_LockedForWriting && m_Kind == Kind::Texture) RefreshSamples();
    m_Locked = false;
    return DD_OK;
}

Result SoftwareSurface::GetAttachedSurface(const SurfaceCaps& caps, std::shared_ptr<DeviceSurface>& attached)
{
    std::shared_ptr<DeviceSurface> found;
    {
        std::lock_guard<std::mutex> lock(m_Core->mutex);
        const bool wantsLevel = (caps.caps & DDSCAPS_MIPMAP) && m_Kind == Kind::Texture;
        const bool wantsBackBuffer = (caps.caps & DDSCAPS_BACKBUFFER) && m_Kind == Kind::FrontBuffer;
        // A mip level is returned only by a texture, and a back buffer only by a front buffer. Any
        // other request, or a surface with nothing attached, gives DDERR_NOTFOUND.
        if (!m_Attached || !(wantsLevel || wantsBackBuffer)) return DDERR_NOTFOUND;
        found = m_Attached;
    }
    // What the caller held may be the last hold on a surface, whose release takes the mutex.
    attached = std::move(found);
    return DD_OK;
}

Result SoftwareSurface::PresentLocked(SoftwareSurface& frame, const Rect& rect)
{
    Presenter* presenter = m_Core->presenter;
    // Without a presenter the present succeeds and shows nothing.
    if (!presenter) return DD_OK;
    frame.MakeReadable();
    // Points at the rectangle's top-left pixel, counting 4 bytes per pixel: left 2 and top 3 with
    // pitch 48 start 3 * 48 + 8 = 152 bytes in.
    const uint8_t* origin = frame.m_Pixels.get() + static_cast<ptrdiff_t>(frame.m_Pitch) * rect.top + 4 * rect.left;
    const bool shown = presenter->Present(reinterpret_cast<const uint32_t*>(origin), rect.right - rect.left,
                                          rect.bottom - rect.top, frame.m_Pitch);
    return shown ? DD_OK : DDERR_GENERIC;
}

Result SoftwareSurface::Blt(const Rect* destRect, DeviceSurface* source, const Rect* sourceRect, uint32_t flags)
{
    auto* frame = dynamic_cast<SoftwareSurface*>(source);
    // Only a primary surface takes blits, and only from a non-primary surface of the same core
    // with 4 bytes per pixel. Anything else fails before the mutex is taken.
    if (m_Kind != Kind::Primary || !frame || frame->m_Core != m_Core || frame->m_Kind == Kind::Primary ||
        BytesPerPixel(frame->m_Format) != 4)
        return DDERR_UNSUPPORTED;
    std::lock_guard<std::mutex> lock(m_Core->mutex);
    if (IsLostLocked() || frame->IsLostLocked()) return DDERR_SURFACELOST;
    if (frame->m_Locked) return DDERR_SURFACEBUSY;
    // Without a source rectangle the whole frame is shown.
    Rect from{0, 0, static_cast<int32_t>(frame->m_Width), static_cast<int32_t>(frame->m_Height)};
    if (sourceRect) from = *sourceRect;
    // The source must be non-empty and lie inside the frame: for a 640 by 480 frame, {0, 0, 640,
    // 480} passes and {0, 0, 641, 480} does not.
    const bool inside = from.left >= 0 && from.top >= 0 && from.left < from.right && from.top < from.bottom &&
                        from.right <= static_cast<int32_t>(frame->m_Width) &&
                        from.bottom <= static_cast<int32_t>(frame->m_Height);
    // The window shows the frame: only the size of the destination counts.
    const bool sameSize = !destRect || (destRect->right - destRect->left == from.right - from.left &&
                                        destRect->bottom - destRect->top == from.bottom - from.top);
    if (!inside || !sameSize) return DDERR_INVALIDRECT;
    // Draws queued on the frame are finished so the presenter sees them.
    if (frame->IsKept()) m_Core->queue.Finish();
    return PresentLocked(*frame, from);
}

Result SoftwareSurface::Flip(uint32_t flags)
{
    std::lock_guard<std::mutex> lock(m_Core->mutex);
    if (m_Kind != Kind::FrontBuffer || !m_Attached) return DDERR_NOTFLIPPABLE;
    if (IsLostLocked() || m_Attached->IsLostLocked()) return DDERR_SURFACELOST;
    if (m_Locked || m_Attached->m_Locked) return DDERR_SURFACEBUSY;
    // Queued draws that touch either surface are finished before their buffers are exchanged.
    if (IsKept() || m_Attached->IsKept()) m_Core->queue.Finish();
    // Only the pixel buffers and blank flags change hands: the surface objects stay put, and the
    // rendered back buffer's pixels become the front's and are presented whole.
    m_Pixels.swap(m_Attached->m_Pixels);
    std::swap(m_Blank, m_Attached->m_Blank);
    return PresentLocked(*this, Rect{0, 0, static_cast<int32_t>(m_Width), static_cast<int32_t>(m_Height)});
}

Result SoftwareSurface::IsLost()
{
    std::lock_guard<std::mutex> lock(m_Core->mutex);
    return IsLostLocked() ? DDERR_SURFACELOST : DD_OK;
}

bool SoftwareSurface::CanBeTarget() const
{
    // A render target needs the 3-D device cap and 4 bytes per pixel, and must be a surface with
    // its own pixels that is not a texture.
    return (m_Caps.caps & DDSCAPS_3DDEVICE) && m_Kind != Kind::Texture && m_Kind != Kind::Primary &&
           BytesPerPixel(m_Format) == 4;
}

RasterTarget SoftwareSurface::Target()
{
    // A blank target is cleared first, so the rasterizer draws over zeros.
    MakeReadable();
    RasterTarget target;
    target.pixels = m_Pixels.get();
    target.width = static_cast<int32_t>(m_Width);
    target.height = static_cast<int32_t>(m_Height);
    target.pitch = m_Pitch;
    return target;
}

void SoftwareSurface::DescribeTexture(RasterTexture& texture)
{
    texture.levelCount = 0;
    texture.opaque = true;
    // Walks this surface and its attached levels, at most kMaxMipLevels of them, clearing each
    // blank level on the way.
    for (SoftwareSurface* level = this; level && texture.levelCount < kMaxMipLevels; level = level->m_Attached.get()) {
        level->MakeReadable();
        TextureLevel& out = texture.levels[texture.levelCount++];
        out.width = static_cast<int32_t>(level->m_Width);
        out.height = static_cast<int32_t>(level->m_Height);
        // A8R8G8B8 levels are sampled straight from their pixels with the padded pitch. Other
        // formats are sampled from the widened copy, whose rows are packed at width * 4 bytes.
        if (level->m_Format == SurfaceFormat::A8R8G8B8) {
            out.pixels = level->m_Pixels.get();
            out.pitch = level->m_Pitch;
        } else {
            out.pixels = reinterpret_cast<const uint8_t*>(level->m_Samples.data());
            out.pitch = static_cast<ptrdiff_t>(level->m_Width) * 4;
        }
        // The texture counts as opaque only if every level is.
        texture.opaque = texture.opaque && level->m_Opaque;
    }
}

void SoftwareSurface::RefreshSamples()
{
    // Rebuilds the widened copy row by row for every format other than A8R8G8B8, which is sampled
    // in place.
    if (m_Format != SurfaceFormat::A8R8G8B8) {
        m_Samples.resize(static_cast<size_t>(m_Width) * m_Height);
        for (uint32_t y = 0; y < m_Height; ++y) {
            ExpandRow(m_Format, m_Pixels.get() + static_cast<size_t>(m_Pitch) * y,
                      m_Samples.data() + static_cast<size_t>(m_Width) * y, m_Width);
        }
    }
    m_Opaque = true;
    // A format without alpha is opaque with no scan.
    if (!HasAlpha(m_Format)) return;
    for (uint32_t y = 0; y < m_Height && m_Opaque; ++y) {
        const auto* row = m_Format == SurfaceFormat::A8R8G8B8
                              ? reinterpret_cast<const uint32_t*>(m_Pixels.get() + static_cast<size_t>(m_Pitch) * y)
                              : m_Samples.data() + static_cast<size_t>(m_Width) * y;
        // A whole row at a time: the loop without an exit vectorises.
        uint32_t alpha = 0xFF000000u;
        for (uint32_t x = 0; x < m_Width; ++x) alpha &= row[x];
        // Pixels 0xFF102030 and 0x80FFFFFF leave 0x80000000, so the surface is not opaque and the
        // scan stops after this row.
        m_Opaque = alpha == 0xFF000000u;
    }
}

}  // namespace platform::gfx
