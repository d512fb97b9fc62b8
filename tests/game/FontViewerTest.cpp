// The font viewer on the demo's fonts, started headless: the sample label,
// typing, Escape, a font file changed on disk and file watching turned back on.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>

#include "controls/ComboBoxWidget.h"
#include "controls/EditWidget.h"
#include "core/FileWatcher.h"
#include "core/Settings.h"
#include "core/app/SystemIntegration.h"
#include "game/App.h"
#include "game/FontViewerWindow.h"
#include "graphics/Font.h"
#include "graphics/Renderer.h"
#include "graphics/ResourceManager.h"
#include "graphics/TextRender.h"
#include "gui/LabelWidget.h"
#include "platform/system/Text.h"
#include "platform/window/MessageQueue.h"
#include "script/Lua.h"
#include "tests/core/app/AppTestSupport.h"
#include "tests/game/DemoSupport.h"
#include "tests/script/ScriptFixture.h"

using namespace vorn;
namespace fs = std::filesystem;

namespace {

using test::WatchedApp;

// Two layouts are parsed in SetUp: "font_viewer" has the fonts combobox and an edit that starts as
// "Abc" and is 24 high, and "bare_viewer" has no controls at all. The edit_template entry only
// resolves once SetUp copies it into the application's GUITemplates.
constexpr const char* kLayout = R"(<?xml version="1.0"?>
<Layouts>
  <edit_template id="font_viewer_edit" font="white_font_16" />
  <window id="font_viewer" window_template="dialog" x="0" y="0">
    <vbox>
      <combobox_widget id="combobox_fonts" combobox_template="choice" list_height="4" />
      <spacer height="6" />
      <edit_widget id="edit_text" edit_template="font_viewer_edit" text="Abc" width="300" height="24" />
    </vbox>
  </window>
  <window id="bare_viewer" window_template="dialog" x="0" y="0" />
</Layouts>)";

// Waits in real time (a few seconds at most) for the condition, running the step meanwhile.
bool WaitFor(const std::function<bool()>& done, const std::function<void()>& step)
{
    // The condition is checked before each step, so a condition that already holds returns true
    // without running the step. Otherwise each pass runs the step and sleeps 5 ms, and the loop
    // gives up with false after ten seconds.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        step();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

// Rewrites a file with a later time stamp, so a watcher sees it changed.
void Touch(const std::string& path, const std::string& bytes)
{
    // The old stamp is read before the write. The temporary stream is closed at the end of its
    // statement, so the new stamp is set on the finished file. Adding two seconds makes the stamp
    // differ even when the bytes are the same, as when the font test rewrites the file unchanged.
    const fs::file_time_type before = fs::last_write_time(path);
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
    fs::last_write_time(path, before + std::chrono::seconds(2));
}

// Each test starts from a fresh copy of the demo with the demo running. Watching is switched off
// during start-up and switched back on in TearDown, so a test that fails early does not leave the
// global flag set.
class FontViewer : public ::testing::Test {
protected:
    void SetUp() override
    {
        misc::SetFileWatchingDisabled(true);
        test::CopyDemo(fixture.Game());
        test::StartDemo(app, fixture);
        // A fatal assertion in SetUp ends SetUp, and gtest then skips the test body.
        ASSERT_NE(app.GetMainWindow(), nullptr);
        ASSERT_TRUE(layouts.ParseXml(kLayout, std::char_traits<char>::length(kLayout)));
        // The edit template joins the demo's templates for the test's layout.
        const core::SettingsGroupPtr templates = app.GetSettings().GetChild(L"GUITemplates");
        templates->AddChild(layouts.GetChild(L"Layouts")->GetChild(L"edit_template"), L"edit_template");
    }
    void TearDown() override
    {
        misc::SetFileWatchingDisabled(false);
        if (HasFailure()) test::ReportLogProblems(fixture);
    }

    // Each call builds a new viewer that no window owns. It looks the window element up by its id
    // among the parsed layouts and loads it against the application's templates, which by then
    // include the copied edit template.
    tesk::FontViewerWindowPtr Make(const std::wstring& id)
    {
        tesk::FontViewerWindowPtr viewer(new tesk::CFontViewerWindow);
        const core::SettingsGroupPtr element = layouts.GetChild(L"Layouts")->GetChildByAttribute(L"window", L"id", id);
        viewer->Load(*element, *app.GetSettings().GetChild(L"GUITemplates"));
        return viewer;
    }
    // This counts only the window's direct children with the sample's id; each bool match adds 0
    // or 1. It is used to check that switching fonts or reloading replaces the sample label
    // instead of adding a second one.
    static int Labels(const gui::CBaseWidget& window)
    {
        int count = 0;
        for (auto it = window.GetWidgets(); !it.IsEnd(); it.Next()) count += it.Get()->GetId() == L"label_text";
        return count;
    }
    // This returns null when there is no sample widget or the widget is not a label.
    static gui::CLabelWidget* Label(const gui::CBaseWidget& window)
    {
        return dynamic_cast<gui::CLabelWidget*>(window.GetWidget(L"label_text", false).get());
    }

    // Members are destroyed in reverse order, so the app goes before the fixture that holds its
    // game folder and log.
    test::AppFixture fixture{""};
    WatchedApp app;
    core::CSettings layouts;
};

}  // namespace

