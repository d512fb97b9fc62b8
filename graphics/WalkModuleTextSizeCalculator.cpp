#include "graphics/WalkModuleTextSizeCalculator.h"

#include <algorithm>

namespace vorn::graphics {

bool CTextRender::WalkModuleTextSizeCalculator::StartLine(Params& params, int, int y, int, int width)
{
    Size.X = std::max(Size.X, width);
    Size.Y = std::max(Size.Y, static_cast<int>(float(y) + params.LineHeight));
    return true;
}

}  // namespace vorn::graphics
