/*
 * At each line start, Size grows to the widest line width and to the lowest line bottom (y plus
 * line height, truncated). Size only grows here.
 */
#include "graphics/WalkModuleTextSizeCalculator.h"

#include <algorithm>

#include "core/CheckedNumber.h"

namespace vorn::graphics {

bool CTextRender::WalkModuleTextSizeCalculator::StartLine(Params& params, int, int y, int, int width)
{
    Size.X = std::max(Size.X, width);
    Size.Y = std::max(Size.Y, misc::TruncateToInt(double(y) + params.LineHeight));
    return true;
}

}  // namespace vorn::graphics
