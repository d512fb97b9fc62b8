/*
 * Draws the glyphs of a text. Begin empties the per-surface lists and works out the normal and
 * selected colours. StartLine fills a line's background, and Char appends six vertices for each
 * visible glyph to the list of that glyph's surface. End sends each list's quads to the device.
 * Attach must run before any walk, because every step uses the renderer, cache and state stack it
 * stores.
 */
#include "graphics/WalkModuleNormalRender.h"

#include <cstdint>

#include "core/Poly.h"
#include "graphics/RenderStateCache.h"
#include "graphics/Renderer.h"
#include "graphics/StateStack.h"
#include "graphics/Surface.h"

namespace vorn::graphics {

void CTextRender::WalkModuleNormalRender::Attach(CRenderer& renderer, CStateStack& states)
{
    m_Renderer = &renderer;
    m_Cache = &renderer.GetStateCache();
    m_States = &states;
}

bool CTextRender::WalkModuleNormalRender::Begin(Params& params)
{
    // The lists are emptied rather than freed, so their vertex storage is reused from one text to
    // the next.
    for (size_t i = 0; i < m_ListCount; ++i) {
        m_Lists[i].Vertices.clear();
        m_Lists[i].Surface = nullptr;
        m_Lists[i].DeviceSurface.reset();
    }
    m_ListCount = 0;
    const Color& state = m_States->GetColor();
    const Color& font = params.Font->GetColor();
    // The text colour is tinted by the current state colour and the font colour, then packed once
    // so that Char only has to pick one of the two values.
    m_NormalColor = (params.TextColor * state * font).Pack();
    m_SelectedColor = (params.SelectedTextColor * state * font).Pack();
    return true;
}

bool CTextRender::WalkModuleNormalRender::StartLine(Params& params, int, int y, int x, int width)
{
    // A background colour that packs to zero draws no band.
    if (params.BackgroundColor.Pack() != 0) {
        const misc::Rect<float> band(float(params.Box.X) + float(x), float(params.Box.Y) + float(y), float(width),
                                     params.LineHeight);
        m_Renderer->RenderFilledPoly4(misc::Poly4FromRect(band), params.BackgroundColor);
    }
    return true;
}

CTextRender::WalkModuleNormalRender::SurfaceList* CTextRender::WalkModuleNormalRender::ListOf(CSurface* surface,
                                                                                              const Params& params)
{
    for (size_t i = 0; i < m_ListCount; ++i)
        if (m_Lists[i].Surface == surface) return &m_Lists[i];
    // Null is also returned when the limit is reached or the surface is null, so such glyphs are
    // skipped without drawing.
    if (m_ListCount == kMaxSurfaces || !surface) return nullptr;
    const platform::gfx::DeviceSurfacePtr& device = surface->GetDDSurface();
    if (!device) return nullptr;
    SurfaceList& list = m_Lists[m_ListCount++];
    list.Surface = surface;
    list.DeviceSurface = device;
    // This reserves six vertices for every character of the whole text, so a list does not grow
    // during the walk even when all glyphs share one surface.
    list.Vertices.reserve(size_t(6) * params.Length);
    return &list;
}

bool CTextRender::WalkModuleNormalRender::Char(Params& params, const CharInfo& info)
{
    const CFont::Glyph& glyph = *info.Glyph;
    // Blanks and line ends have no picture.
    if (glyph.SurfaceRect.Width <= 0) return true;
    SurfaceList* list = ListOf(glyph.Surface, params);
    if (!list) return true;
    // Both ends of the selection are inclusive.
    const bool selected = params.SelectionStart <= info.Index && info.Index <= params.SelectionEnd;
    const uint32_t color = selected ? m_SelectedColor : m_NormalColor;
    // The quad begins the font's left padding before the character's x. The sum is done in 64 bits
    // so that a large box position plus an offset cannot overflow an int.
    const float left = float(int64_t(params.Box.X) + info.X - params.Font->GetPadding().Left);
    const float right = left + glyph.SurfaceRect.Width;
    const float top = float(int64_t(params.Box.Y) + info.Y);
    // The quad is as tall as the line, not as tall as the glyph.
    const float bottom = top + params.LineHeight;
    // These are two triangles: top-left, top-right, bottom-left, and then bottom-left, top-right,
    // bottom-right.
    const float corners[6][4] = {{left, top, glyph.U0, glyph.V0},    {right, top, glyph.U1, glyph.V0},
                                 {left, bottom, glyph.U0, glyph.V1}, {left, bottom, glyph.U0, glyph.V1},
                                 {right, top, glyph.U1, glyph.V0},   {right, bottom, glyph.U1, glyph.V1}};
    for (const auto& corner : corners) {
        Vertex v;
        v.x = corner[0];
        v.y = corner[1];
        v.u = corner[2];
        v.v = corner[3];
        v.diffuse = color;
        list->Vertices.push_back(v);
    }
    return true;
}

bool CTextRender::WalkModuleNormalRender::End(Params&)
{
    // With no device, nothing is drawn, and the collected lists are simply emptied at the next
    // Begin.
    if (!m_Cache->HasDevice()) return true;
    m_Cache->SetAdditiveBlend(m_States->GetBlendMode() == CRenderer::BlendAdditive);
    for (size_t i = 0; i < m_ListCount; ++i) {
        const std::vector<Vertex>& vertices = m_Lists[i].Vertices;
        // Quads go through TransformAndClip one at a time. Clipping may empty a quad, which is
        // then skipped, or change its vertex count, so m_Quad.size() is passed rather than 6. A
        // remainder shorter than six vertices is ignored.
        for (size_t q = 0; q + 6 <= vertices.size(); q += 6) {
            m_Quad.assign(vertices.begin() + std::ptrdiff_t(q), vertices.begin() + std::ptrdiff_t(q + 6));
            m_Renderer->TransformAndClip(m_Quad);
            if (m_Quad.empty()) continue;
            m_Cache->SetTexture(0, m_Lists[i].DeviceSurface);
            m_Cache->DrawPrimitives(platform::gfx::D3DPT_TRIANGLELIST, m_Quad.data(),
                                    static_cast<uint32_t>(m_Quad.size()));
        }
    }
    return true;
}

}  // namespace vorn::graphics
