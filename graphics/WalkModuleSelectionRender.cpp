/*
 * Joins consecutive selected characters on a line into one rectangle and fills it with the
 * selection colour when the run ends. A run ends at an unselected character, at the start of a new
 * line, or at End. Attach must run before the walk.
 */
#include "graphics/WalkModuleSelectionRender.h"

#include <cstdint>

#include "core/Poly.h"
#include "graphics/Renderer.h"

namespace vorn::graphics {

bool CTextRender::WalkModuleSelectionRender::Begin(Params&)
{
    m_Open = false;
    return true;
}

bool CTextRender::WalkModuleSelectionRender::StartLine(Params& params, int, int, int, int)
{
    Flush(params);
    return true;
}

bool CTextRender::WalkModuleSelectionRender::Char(Params& params, const CharInfo& info)
{
    // The selection bounds are inclusive at both ends.
    if (info.Index < params.SelectionStart || info.Index > params.SelectionEnd) {
        Flush(params);
        return true;
    }
    const float left = float(int64_t(params.Box.X) + info.X);
    const float advance = float(info.Glyph->Width);
    if (m_Open) {
        // This stretches the open run to the right edge of this glyph. For example, a run starting
        // at x 10 and a glyph at x 30 with width 8 give a width of 28.
        m_Rect.Width = left + advance - m_Rect.X;
    } else {
        m_Rect = misc::Rect<float>(left, float(int64_t(params.Box.Y) + info.Y), advance, params.LineHeight);
        m_Open = true;
    }
    return true;
}

bool CTextRender::WalkModuleSelectionRender::End(Params& params)
{
    Flush(params);
    return true;
}

void CTextRender::WalkModuleSelectionRender::Flush(const Params& params)
{
    if (!m_Open) return;
    m_Renderer->RenderFilledPoly4(misc::Poly4FromRect(m_Rect), params.SelectionColor);
    m_Open = false;
}

}  // namespace vorn::graphics
