#pragma once
// The 3-D device the renderer draws through: scenes, clearing, the render
// target, render and texture-stage states of two stages, and DrawPrimitive
// of pre-transformed triangle and line lists. Draws are only accepted
// between BeginScene and EndScene.
#include <memory>

#include "platform/graphics/DeviceSurface.h"

namespace platform::gfx {

class Device3D {
public:
    virtual ~Device3D() = default;

    virtual Result GetCaps(DeviceCaps& caps) = 0;

    virtual Result BeginScene() = 0;
    virtual Result EndScene() = 0;

    // D3DCLEAR_TARGET only: fills the rectangles (all of the target when
    // count is 0) with a 0xAARRGGBB colour; z and stencil are not kept.
    virtual Result Clear(uint32_t count, const Rect* rects, uint32_t flags, uint32_t color, float z,
                         uint32_t stencil) = 0;

    // A 32-bit surface made with DDSCAPS_3DDEVICE.
    virtual Result SetRenderTarget(const DeviceSurfacePtr& target, uint32_t flags) = 0;

    virtual Result SetRenderState(uint32_t state, uint32_t value) = 0;
    virtual Result SetTextureStageState(uint32_t stage, uint32_t type, uint32_t value) = 0;
    // A texture surface, or null: an unbound stage samples opaque white.
    virtual Result SetTexture(uint32_t stage, const DeviceSurfacePtr& texture) = 0;

    // D3DPT_TRIANGLELIST or D3DPT_LINELIST; the format holds D3DFVF_XYZRHW
    // and optionally D3DFVF_DIFFUSE, D3DFVF_SPECULAR, D3DFVF_TEX1 or D3DFVF_TEX2.
    virtual Result DrawPrimitive(uint32_t primitiveType, uint32_t vertexFormat, const void* vertices,
                                 uint32_t vertexCount, uint32_t flags) = 0;
};

using Device3DPtr = std::shared_ptr<Device3D>;

}  // namespace platform::gfx
