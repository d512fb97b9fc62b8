#pragma once
#include <cstdint>
#include <vector>

#include "graphics/TextRender.h"
#include "graphics/Vertex.h"
#include "platform/graphics/DeviceSurface.h"

namespace vorn::graphics {

class CRenderStateCache;
class CSurface;

// Draws the glyphs: collects their quads per surface during the walk and adds
// them to the batch surface by surface at the end, so a text drawn from one
// font picture is one batch. Line backgrounds are filled as lines start.
class CTextRender::WalkModuleNormalRender : public CTextRender::WalkModule {
public:
    // A text may draw from at most this many distinct surfaces; glyphs on
    // further ones are not drawn.
    static constexpr size_t kMaxSurfaces = 16;

    void Attach(CRenderer& renderer, CStateStack& states);

    bool Begin(Params& params) override;
    bool StartLine(Params& params, int line, int y, int x, int width) override;
    bool Char(Params& params, const CharInfo& info) override;
    bool End(Params& params) override;

private:
    struct SurfaceList {
        CSurface* Surface = nullptr;
        platform::gfx::DeviceSurfacePtr DeviceSurface;
        std::vector<Vertex> Vertices;
    };
    // The list of a glyph's surface, opened on first use; null when the
    // surface has nothing on the device or the limit is reached.
    SurfaceList* ListOf(CSurface* surface, const Params& params);

    CRenderer* m_Renderer = nullptr;
    CRenderStateCache* m_Cache = nullptr;
    CStateStack* m_States = nullptr;
    uint32_t m_NormalColor = 0;
    uint32_t m_SelectedColor = 0;
    // Kept between calls so the storage stays.
    SurfaceList m_Lists[kMaxSurfaces];
    size_t m_ListCount = 0;
    std::vector<Vertex> m_Quad;
};

}  // namespace vorn::graphics
