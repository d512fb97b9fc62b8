#pragma once
// A headless application with a GUI root, a recording renderer and resources
// for window tests: the font "f" (every letter 10 wide on a line 20 high),
// the 200 x 150 picture "back", the 12 x 12 picture "tip" and the window
// templates the tests name, on a manual clock.
#include <string>
#include <vector>

#include "anim/ClipLibrary.h"
#include "core/Settings.h"
#include "gui/GuiRoot.h"
#include "gui/ImageWidget.h"
#include "gui/LabelWidget.h"
#include "gui/Window.h"
#include "platform/system/Clock.h"
#include "tests/graphics/TextFixture.h"

namespace vorn::gui::testing {

class GuiApp : public test::TextApp {
public:
    GuiApp() : TextApp(400, 300) { m_GuiRoot = new CGuiRoot; }
    ~GuiApp()
    {
        m_GuiRoot->Release();
        delete m_GuiRoot;
        m_GuiRoot = nullptr;
    }
};

inline const char* const kWindowTemplates = R"(<GUITemplates>
  <label_template id="text" font="f" />
  <window_template id="plain" background="back" open_sound="open" close_sound="close" show_effect="fade_in"
                   hide_effect="fade_out" lua="gui_test_state" on_action_script="TemplateScript"
                   lua_overload_table="TemplateTable" moveable="false">
    <named_object name="insets"><insets left="1" right="2" top="3" bottom="4" /></named_object>
  </window_template>
  <window_template id="label_only" background="back" label_template="text" label_justification="left bottom"
                   multi_string_flag="true" label_width="50" tool_tip_color="#255 10 20 30"
                   tool_tip_bkcolor="#128 1 2 3">
    <named_object name="tool_tip_background_insets">
      <tool_tip_background_insets left="-5" right="-5" top="-5" bottom="-5" />
    </named_object>
  </window_template>
  <window_template id="tip_only" background="back" label_template="text" />
  <window_template id="with_background" background="back" label_template="text" tool_tip_background="tip">
    <named_object name="tool_tip_background_insets">
      <tool_tip_background_insets left="-5" right="-5" top="-5" bottom="-5" />
    </named_object>
  </window_template>
  <window_template id="wrapping" background="back" label_template="text" tool_tip_background="tip"
                   label_justification="left bottom" multi_string_flag="true" label_width="50"
                   tool_tip_color="#255 10 20 30" tool_tip_bkcolor="#128 1 2 3">
    <named_object name="tool_tip_background_insets">
      <tool_tip_background_insets left="-6.7" right="2" top="" />
    </named_object>
  </window_template>
  <window_template id="scaled" background="back" label_template="text" tool_tip_background="tip"
                   label_font_scale="2" />
</GUITemplates>)";

class WindowFixture : public ::testing::Test {
protected:
    WindowFixture()
    {
        app.WritePng("images/glyphs.png", 64, 64, std::vector<uint32_t>(64 * 64, 0xFFFFFFFF));
        app.WritePng("images/back.png", 200, 150, std::vector<uint32_t>(200 * 150, 0xFF808080));
        app.WritePng("images/tip.png", 12, 12, std::vector<uint32_t>(12 * 12, 0xFF202020));
        const std::string body = test::FixedFontBody("abcdefghijklmnopqrstuvwxyz");
        app.WriteFontFile(body);
        app.LoadResources(R"(<Resources><image id="glyphs" file="images/glyphs.png"/>)"
                          R"(<image id="back" file="images/back.png"/><image id="tip" file="images/tip.png"/>)"
                          R"(<font id="f" file="fonts/font.xml" image="glyphs"/></Resources>)");
        templates = app.Parse(kWindowTemplates);
        app.ClearLog();
    }
    // A loaded clip widget makes the process-wide clip library watch its
    // files on threads that read the clock: they stop before the clock goes.
    ~WindowFixture() override { misc::anim::CClipLibrary::Instance().Unload(); }

    // A window loaded from the XML text of its element.
    WindowPtr LoadWindow(const std::string& xml)
    {
        WindowPtr window(new CWindow);
        window->Load(*app.Parse(xml), *templates);
        return window;
    }

    // One frame: the clock steps, then the GUI root updates.
    void Frame(double ms)
    {
        clock.Advance(ms);
        app.GetGuiRoot().Update();
    }

    platform::ManualClock clock{0};
    GuiApp app;
    core::SettingsGroupPtr templates;
};

}  // namespace vorn::gui::testing
