#pragma once
#include "core/Vector.h"
#include "graphics/TextRender.h"

namespace vorn::graphics {

// The size the lines cover: the widest line and the bottom of the last one.
class CTextRender::WalkModuleTextSizeCalculator : public CTextRender::WalkModule {
public:
    bool StartLine(Params& params, int line, int y, int x, int width) override;

    misc::Vector<int> Size;
};

}  // namespace vorn::graphics
