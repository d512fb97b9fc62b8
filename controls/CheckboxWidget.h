#pragma once
#include <boost/intrusive_ptr.hpp>
#include <string>

#include "gui/EffectTimer.h"
#include "gui/ImageWidget.h"
#include "gui/LabelWidget.h"
#include "gui/Widget.h"

namespace vorn::graphics {
class CFont;
class CImage;
}  // namespace vorn::graphics

namespace vorn::gui {

// A box image with a check image over it and a text beside it; a third,
// unspecified look with gray pictures; an optional fade of the check image
// on a timer of its own; sounds; and the actions "check_changed", "overed"
// and "lost_over" to its parent. It sees every mouse move to follow the
// mouse out.
class CCheckboxWidget : public CWidget {
public:
    enum CheckStates { StateUnchecked = 0, StateChecked = 1, StateUnspecified = 2 };

    CCheckboxWidget(const graphics::CImage& box, const graphics::CImage& check, const graphics::CFont* font,
                    const std::wstring& text, const std::wstring& id, unsigned layer, int broadcastMask);

    misc::Vector<float> GetPreferredSize() const override;
    bool OnMouseMove(const misc::Vector<int>& pos, int modifiers, bool broadcast) override;
    bool OnMouseDown(const misc::Vector<int>& pos, int button, int modifiers, bool broadcast) override;
    // Pictures, sounds, font and fade from the "checkbox_template"; text and
    // "checked" from the element.
    void Load(const core::CSettingsGroup& element, const core::CSettingsGroup& templates) override;
    // Runs the fade of the check image.
    void DoUpdate() override;

    // Sends "check_changed" to the parent.
    virtual void OnCheckChanged();

    void Check(bool checked, bool notify);
    bool IsChecked() const { return m_CheckState == StateChecked; }
    int GetCheckState() const { return m_CheckState; }
    void SetUnspecifiedState();
    void SetText(const std::wstring& text);
    // Resumes the fade timer once when the fade time becomes non-zero, so a
    // checked box with a fade is always seen.
    void SetCheckTime(float milliseconds);
    float GetCheckTime() const { return m_FadeTime; }

    bool IsHovered() const { return m_HoverState != 0; }
    const ImageWidgetPtr& GetBox() const { return m_Box; }
    const ImageWidgetPtr& GetCheckImage() const { return m_Check; }
    const ImageWidgetPtr& GetGrayBox() const { return m_GrayBox; }
    const ImageWidgetPtr& GetGrayCheck() const { return m_GrayCheck; }
    const LabelWidgetPtr& GetLabel() const { return m_Label; }
    // Null when there is no application timer tree.
    core::CTimer* GetFadeTimer() const { return m_FadeTimer.Get(); }

private:
    void PlaceImages();
    void ResumeFadeOnce();
    void SetFadeDirection(float k);

    int m_HoverState = 0;
    int m_CheckState = StateUnchecked;
    ImageWidgetPtr m_Box;
    ImageWidgetPtr m_Check;
    ImageWidgetPtr m_GrayBox;
    ImageWidgetPtr m_GrayCheck;
    LabelWidgetPtr m_Label;
    int m_TextLocation = 1;
    float m_Indent = 0;
    std::wstring m_ClickSound;
    std::wstring m_CheckedSound;
    std::wstring m_UncheckedSound;
    CEffectTimer m_FadeTimer;
    bool m_FadeResumed = false;
    float m_FadeTime = 0;
};

using CheckboxWidgetPtr = boost::intrusive_ptr<CCheckboxWidget>;

}  // namespace vorn::gui
