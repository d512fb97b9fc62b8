#pragma once
// The widget fixture with the controls' pictures, sounds and templates: a
// vertical scroll bar of 16-pixel arrows, an 8-wide thumb and a 16-pixel
// track; a list in the 20-pixel test font; a combo box; a check box of a
// 16-pixel box and an 8-pixel check; a 100 x 10 slider track with a 10 x 20
// thumb.
#include <gtest/gtest.h>

#include <string>

#include "core/SettingsGroup.h"
#include "core/app/FrameworkPieces.h"
#include "gui/WidgetFactory.h"
#include "tests/gui/WidgetFixture.h"

namespace vorn::test {

inline const char* const kControlTemplates = R"(<templates>
  <scroll_template id="s" vertical="true" thumb_image="thumb" back_image="track" top_image="arrow"
                   bottom_image="arrow" sound_on_drag_and_drop="drag" sound_on_button_press="step"
                   sound_on_set_value="page"/>
  <list_template id="l" font="f" scroll_template="s" sound_on_select="select" background="track"
                 color_text_normal="#255 1 2 3" color_text_selected="#255 4 5 6" color_text_over="#255 7 8 9"
                 color_selection="#255 10 20 30">
    <insets left="2" top="3" right="4" bottom="5"/>
  </list_template>
  <list_template id="bare" font="f"/>
  <list_template id="zero" font="f" scroll_template="s">
    <label_insets top="-10" bottom="-10"/>
  </list_template>
  <button_template id="b" image="arrow" sound_on_press="press"/>
  <label_template id="lt" font="f"/>
  <combobox_template id="c" button_template="b" label_template="lt" list_template="l" sound_on_open="open"
                     sound_on_select="chosen" back_image="track">
    <label_insets left="1" top="0" right="1" bottom="0"/>
  </combobox_template>
  <checkbox_template id="cb" box_image="box" check_image="check" gray_box_image="box" gray_check_image="check"
                     font="f" indent="4" sound_on_check="click" sound_on_check_true="on" sound_on_check_false="off"/>
  <checkbox_template id="fade" box_image="box" check_image="check" font="f" check_time="200"/>
  <slider_template id="sl" slider_image="slider_track" thumb_image="slider_thumb" sound="slide">
    <insets left="5" right="5"/>
  </slider_template>
</templates>)";

class ControlsTest : public WidgetTest {
protected:
    ControlsTest()
    {
        core::RegisterFrameworkWidgetCreators();
        Strip("arrow", 64, 16, {0xFF0000FF, 0xFF00FF00, 0xFFFF0000, 0xFF808080});
        Strip("thumb", 32, 16, {0xFF202020, 0xFF404040, 0xFF606060, 0xFF808080});
        Strip("track", 16, 16, {0xFFC0C0C0, 0xFFC0C0C0, 0xFFC0C0C0, 0xFFC0C0C0});
        Strip("box", 16, 16, {0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF});
        Strip("check", 8, 8, {0xFF000000, 0xFF000000, 0xFF000000, 0xFF000000});
        Strip("slider_track", 100, 10, {0xFF303030, 0xFF303030, 0xFF303030, 0xFF303030});
        Strip("slider_thumb", 10, 20, {0xFFF0F0F0, 0xFFF0F0F0, 0xFFF0F0F0, 0xFFF0F0F0});
        for (const char* sound :
             {"drag", "step", "page", "select", "press", "open", "chosen", "click", "on", "off", "slide"})
            AddSound(sound);
        m_Templates = Parse(kControlTemplates);
        app.ClearLog();
    }

    const core::CSettingsGroup& Templates() const { return *m_Templates; }

    // A control made by the factory under its element name, loaded from the
    // XML element with the controls' templates.
    template <class Widget>
    boost::intrusive_ptr<Widget> Make(const std::string& xml)
    {
        const core::SettingsGroupPtr element = Parse(xml);
        const gui::WidgetPtr made = gui::WidgetFactory::Instance().Create(element->GetId());
        boost::intrusive_ptr<Widget> widget(dynamic_cast<Widget*>(made.get()));
        EXPECT_NE(widget, nullptr);
        if (widget) widget->Load(*element, *m_Templates);
        return widget;
    }

    // The actions the root saw since the last call.
    std::vector<std::wstring> TakeActions()
    {
        std::vector<std::wstring> actions = root->actions;
        root->actions.clear();
        return actions;
    }

    void Wheel(int x, int y, int notches)
    {
        for (bool broadcast : {false, true}) root->OnMouseWheel({x, y}, notches, 0, broadcast);
    }
    void Click(int x, int y)
    {
        Down(x, y);
        Up(x, y);
    }

    using Strings = std::vector<std::string>;
    using Actions = std::vector<std::wstring>;

private:
    core::SettingsGroupPtr m_Templates;
};

}  // namespace vorn::test
