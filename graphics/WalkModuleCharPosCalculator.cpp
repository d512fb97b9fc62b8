#include "graphics/WalkModuleCharPosCalculator.h"

namespace vorn::graphics {

bool CTextRender::WalkModuleCharPosCalculator::Char(Params& params, const CharInfo& info)
{
    Result = misc::Rect<int>(params.Box.X + info.X, params.Box.Y + info.Y, info.Glyph->Width, params.Font->PixHeight);
    return info.Index < Target;
}

}  // namespace vorn::graphics
