#pragma once
#include "core/Rect.h"
#include "graphics/TextRender.h"

namespace vorn::graphics {

// The box of the character at a target index; the walk stops there.
class CTextRender::WalkModuleCharPosCalculator : public CTextRender::WalkModule {
public:
    bool Char(Params& params, const CharInfo& info) override;

    int Target = 0;
    misc::Rect<int> Result;
};

}  // namespace vorn::graphics
