#pragma once
#include <array>
#include <boost/intrusive_ptr.hpp>
#include <string>

#include "graphics/Color.h"
#include "gui/EffectTimer.h"
#include "gui/ImageWidget.h"
#include "gui/LabelWidget.h"
#include "gui/Widget.h"

namespace vorn::graphics {
class CImage;
}

namespace vorn::gui {

// A push button: four state pictures cut side by side from one image
// (normal, over, pressed, disabled), an optional label with a colour per
// state, a fade between pictures on a timer of its own, sounds, and the
// child actions "pressed", "overed" and "lost_over" sent to its parent.
// It sees every mouse move and release, also outside itself, to follow
// the mouse in and out.
class CButtonWidget : public CWidget {
public:
    enum States { StateNormal = 0, StateOver = 1, StatePressed = 2, StateDisabled = 3 };

    // An image without texture makes no pictures; the label may be null.
    CButtonWidget(const graphics::CImage& image, CLabelWidget* label, const std::wstring& id, unsigned layer,
                  int broadcastMask);
    ~CButtonWidget() override;

    // The label's preferred size, at least one state picture.
    misc::Vector<float> GetPreferredSize() const override;
    bool OnMouseMove(const misc::Vector<int>& pos, int modifiers, bool broadcast) override;
    bool OnMouseDown(const misc::Vector<int>& pos, int button, int modifiers, bool broadcast) override;
    bool OnMouseUp(const misc::Vector<int>& pos, int button, int modifiers, bool broadcast) override;
    bool OnDoubleClick(const misc::Vector<int>& pos, int modifiers, bool broadcast) override;
    // Style from the "button_template" ("image", "image_fade_time", the
    // sounds, "label_template", the colours), content from the element
    // ("text", "disabled").
    void Load(const core::CSettingsGroup& element, const core::CSettingsGroup& templates) override;
    // Runs the fade between the two pictures shown.
    void DoUpdate() override;

    // Plays the press sound and sends "pressed" to the parent.
    virtual void OnButtonPressed();

    void SetText(const std::wstring& text);
    std::wstring GetText() const;
    // Shown from the next state change or fade step.
    void SetLabelColor(int state, const graphics::Color& color);
    void DisableButton(bool disable);
    States GetButtonState() const { return static_cast<States>(m_State); }
    int GetButtonStateInt() const { return m_State; }

    const LabelWidgetPtr& GetLabel() const { return m_Label; }
    // Null when the image had no texture.
    const ImageWidgetPtr& GetStateImage(int state) const { return m_StateImages[state]; }
    float GetFadeTime() const { return m_FadeTime; }
    // Null when there is no application timer tree.
    core::CTimer* GetFadeTimer() const { return m_FadeTimer.Get(); }

protected:
    // False, changing nothing, for an image without texture.
    bool SetStateImages(const graphics::CImage& image);
    // Takes the state and shows its picture alone at once, without a fade.
    void ShowState(int state);

private:
    void ShowStates(int from, int to);
    void SetFadeDirection(float k);
    void PlaySound(const std::wstring& type) const;
    void SendAction(const wchar_t* action);

    int m_State = StateNormal;
    std::array<ImageWidgetPtr, 4> m_StateImages;
    LabelWidgetPtr m_Label;
    std::array<graphics::Color, 4> m_LabelColors;
    float m_FadeTime = 0;
    CEffectTimer m_FadeTimer;
    // The timer's speed factor: +1 fades the front picture in, -1 out.
    float m_FadeDirection = 1;
    int m_FadeFrom = StateNormal;
    int m_FadeTo = StateOver;
    std::wstring m_PressSound;
    std::wstring m_OverSound;
    std::wstring m_DisabledPressSound;
};

using ButtonWidgetPtr = boost::intrusive_ptr<CButtonWidget>;

}  // namespace vorn::gui
