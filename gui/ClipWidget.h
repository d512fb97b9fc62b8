#pragma once
#include <string>

#include "anim/Clip.h"
#include "gui/Widget.h"

namespace vorn::gui {

// Plays one animation clip filling the widget. The clip starts again from
// its beginning whenever the widget is put into a tree.
class CClipWidget : public CWidget {
public:
    CClipWidget(const std::wstring& id, unsigned layer, int broadcastMask);
    ~CClipWidget() override;

    void SetSize(float width, float height) override;
    // The clip's natural size.
    misc::Vector<float> GetPreferredSize() const override;
    // The clip named by "clip", sized to its natural size, then the common keys.
    void Load(const core::CSettingsGroup& element, const core::CSettingsGroup& templates) override;
    // The clip only; children are not drawn.
    void DoDraw(graphics::CRenderer& renderer) override;
    void DoUpdate() override;
    void SetParent(CBaseWidget* parent) override;

    misc::anim::CClip& GetClip() { return m_Clip; }
    const misc::anim::CClip& GetClip() const { return m_Clip; }

private:
    misc::anim::CClip m_Clip;
};

}  // namespace vorn::gui
