#include <gtest/gtest.h>

#include <string>

#include "controls/CheckboxWidget.h"
#include "controls/ListWidget.h"
#include "core/app/FrameworkPieces.h"
#include "gui/Window.h"
#include "platform/graphics/Image.h"
#include "platform/graphics/PngFile.h"
#include "platform/system/Clock.h"
#include "platform/window/WinTypes.h"
#include "tests/gui/WindowFixture.h"
#include "tests/support/GoldenImage.h"
#include "tests/support/TempFolder.h"

using namespace vorn;

namespace {

const std::string kDemo = VORN_SOURCE_DIR "/demo/";

}  // namespace

// A window of the demo's templates, fonts and pictures: the sound-test list
// cut to a height that clips its last visible line, with its scroll bar, the
// selection band on the second line and the mouse over the third, and a check
// box half-way through fading its mark in; drawn through the GUI root into
// the memory back buffer and compared with tests/controls/data/controls.png
// pixel for pixel. With VORN_UPDATE_GOLDEN set the picture is written there.
TEST(ControlsGolden, ListWithSelectionHoverClippedLineScrollBarAndHalfFadedCheck)
{
    core::RegisterFrameworkWidgetCreators();
    platform::ManualClock clock{0};
    gui::testing::GuiApp app;
    for (const char* file :
         {"fonts/white_font_16.png", "fonts/white_font_16.xml", "images/gui_window.png", "images/gui_scroll_up.png",
          "images/gui_scroll_down.png", "images/gui_scroll_thumb.png", "images/gui_scroll_track.png",
          "images/gui_check_box.png", "images/gui_check_mark.png", "images/gui_list_back.png"})
        app.WriteFile(file, test::ReadFileBytes(kDemo + file));
    app.LoadResources(R"(<Resources>
      <image id="gui_window" file="images/gui_window.png" />
      <image id="gui_scroll_up" file="images/gui_scroll_up.png" />
      <image id="gui_scroll_down" file="images/gui_scroll_down.png" />
      <image id="gui_scroll_thumb" file="images/gui_scroll_thumb.png" />
      <image id="gui_scroll_track" file="images/gui_scroll_track.png" />
      <image id="gui_check_box" file="images/gui_check_box.png" />
      <image id="gui_check_mark" file="images/gui_check_mark.png" />
      <image id="gui_list_back" file="images/gui_list_back.png" />
      <image id="white_font_16_glyphs" file="fonts/white_font_16.png" />
      <font id="white_font_16" file="fonts/white_font_16.xml" image="white_font_16_glyphs" />
    </Resources>)");
    const std::string templateFile = test::ReadFileBytes(kDemo + "properties/guitemplates.xml");
    const core::SettingsGroupPtr templates = app.Parse(templateFile.substr(templateFile.find("<GUITemplates")));
    const gui::WindowPtr window(new gui::CWindow);
    window->Load(*app.Parse(R"(<window id="small" window_template="dialog" x="10" y="10">
      <vbox>
        <list_widget id="sounds" list_template="sounds" list_height="5" selected="1">
          <strings>
            <string text="music" /><string text="click" /><string text="window_open" />
            <string text="window_close" /><string text="chime_low" /><string text="chime_bell" />
            <string text="chime_rise" /><string text="chime_fall" />
          </strings>
        </list_widget>
        <spacer height="10" />
        <checkbox_widget id="full" checkbox_template="tick" text="Full screen" />
      </vbox>
    </window>)"),
                 *templates);
    window->UpdateLayout();
    for (const std::wstring& line : app.Log()) ADD_FAILURE() << platform::WideToUtf8(line);
    auto* list = dynamic_cast<gui::CListWidget*>(window->GetWidget(L"sounds", true).get());
    auto* check = dynamic_cast<gui::CCheckboxWidget*>(window->GetWidget(L"full", true).get());
    ASSERT_NE(list, nullptr);
    ASSERT_NE(check, nullptr);
    // Four and a half lines show.
    list->SetSize(list->GetSize().X, 4 + 4 + 4.5f * list->GetLineHeight());

    CGuiRoot& root = app.GetGuiRoot();
    root.SetRootWidget(window);
    root.SetScreenArea(misc::Rect<float>(0, 0, 400, 300), misc::Vector<float>(1, 1));
    root.Update();
    const misc::Vector<float> at = list->GetAbsPos(true);
    const int x = int(at.X + 30), y = int(at.Y + 4 + 2.5f * list->GetLineHeight());
    root.HandleMessage(nullptr, platform::WM_MOUSEMOVE, 0, platform::MAKELPARAM(x, y));
    ASSERT_EQ(list->GetHoveredLine(), 2);
    check->Check(true, false);
    for (double ms : {0.0, 60.0}) {
        clock.Advance(ms);
        app.GetTimeManager().Update();
        root.Update();
    }
    ASSERT_EQ(check->GetCheckImage()->GetColor().Alpha, 127);

    graphics::CRenderer& renderer = app.Renderer();
    ASSERT_TRUE(renderer.BeginScene());
    root.Draw(renderer);
    ASSERT_TRUE(renderer.EndScene());
    platform::gfx::Image image;
    ASSERT_EQ(platform::gfx::CaptureSurface(*renderer.GetBackSurface(), image), platform::gfx::DD_OK);
    test::ExpectGoldenFile(image, std::string(VORN_TEST_DATA) + "/controls.png");
}