// The label sits ten pixels below the edit's bottom edge and is left-aligned with it. For example,
// an edit at y 40 with height 24 puts the label at y 74.
TEST_F(FontViewer, ShowsOneSampleTenBelowTheEditInTheFirstFont)
{
    const tesk::FontViewerWindowPtr viewer = Make(L"font_viewer");
    ASSERT_EQ(viewer->GetFontCount(), 3u);
    auto* combo = dynamic_cast<gui::CComboBoxWidget*>(viewer->GetWidget(L"combobox_fonts", true).get());
    auto* edit = dynamic_cast<gui::CEditWidget*>(viewer->GetWidget(L"edit_text", true).get());
    ASSERT_NE(combo, nullptr);
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(combo->GetSelectedLine(), 0);
    EXPECT_EQ(Labels(*viewer), 1);
    gui::CLabelWidget* label = Label(*viewer);
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->GetFont(), viewer->GetFont(0));
    EXPECT_EQ(label->GetText(), L"Abc");
    EXPECT_FLOAT_EQ(label->GetOffset().X, edit->GetOffset().X);
    EXPECT_FLOAT_EQ(label->GetOffset().Y, edit->GetOffset().Y + edit->GetSize().Y + 10);
    // The viewer draws with its own copies, not the shared fonts.
    EXPECT_NE(viewer->GetFont(0), app.GetResourceManager()->GetFont(L"white_font_16"));
    // The second combobox entry is the heading font, so the font list follows a fixed order.
    EXPECT_EQ(viewer->GetFont(1)->GetName(), L"heading_font_32");

    // Selecting the second line swaps the sample's font and must still leave exactly one label.
    combo->SelectLine(1, true);
    EXPECT_EQ(Labels(*viewer), 1);
    ASSERT_NE(Label(*viewer), nullptr);
    EXPECT_EQ(Label(*viewer)->GetFont(), viewer->GetFont(1));

    // The edit must have focus before the character arrives, or the key would not reach it. The
    // label's text then has to track the edit's new text.
    viewer->SetChildFocused(edit);
    edit->OnChar(L'd', 0, 0, false);
    EXPECT_EQ(Label(*viewer)->GetText(), edit->GetText());
    EXPECT_NE(edit->GetText(), L"Abc");
    EXPECT_EQ(fixture.CountContaining(L"gui/30"), 0);
}

