#pragma once
#include "core/Rect.h"
#include "graphics/TextRender.h"

namespace vorn::graphics {

// Fills the selection highlight: one rectangle per run of selected
// characters on a line.
class CTextRender::WalkModuleSelectionRender : public CTextRender::WalkModule {
public:
    void Attach(CRenderer& renderer) { m_Renderer = &renderer; }

    bool Begin(Params& params) override;
    bool StartLine(Params& params, int line, int y, int x, int width) override;
    bool Char(Params& params, const CharInfo& info) override;
    bool End(Params& params) override;

private:
    void Flush(const Params& params);

    CRenderer* m_Renderer = nullptr;
    bool m_Open = false;
    misc::Rect<float> m_Rect;
};

}  // namespace vorn::graphics
