#pragma once
// The 3-D device of the software device: validates and keeps the states,
// turns vertices into rasterizer input and draws at once.
//
// States it starts with and the values it takes (others: DDERR_UNSUPPORTED):
// blending off (D3DRENDERSTATE_ALPHABLENDENABLE 0 or 1) with source
// D3DBLEND_SRCALPHA and destination D3DBLEND_INVSRCALPHA or D3DBLEND_ONE;
// lighting, specular, z, dithering and perspective correction off; no
// culling; clipping on or off (the rasterizer always clips to the target).
// Texture stages: colour and alpha operations DISABLE, SELECTARG1, MODULATE
// of TEXTURE, CURRENT or DIFFUSE; TEXCOORDINDEX 0 or 1 (a set the vertex
// lacks reads as 0, 0); CLAMP addressing; point or linear magnification and
// minification, no, point or linear mip filter. Stage 0 starts as MODULATE
// (TEXTURE, CURRENT) for colour and SELECTARG1 (TEXTURE) for alpha, stage 1
// disabled, with point filters.
#include <memory>
#include <vector>

#include "platform/graphics/Device3D.h"
#include "platform/graphics/DeviceCore.h"
#include "platform/graphics/Rasterizer.h"

namespace platform::gfx {

class SoftwareSurface;

class SoftwareDevice3D : public Device3D {
public:
    SoftwareDevice3D(std::shared_ptr<DeviceCore> core, std::shared_ptr<SoftwareSurface> target);

    // Every filter combination, textures up to 16384 pixels, two stages.
    static DeviceCaps Capabilities();

    Result GetCaps(DeviceCaps& caps) override;
    Result BeginScene() override;
    Result EndScene() override;
    Result Clear(uint32_t count, const Rect* rects, uint32_t flags, uint32_t color, float z, uint32_t stencil) override;
    Result SetRenderTarget(const DeviceSurfacePtr& target, uint32_t flags) override;
    Result SetRenderState(uint32_t state, uint32_t value) override;
    Result SetTextureStageState(uint32_t stage, uint32_t type, uint32_t value) override;
    Result SetTexture(uint32_t stage, const DeviceSurfacePtr& texture) override;
    Result DrawPrimitive(uint32_t primitiveType, uint32_t vertexFormat, const void* vertices, uint32_t vertexCount,
                         uint32_t flags) override;

private:
    // With the core's mutex held: whether the target and the textures can be used now.
    Result CheckSurfacesLocked() const;
    RasterState MakeRasterState();

    std::shared_ptr<DeviceCore> m_Core;
    std::shared_ptr<SoftwareSurface> m_Target;
    std::shared_ptr<SoftwareSurface> m_Textures[kTextureStageCount];
    uint32_t m_StageStates[kTextureStageCount][kTextureStageStateCount] = {};
    bool m_BlendEnable = false;
    uint32_t m_DestBlend = D3DBLEND_INVSRCALPHA;
    bool m_InScene = false;
    RasterTexture m_TextureViews[kTextureStageCount];
    std::vector<RasterVertex> m_Vertices;
};

}  // namespace platform::gfx