// The key press is sent from inside the modal loop's update, and the flag keeps it to a single
// press. The watchdog is armed before DoModal and cleared right after, so a loop that never ends
// is reported through WatchdogFired instead of hanging the run.
TEST_F(FontViewer, EscapeEndsTheModalRunWithZero)
{
    const tesk::FontViewerWindowPtr viewer = Make(L"font_viewer");
    // The key arrives while the modal loop runs.
    bool handled = false;
    app.onUpdate = [&] {
        if (!handled) handled = viewer->OnKeyDown(27, 0, 0, false);
    };
    app.ArmWatchdog(50);
    const int result = app.GetMainWindow()->DoModal(viewer);
    app.ArmWatchdog(0);
    app.onUpdate = nullptr;
    EXPECT_TRUE(handled);
    EXPECT_FALSE(app.WatchdogFired());
    EXPECT_EQ(result, 0);
}

// A window without its controls must log exactly one warning naming it, create no sample label,
// and still survive an Update.
TEST_F(FontViewer, ALayoutWithoutItsControlsIsLoggedAndInert)
{
    const tesk::FontViewerWindowPtr viewer = Make(L"bare_viewer");
    EXPECT_EQ(fixture.CountContaining(L"gui/20: Font viewer \"bare_viewer\""), 1);
    EXPECT_EQ(Labels(*viewer), 0);
    viewer->Update();
}

// The file is rewritten with the same bytes, and only the stamp changes. Update is polled until
// the viewer holds a new font object. The reloaded font keeps its name, and the sample label is
// switched over to it.
TEST_F(FontViewer, AChangedFontFileIsLoadedAgainAndTheSampleFollows)
{
    const tesk::FontViewerWindowPtr viewer = Make(L"font_viewer");
    const graphics::CFont* before = viewer->GetFont(0);
    const std::string file = fixture.Game().File("fonts/white_font_16.xml");
    Touch(file, test::ReadFileBytes(file));
    ASSERT_TRUE(WaitFor([&] { return viewer->GetFont(0) != before; }, [&] { viewer->Update(); }));
    EXPECT_EQ(Labels(*viewer), 1);
    EXPECT_EQ(Label(*viewer)->GetFont(), viewer->GetFont(0));
    EXPECT_EQ(viewer->GetFont(0)->GetName(), L"white_font_16");
}

// The sample label draws with the viewer's own copy of the font: a label
// kept after the viewer is gone has no font and draws no text.
TEST_F(FontViewer, ASampleKeptAfterTheViewerHasNoFont)
{
    tesk::FontViewerWindowPtr viewer = Make(L"font_viewer");
    const gui::WidgetPtr kept = viewer->GetWidget(L"label_text", false);
    auto* label = dynamic_cast<gui::CLabelWidget*>(kept.get());
    ASSERT_NE(label, nullptr);
    ASSERT_NE(label->GetFont(), nullptr);
    // The widget is taken out of the viewer first, so the only owner left is the test's own
    // reference. Releasing the viewer then leaves the label alive, but its font is gone.
    viewer->RemoveWidget(kept);
    viewer = nullptr;
    EXPECT_EQ(label->GetFont(), nullptr);
    EXPECT_EQ(label->GetPreferredSize().X, 0.0f);
    // Drawing is tried only when a renderer exists and a scene begins. A label with no font must
    // draw without failing.
    if (graphics::CRenderer* renderer = app.GetRenderer(); renderer && renderer->BeginScene()) {
        label->Draw(*renderer);
        renderer->EndScene();
    }
}

TEST_F(FontViewer, AFontFileSpoiledOnDiskKeepsTheFontAndIsLogged)
{
    const tesk::FontViewerWindowPtr viewer = Make(L"font_viewer");
    const graphics::CFont* before = viewer->GetFont(0);
    const std::string file = fixture.Game().File("fonts/white_font_16.xml");
    std::string bytes = test::ReadFileBytes(file);
    // The replaced span is exactly the 14 characters of the found attribute. Its new value is
    // "1.5", and the file is meant to fail to load.
    const size_t at = bytes.find("PixHeight=\"19\"");
    ASSERT_NE(at, std::string::npos);
    bytes.replace(at, 14, "PixHeight=\"1.5\"");
    Touch(file, bytes);
    const std::wstring warning = L"gui/20: Font viewer: font \"white_font_16\" not loaded";
    // The wait needs exactly one warning. A second warning logged between polls would make it time
    // out, so a failed reload must be reported once. After that, both the viewer and the label
    // must still use the font object they had before.
    ASSERT_TRUE(WaitFor([&] { return fixture.CountContaining(warning) == 1; }, [&] { viewer->Update(); }));
    EXPECT_EQ(viewer->GetFont(0), before);
    EXPECT_EQ(Label(*viewer)->GetFont(), before);
}

