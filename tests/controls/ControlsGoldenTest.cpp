#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "controls/CheckboxWidget.h"
#include "controls/ComboBoxWidget.h"
#include "controls/EditWidget.h"
#include "controls/ListWidget.h"
#include "controls/TabWidget.h"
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

// Draws the GUI root into the memory back buffer and captures it.
platform::gfx::Image DrawnFrame(gui::testing::GuiApp& app)
{
    platform::gfx::Image image;
    graphics::CRenderer& renderer = app.Renderer();
    EXPECT_TRUE(renderer.BeginScene());
    app.GetGuiRoot().Draw(renderer);
    EXPECT_TRUE(renderer.EndScene());
    EXPECT_EQ(platform::gfx::CaptureSurface(*renderer.GetBackSurface(), image), platform::gfx::DD_OK);
    return image;
}

// How far a pixel is from grey: its largest channel less its smallest.
int Colourfulness(uint32_t pixel)
{
    const int r = (pixel >> 16) & 0xFF, g = (pixel >> 8) & 0xFF, b = pixel & 0xFF;
    return std::max({r, g, b}) - std::min({r, g, b});
}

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

// A dialog of the demo's templates, pictures and fonts: two tabs, the first
// selected; on its panel an edit typed past its width, a combo box with its
// list open and a check box under the list. The selected tab is drawn lit,
// not in a disabled button's grey; nothing under the open list shows through
// it; the edit draws its caret at the end of what it shows. Compared with
// tests/controls/data/dialog_controls.png pixel for pixel; with
// VORN_UPDATE_GOLDEN set the picture is written there.
TEST(ControlsGolden, SelectedTabOpenListAndEditCaretAsTheDemoDrawsThem)
{
    core::RegisterFrameworkWidgetCreators();
    platform::ManualClock clock{0};
    gui::testing::GuiApp app;
    const char* const images[] = {"gui_window", "gui_tab", "gui_list_back", "gui_drop_list_back", "gui_caret",
                                  "gui_combo_button", "gui_check_box", "gui_check_mark", "gui_scroll_up",
                                  "gui_scroll_down", "gui_scroll_thumb", "gui_scroll_track"};
    std::string resources = "<Resources>";
    for (const char* image : images) {
        app.WriteFile(std::string("images/") + image + ".png",
                      test::ReadFileBytes(kDemo + "images/" + image + ".png"));
        resources += std::string("<image id=\"") + image + "\" file=\"images/" + image + ".png\" />";
    }
    for (const char* font : {"white_font_16", "edit_font_16"}) {
        for (const char* kind : {".png", ".xml"})
            app.WriteFile(std::string("fonts/") + font + kind, test::ReadFileBytes(kDemo + "fonts/" + font + kind));
        resources += std::string("<image id=\"") + font + "_glyphs\" file=\"fonts/" + font + ".png\" />" +
                     "<font id=\"" + font + "\" file=\"fonts/" + font + ".xml\" image=\"" + font + "_glyphs\" />";
    }
    app.LoadResources(resources + "</Resources>");
    const std::string templateFile = test::ReadFileBytes(kDemo + "properties/guitemplates.xml");
    const core::SettingsGroupPtr templates = app.Parse(templateFile.substr(templateFile.find("<GUITemplates")));
    const gui::WindowPtr window(new gui::CWindow);
    window->Load(*app.Parse(R"(<window id="dialog" window_template="dialog" x="8" y="4">
      <tab_widget id="tabs" tab_template="options_tabs">
        <tabs>
          <tab caption="First">
            <vbox>
              <edit_widget id="name" edit_template="feedback" width="300" height="32" />
              <spacer height="6" />
              <combobox_widget id="choice" combobox_template="choice" list_height="3" layer="-1">
                <strings><string text="800 x 600" /><string text="1024 x 768" /><string text="1280 x 960" /></strings>
              </combobox_widget>
              <spacer height="6" />
              <checkbox_widget id="under" checkbox_template="tick" text="Under the list" />
              <spacer height="40" />
            </vbox>
          </tab>
          <tab caption="Second" />
        </tabs>
      </tab_widget>
    </window>)"),
                 *templates);
    window->UpdateLayout();
    for (const std::wstring& line : app.Log()) ADD_FAILURE() << platform::WideToUtf8(line);
    auto* tabs = dynamic_cast<gui::CTabWidget*>(window->GetWidget(L"tabs", true).get());
    auto* edit = dynamic_cast<gui::CEditWidget*>(window->GetWidget(L"name", true).get());
    auto* combo = dynamic_cast<gui::CComboBoxWidget*>(window->GetWidget(L"choice", true).get());
    const gui::WidgetPtr under = window->GetWidget(L"under", true);
    ASSERT_NE(tabs, nullptr);
    ASSERT_NE(edit, nullptr);
    ASSERT_NE(combo, nullptr);
    ASSERT_NE(under, nullptr);
    window->SetChildFocused(edit);
    for (int i = 0; i < 30; ++i) edit->OnChar(L'W', 0, 0, false);
    combo->ShowList(true);

    CGuiRoot& root = app.GetGuiRoot();
    root.SetRootWidget(window);
    root.SetScreenArea(misc::Rect<float>(0, 0, 400, 300), misc::Vector<float>(1, 1));
    // The tabs' pictures fade from state to state: past the fade.
    for (double ms : {0.0, 400.0}) {
        clock.Advance(ms);
        app.GetTimeManager().Update();
        root.Update();
    }
    const platform::gfx::Image frame = DrawnFrame(app);

    // The selected tab's plank, left of its caption, in the colours of wood.
    const misc::Vector<float> tab = tabs->GetTabButton(0)->GetAbsPos(true);
    const misc::Vector<float> tabSize = tabs->GetTabButton(0)->GetSize();
    int colourful = 0;
    for (int y = int(tab.Y + tabSize.Y / 2) - 4; y <= int(tab.Y + tabSize.Y / 2) + 4; ++y)
        colourful += Colourfulness(frame.At(uint32_t(tab.X + 20), uint32_t(y)));
    EXPECT_GT(colourful / 9, 64) << "the selected tab is grey";

    // The open list covers the check box whole: without it nothing changes.
    const gui::CListWidget& list = *combo->GetList();
    const misc::Vector<float> at = list.GetAbsPos(true);
    const misc::Vector<float> size = list.GetSize();
    const misc::Vector<float> box = under->GetAbsPos(true);
    ASSERT_LT(at.Y, box.Y);
    ASSERT_GT(at.Y + size.Y, box.Y + under->GetSize().Y);
    under->AddFlags(gui::CBaseWidget::FlagHidden);
    const platform::gfx::Image bare = DrawnFrame(app);
    under->RemFlags(gui::CBaseWidget::FlagHidden);
    int seenThrough = 0;
    for (uint32_t y = uint32_t(at.Y) + 2; y + 2 < uint32_t(at.Y + size.Y); ++y)
        for (uint32_t x = uint32_t(at.X) + 2; x + 2 < uint32_t(at.X + size.X); ++x)
            seenThrough += frame.At(x, y) != bare.At(x, y);
    EXPECT_EQ(seenThrough, 0) << "pixels of the check box show through the open list";

    // The caret stands at the end of what the edit shows, in the light of the text.
    const gui::CImageWidget& caret = *edit->GetCaretWidget();
    ASSERT_FALSE(caret.HasFlags(gui::CBaseWidget::FlagHidden));
    const misc::Vector<float> caretAt = caret.GetAbsPos(true) + caret.GetSize() * 0.5f;
    const misc::Vector<float> editAt = edit->GetAbsPos(true);
    EXPECT_LE(caretAt.X, editAt.X + edit->GetSize().X - edit->GetInsets().Right);
    EXPECT_GE(caretAt.X, editAt.X + edit->GetSize().X - edit->GetInsets().Right - 12);
    EXPECT_GE((frame.At(uint32_t(caretAt.X), uint32_t(caretAt.Y)) >> 16) & 0xFF, 240u) << "no caret drawn";

    test::ExpectGoldenFile(frame, std::string(VORN_TEST_DATA) + "/dialog_controls.png");
}
