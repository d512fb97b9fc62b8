/*
 * Each character the walk visits overwrites Result with its cell offset by the text box, and the
 * walk goes on while its index is below Target, so Result ends at the Target character or at the
 * last one reached.
 */
#include "graphics/WalkModuleCharPosCalculator.h"

#include "core/CheckedNumber.h"

namespace vorn::graphics {

bool CTextRender::WalkModuleCharPosCalculator::Char(Params& params, const CharInfo& info)
{
    Result = misc::Rect<int>(misc::SaturatingAdd(params.Box.X, info.X), misc::SaturatingAdd(params.Box.Y, info.Y),
                             info.Glyph->Width, params.Font->PixHeight);
    return info.Index < Target;
}

}  // namespace vorn::graphics
