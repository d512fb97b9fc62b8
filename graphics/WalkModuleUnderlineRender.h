#pragma once
#include "graphics/TextRender.h"

namespace vorn::graphics {

// Underlines every line, a little below the baseline, in the text colour.
class CTextRender::WalkModuleUnderlineRender : public CTextRender::WalkModule {
public:
    void Attach(CRenderer& renderer) { m_Renderer = &renderer; }

    bool StartLine(Params& params, int line, int y, int x, int width) override;

private:
    CRenderer* m_Renderer = nullptr;
};

}  // namespace vorn::graphics
