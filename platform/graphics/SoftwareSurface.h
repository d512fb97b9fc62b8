#pragma once
// A surface of the software device, its pixels in memory (rows aligned to 16
// bytes). Textures of formats other than A8R8G8B8 keep a second copy widened
// to 0xAARRGGBB for sampling, refreshed when a writing lock ends. A new
// surface reads as all zero, but its memory is only cleared when something
// first reads or draws it: a first lock that discards the contents (a decoded
// picture written whole) never pays for the clearing.
#include <atomic>
#include <cstddef>
#include <memory>
#include <vector>

#include "platform/graphics/DeviceCore.h"
#include "platform/graphics/DeviceSurface.h"
#include "platform/graphics/PixelFormats.h"
#include "platform/graphics/PixelMemory.h"
#include "platform/graphics/Rasterizer.h"

namespace platform::gfx {

class SoftwareSurface : public DeviceSurface {
public:
    enum class Kind { Texture, Plain, Primary, FrontBuffer, BackBuffer };

    // Throws std::bad_alloc when the pixels do not fit in memory.
    SoftwareSurface(std::shared_ptr<DeviceCore> core, Kind kind, uint32_t width, uint32_t height, SurfaceFormat format,
                    const SurfaceCaps& caps, uint32_t mipMapCount);
    // Kept draws that read or change the surface are drawn, or forgotten when
    // it is their target, before its pixels go.
    ~SoftwareSurface() override;

    Result GetSurfaceDesc(SurfaceDesc& desc) override;
    Result Lock(SurfaceDesc& desc, uint32_t flags) override;
    Result Unlock() override;
    Result GetAttachedSurface(const SurfaceCaps& caps, std::shared_ptr<DeviceSurface>& attached) override;
    Result Blt(const Rect* destRect, DeviceSurface* source, const Rect* sourceRect, uint32_t flags) override;
    Result Flip(uint32_t flags) override;
    Result IsLost() override;

    // For the device, with the core's mutex held.
    void Attach(std::shared_ptr<SoftwareSurface> next) { m_Attached = std::move(next); }
    const DeviceCore* Core() const { return m_Core.get(); }
    bool IsLostLocked() const { return m_Generation != m_Core->generation; }
    bool IsLockedNow() const { return m_Locked; }
    bool CanBeTarget() const;
    RasterTarget Target();
    // The texture and its mip levels as the rasterizer samples them.
    void DescribeTexture(RasterTexture& texture);
    // A surface of this device's chain of textures, or null.
    const SoftwareSurface* NextLevel() const { return m_Attached.get(); }
    bool IsTexture() const { return m_Kind == Kind::Texture; }
    // Whether draws kept for bands read or change the surface (the draw queue's mark).
    bool IsKept() const { return m_Kept.load(std::memory_order_relaxed); }
    void SetKept(bool kept) const { m_Kept.store(kept, std::memory_order_relaxed); }

private:
    Result PresentLocked(SoftwareSurface& frame, const Rect& rect);
    void RefreshSamples();
    // Clears the pixels of a surface nothing has written yet.
    void MakeReadable();

    std::shared_ptr<DeviceCore> m_Core;
    const Kind m_Kind;
    const uint32_t m_Width;
    const uint32_t m_Height;
    const SurfaceFormat m_Format;
    const SurfaceCaps m_Caps;
    const uint32_t m_MipMapCount;
    const uint64_t m_Generation;
    int32_t m_Pitch = 0;
    PixelMemory m_Pixels;
    size_t m_PixelBytes = 0;
    bool m_Blank = true;  // reads as zero, memory not cleared yet
    std::vector<uint32_t> m_Samples;
    bool m_Opaque = false;
    bool m_Locked = false;
    bool m_LockedForWriting = false;
    std::shared_ptr<SoftwareSurface> m_Attached;  // next mip level, or the back buffer of a flip chain
    // Set and cleared with the core's mutex held; read without it only by the destructor.
    mutable std::atomic<bool> m_Kept{false};
};

}  // namespace platform::gfx
