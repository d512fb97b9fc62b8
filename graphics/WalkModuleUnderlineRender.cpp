/*
 * At each line start, draws one horizontal line in the text colour. It runs from the line's x
 * across its width, at the font's baseline offset plus a fixed drop below the line's top.
 */
#include "graphics/WalkModuleUnderlineRender.h"

#include <cstdint>

#include "graphics/Renderer.h"

namespace vorn::graphics {

namespace {

// How far below the baseline the underline runs.
constexpr int kUnderlineDrop = 4;

}  // namespace

bool CTextRender::WalkModuleUnderlineRender::StartLine(Params& params, int, int y, int x, int width)
{
    const float left = float(int64_t(params.Box.X) + x);
    const float at = float(int64_t(params.Box.Y) + y + params.Font->GetBaselineOffset() + kUnderlineDrop);
    m_Renderer->RenderLine(misc::Vector<float>(left, at), misc::Vector<float>(left + float(width), at),
                           params.TextColor);
    return true;
}

}  // namespace vorn::graphics
