/*
 * Builds a small window from the demo's templates, fonts and pictures, puts it in a fixed state
 * and compares its drawing with a stored picture. The files are copied into the test app's folder
 * and registered as resources, and the template file is parsed. The window is loaded and laid out,
 * then the bar is set to half and the mouse moved onto the button. Fourteen updates of 50 ms let
 * the hover settle; the scene is then drawn, captured from the back surface and passed to
 * ExpectGoldenFile.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gui/ButtonWidget.h"
#include "gui/ProgressBarWidget.h"
#include "gui/WidgetFactory.h"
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

// Adjacent string literals join, so files are read from the demo folder of the source tree.
const std::string kDemo = VORN_SOURCE_DIR "/demo/";

}  // namespace

// A small window of the demo's templates, fonts and pictures: the heading
// label, a button with the mouse over it (its fade done), a bar at half and
// the button's tool tip, drawn through the GUI root into the memory back
// buffer and compared with tests/game/data/menu_window.png pixel for pixel.
// With VORN_UPDATE_GOLDEN set the picture is written there instead.
TEST(MenuGolden, WindowWithLabelHoveredButtonHalfBarAndToolTip)
{
    // Must come before window->Load, which makes the widgets from element names.
    gui::RegisterWidgetCreators();
    platform::ManualClock clock{0};
    gui::testing::GuiApp app;
    for (const char* file : {"fonts/white_font_16.png", "fonts/white_font_16.xml", "fonts/heading_font_32.png",
                             "fonts/heading_font_32.xml", "images/gui_button.png", "images/gui_window.png",
                             "images/gui_tool_tip.png", "images/gui_bar_frame.png", "images/gui_bar_fill.png"})
        app.WriteFile(file, test::ReadFileBytes(kDemo + file));
    app.LoadResources(R"(<Resources>
      <image id="gui_button" file="images/gui_button.png" />
      <image id="gui_window" file="images/gui_window.png" />
      <image id="gui_tool_tip" file="images/gui_tool_tip.png" />
      <image id="gui_bar_frame" file="images/gui_bar_frame.png" />
      <image id="gui_bar_fill" file="images/gui_bar_fill.png" />
      <image id="white_font_16_glyphs" file="fonts/white_font_16.png" />
      <image id="heading_font_32_glyphs" file="fonts/heading_font_32.png" />
      <font id="white_font_16" file="fonts/white_font_16.xml" image="white_font_16_glyphs" />
      <font id="heading_font_32" file="fonts/heading_font_32.xml" image="heading_font_32_glyphs" />
    </Resources>)");
    const std::string templateFile = test::ReadFileBytes(kDemo + "properties/guitemplates.xml");
    // Parsing starts at "<GUITemplates", dropping whatever comes before it in the file. If that
    // text is missing, find gives npos and substr throws std::out_of_range.
    const core::SettingsGroupPtr templates = app.Parse(templateFile.substr(templateFile.find("<GUITemplates")));
    const gui::WindowPtr window(new gui::CWindow);
    window->Load(*app.Parse(R"(<window id="small" window_template="panel" x="10" y="10">
      <vbox align="center" pack="center">
        <label_widget id="title" label_template="heading" text="Vorn" justification="center" width="160" />
        <spacer height="8" />
        <button_widget id="play" button_template="wooden" text="Play" tool_tip_text="Fills the bar" />
        <spacer height="12" />
        <progress_bar_widget id="bar" frame="gui_bar_frame" progress="gui_bar_fill" />
      </vbox>
    </window>)"),
                 *templates);
    window->UpdateLayout();
    // Any log line, such as one for a missing template or font, fails the test.
    for (const std::wstring& line : app.Log()) ADD_FAILURE() << platform::WideToUtf8(line);
    auto* bar = dynamic_cast<gui::CProgressBarWidget*>(window->GetWidget(L"bar", true).get());
    ASSERT_NE(bar, nullptr);
    bar->SetValue(0.5f);

    CGuiRoot& root = app.GetGuiRoot();
    root.SetRootWidget(window);
    root.SetScreenArea(misc::Rect<float>(0, 0, 400, 300), misc::Vector<float>(1, 1));
    root.Update();
    const gui::WidgetPtr play = window->GetWidget(L"play", true);
    const misc::Vector<float> at = play->GetAbsPos(true);
    // The centre of the button, in whole pixels.
    const int x = int(at.X + play->GetSize().X / 2), y = int(at.Y + play->GetSize().Y / 2);
    root.HandleMessage(nullptr, platform::WM_MOUSEMOVE, 0, platform::MAKELPARAM(x, y));
    // The clock moves only here, 14 × 50 = 700 ms in all, so the drawn state follows the frame
    // count and not real time.
    for (int frame = 0; frame < 14; ++frame) {
        clock.Advance(50);
        root.Update();
    }
    // Both are asserted, so a button that is not hovered, or a hidden tool tip, fails here rather
    // than as a picture mismatch.
    ASSERT_EQ(static_cast<gui::CButtonWidget&>(*play).GetButtonState(), gui::CButtonWidget::StateOver);
    ASSERT_FALSE(window->GetToolTipLabel()->HasFlags(gui::CBaseWidget::FlagHidden));

    graphics::CRenderer& renderer = app.Renderer();
    ASSERT_TRUE(renderer.BeginScene());
    root.Draw(renderer);
    ASSERT_TRUE(renderer.EndScene());
    platform::gfx::Image image;
    ASSERT_EQ(platform::gfx::CaptureSurface(*renderer.GetBackSurface(), image), platform::gfx::DD_OK);
    test::ExpectGoldenFile(image, std::string(VORN_TEST_DATA) + "/menu_window.png");
}
