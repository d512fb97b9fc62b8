#pragma once
// A surface of the graphics device: a texture (with its mip chain of attached
// surfaces), the off-screen back surface the 3-D device draws into, or the
// primary surface that stands for the window (with its back buffer in full
// screen). Surfaces are shared: whoever holds one keeps it alive.
#include <memory>

#include "platform/graphics/GraphicsResult.h"
#include "platform/graphics/GraphicsTypes.h"

namespace platform::gfx {

class DeviceSurface {
public:
    virtual ~DeviceSurface() = default;

    // Size, pitch, pixel format, capabilities and the levels of the mip
    // chain from this surface down (0 when it has none).
    virtual Result GetSurfaceDesc(SurfaceDesc& desc) = 0;

    // Locks the whole surface (DDLOCK_READONLY, DDLOCK_WRITEONLY, DDLOCK_WAIT)
    // and fills in the pixels' address, the pitch and the description. A
    // surface is locked once at a time; changes count from Unlock on.
    virtual Result Lock(SurfaceDesc& desc, uint32_t flags) = 0;
    virtual Result Unlock() = 0;

    // The next level of a mip chain (caps with DDSCAPS_MIPMAP) or the back
    // buffer of a flip chain (DDSCAPS_BACKBUFFER); DDERR_NOTFOUND past the end.
    virtual Result GetAttachedSurface(const SurfaceCaps& caps, std::shared_ptr<DeviceSurface>& attached) = 0;

    // Primary surface, windowed: shows the source rectangle of the source
    // surface in the window, at the destination rectangle (window client
    // coordinates, same size; null rectangles mean the whole surface).
    virtual Result Blt(const Rect* destRect, DeviceSurface* source, const Rect* sourceRect, uint32_t flags) = 0;
    // Primary surface of a flip chain: the back buffer becomes visible.
    virtual Result Flip(uint32_t flags) = 0;

    // DDERR_SURFACELOST once the device was lost after the surface was made.
    virtual Result IsLost() = 0;
};

using DeviceSurfacePtr = std::shared_ptr<DeviceSurface>;

}  // namespace platform::gfx