// The Lua state is created after the viewer exists. The script is loaded, rewritten on disk, and
// CheckFileChanges is polled until the reloaded script's value shows through the function defined
// in the meantime.
TEST_F(FontViewer, AScriptLoadedAfterItIsWatchedAgain)
{
    const tesk::FontViewerWindowPtr viewer = Make(L"font_viewer");
    const std::string script = fixture.Game().Write("watched.lua", "watched_value = 1\n");
    lua::CLua lua(L"", true);
    lua.LoadScript(platform::Utf8ToWide(script));
    Touch(script, "watched_value = 2\n");
    ASSERT_TRUE(lua.Run("function WatchedValue() return watched_value end"));
    ASSERT_TRUE(
        WaitFor([&] { return lua.CallLuaFunction<int>("WatchedValue") == 2; }, [&] { lua.CheckFileChanges(); }));
}

TEST_F(FontViewer, ScriptsBuildLoadAndRunIt)
{
    // The layout's window element is put under the application's GUI settings so the script can
    // find it there by id.
    app.GetSettings().GetChild(L"GUI")->AddChild(
        layouts.GetChild(L"Layouts")->GetChildByAttribute(L"window", L"id", L"font_viewer"), L"window");
    lua::CLua* main = lua::CLua::GetLua(L"main");
    ASSERT_NE(main, nullptr);
    // The script wraps the viewer in the pointer type and keeps it in a global, so it lives on
    // after the chunk ends. The raw pointer that FontViewer hands back to C++ stays valid for as
    // long as that global holds it.
    ASSERT_TRUE(main->Run(R"(
        local settings = vorn.core.g_Application.GetSettings()
        local element = settings.GetChildRef("GUI", false).GetChildByAttributeRef("window", "id", "font_viewer", false)
        local viewer = tesk.CFontViewerWindow()
        viewer.Load(element, settings.GetChildRef("GUITemplates", false))
        font_viewer = tesk.CFontViewerWindowPtrT(viewer)
        sample = font_viewer.get().GetWidget("label_text", false).GetId().c_str()
        function FontViewer() return font_viewer.get() end
        function RunFontViewer(menu) return menu.DoModal(font_viewer) end
    )"));
    EXPECT_EQ(test::EvalToString(main->GetLuaState(), "sample"), "label_text");
    tesk::CFontViewerWindow* viewer = main->CallLuaFunction<tesk::CFontViewerWindow*>("FontViewer");
    ASSERT_NE(viewer, nullptr);
    EXPECT_EQ(viewer->GetFontCount(), 3u);
    // No single-press guard is used here. The key is sent on every update until the modal run
    // started from Lua returns.
    app.onUpdate = [&] { viewer->OnKeyDown(27, 0, 0, false); };
    app.ArmWatchdog(50);
    const int result = main->CallLuaFunction<int>("RunFontViewer", app.GetMainWindow());
    app.ArmWatchdog(0);
    app.onUpdate = nullptr;
    EXPECT_FALSE(app.WatchdogFired());
    EXPECT_EQ(result, 0);
    EXPECT_EQ(fixture.CountContaining(L"lua/30"), 0);
}

// The demo's own viewer, opened by F2: its edit shows on the list's back in
// the edit font, has the keys and its caret as the viewer opens, and a press
// in its text puts the caret at the character pressed; Escape closes it.
TEST_F(FontViewer, F2OnTheDemoMenuOpensItReadyForTypingAndEscapeClosesIt)
{
    const gui::BaseWindowPtr menu = app.GetMainWindow();
    tesk::FontViewerWindowPtr opened;
    // This runs inside the modal loop. A failed ASSERT inside the lambda only returns from the
    // lambda, and the update callback still sends the closing key.
    const auto type = [this](tesk::CFontViewerWindow& viewer) {
        auto* edit = dynamic_cast<gui::CEditWidget*>(viewer.GetWidget(L"edit_text", true).get());
        ASSERT_NE(edit, nullptr);
        ASSERT_NE(edit->GetFont(), nullptr);
        // A default vector means no texture, so a non-default size shows the edit's back and caret
        // images were loaded.
        EXPECT_NE(edit->GetBackWidget()->GetImage().GetTextureSize(), misc::Vector<int>());
        EXPECT_EQ(viewer.GetFocusedWidget(), edit);
        EXPECT_FALSE(edit->GetCaretWidget()->HasFlags(gui::CBaseWidget::FlagHidden));
        EXPECT_NE(edit->GetCaretWidget()->GetImage().GetTextureSize(), misc::Vector<int>());

        EXPECT_TRUE(viewer.OnChar(L'X', 0, 0, false));
        // The demo's edit starts with the caret at index 0, so the typed X goes before the
        // existing text.
        EXPECT_EQ(edit->GetText(), L"XThe quick brown fox");
        ASSERT_NE(Label(viewer), nullptr);
        EXPECT_EQ(Label(viewer)->GetText(), edit->GetText());

        // A press in the left half of "q" (index 5).
        graphics::CTextRender layout;
        misc::Rect<int> glyph;
        ASSERT_TRUE(layout.GetCharPos(edit->GetFont(), edit->GetText().c_str(), edit->GetTextRect(),
                                      edit->GetTextFlags(), unsigned(edit->GetText().size()), 5, glyph));
        const misc::Vector<float> at = edit->GetAbsPos(false);
        // The point is one pixel right of the glyph's left edge, at half its height, in absolute
        // coordinates. For example, an edit at (100, 50) and a glyph at x 30, y 2, height 20 give
        // the point (131, 62). A press there, in the left half of the glyph, puts the caret before
        // it, at index 5.
        const misc::Vector<int> point(int(at.X) + glyph.X + 1, int(at.Y) + glyph.Y + glyph.Height / 2);
        viewer.OnMouseDown(point, gui::CBaseWidget::LeftButton, 0, false);
        viewer.OnMouseUp(point, gui::CBaseWidget::LeftButton, 0, false);
        EXPECT_EQ(edit->GetCaretPos(), 5);
    };
    // This polls until the menu has a viewer as its child window. It then runs the checks and
    // presses the key once. Because opened stays set after the viewer closes, later updates do
    // nothing.
    app.onUpdate = [&] {
        if (opened) return;
        opened = dynamic_cast<tesk::CFontViewerWindow*>(menu->GetChildWindow().get());
        if (!opened) return;
        type(*opened);
        opened->OnKeyDown(27, 0, 0, false);
    };
    app.ArmWatchdog(50);
    // The press on the menu returns only after the viewer has opened and closed. The checks that
    // follow rely on this: the child window is gone, and the script has logged both the open and
    // the close once each.
    EXPECT_TRUE(menu->OnKeyDown(113, 0, 0, false));
    app.ArmWatchdog(0);
    app.onUpdate = nullptr;
    EXPECT_FALSE(app.WatchdogFired());
    ASSERT_NE(opened, nullptr);
    EXPECT_EQ(opened->GetFontCount(), 3u);
    EXPECT_NE(opened->GetWidget(L"label_text", false), nullptr);
    EXPECT_EQ(menu->GetChildWindow(), nullptr);
    EXPECT_EQ(fixture.Count(L"lua/10: font_viewer.lua: font viewer opened"), 1);
    EXPECT_EQ(fixture.Count(L"lua/10: font_viewer.lua: font viewer closed"), 1);
    EXPECT_EQ(fixture.CountContaining(L"lua/30"), 0);
    EXPECT_EQ(fixture.CountContaining(L"gui/20"), 0);
}
