/*
 * Builds a headless copy of the demo game and drives it for the tests. CopyDemo fills a TempFolder
 * with the demo's settings, scripts, sounds, fonts and pictures, and generates one-colour pictures
 * when any painted one is absent. StartDemo chains StartApp and RunUntilStarted, then ticks until
 * no widget of the main window carries a CSimpleSceneEffect. Frame, ImagePixel and
 * DrawnOverLandscape compare a rendered frame with the landscape file. ReportLogProblems turns
 * warning and error lines into failures. DialogInput holds mouse messages until the main window's
 * child window is enabled, then posts them to the app's window.
 */
#include "tests/game/DemoSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <vector>

#include "core/Settings.h"
#include "game/App.h"
#include "game/LoadWindow.h"
#include "game/SimpleSceneEffect.h"
#include "graphics/ImageBuffer.h"
#include "graphics/ImageLoader.h"
#include "graphics/Renderer.h"
#include "gui/BaseWindow.h"
#include "platform/graphics/PngFile.h"
#include "platform/system/Clock.h"
#include "platform/system/Path.h"
#include "platform/system/Text.h"
#include "tests/graphics/ImageFixtures.h"

namespace vorn::test {

namespace {

const std::string kDemo = VORN_SOURCE_DIR "/demo/";

}  // namespace

// Every file is read from the source demo folder and written at a relative path of the game
// folder; the painted-picture check comes last because it can return early.
void CopyDemo(const TempFolder& game)
{
    // These files are copied unchanged, each under the same relative path it has in the demo.
    for (const char* file : {"game.xml", "properties/constants.xml", "properties/effects.xml", "properties/sounds.xml",
                             "properties/fonts.xml", "properties/resources.xml",
                             "properties/guitemplates.xml", "properties/gui.xml", "properties/particles/ambient.xml",
                             "properties/particles/sparks.xml", "properties/particles/hints.xml",
                             "properties/strings.xml", "scripts/main.lua",
                             "clips/groups.xml", "clips/lantern.xml", "clips/flight.xml", "clips/demo_scene.xml",
                             "clips/title_glow.xml", "clips/loading_bar.xml", "clips/loading_spinner.xml",
                             "properties/quest.xml"})
        game.Write(file, ReadFileBytes(kDemo + file));
    // The branding's loading screen without its splashes, which would only hold the start up.
    const std::string branding = ReadFileBytes(kDemo + "branch/branch.xml");
    // The cut runs from the loading group's opening tag to the first "</group>" after it, and end
    // + 8 takes in the 8 characters of that closing tag; with the tag at 100 and "</group>" at
    // 500, substr(100, 408) keeps bytes 100 to 507.
    const size_t loading = branding.find("<group id=\"loading\">");
    const size_t end = branding.find("</group>", loading);
    // If either tag is not found, no branch.xml is written at all.
    if (loading != std::string::npos && end != std::string::npos)
        game.Write("branch/branch.xml", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Branding><Resources>" +
                                            branding.substr(loading, end + 8 - loading) + "</Resources></Branding>\n");
    // The levels' hints files, as the hints tool made them.
    if (std::filesystem::is_directory(kDemo + "hints"))
        for (const auto& entry : std::filesystem::directory_iterator(kDemo + "hints"))
            if (entry.is_regular_file() && entry.path().filename() != "hints.log")
                game.Write("hints/" + entry.path().filename().string(), ReadFileBytes(entry.path().string()));
    // The sounds "properties/sounds.xml" names.
    for (const auto& entry : std::filesystem::directory_iterator(kDemo + "sounds"))
        if (entry.is_regular_file())
            game.Write("sounds/" + entry.path().filename().string(), ReadFileBytes(entry.path().string()));
    // Every script, whichever of them main.lua loads, with its folder.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(kDemo + "scripts"))
        if (entry.is_regular_file())
            game.Write("scripts/" + std::filesystem::relative(entry.path(), kDemo + "scripts").generic_string(),
                       ReadFileBytes(entry.path().string()));
    // Each font comes as its glyph picture and its xml description, both needed under "fonts/".
    for (const char* file : {"fonts/white_font_16.png", "fonts/white_font_16.xml", "fonts/heading_font_32.png",
                             "fonts/heading_font_32.xml", "fonts/edit_font_16.png", "fonts/edit_font_16.xml"})
        game.Write(file, ReadFileBytes(kDemo + file));
    // Source pictures are read from here; in the game folder every picture lands under "images/".
    const std::string images = kDemo + "images/";
    // Together with guiPictures, these names decide whether the painted pictures can be copied;
    // otherwise each is generated below at the size the code gives it.
    const char* const pictures[] = {"landscape.jpg", "strip.png",     "frame.gif",    "particle.png",
                                    "lantern.png",   "butterfly.png", "signboard.png"};
    // The quest's pictures are committed with the quest.
    for (const char* file :
         {"quest_study.jpg", "quest_door_closed.png", "quest_door_open.png", "quest_key.png", "quest_book.png",
          "quest_candle.png", "quest_quill.png", "quest_key_tag.png", "quest_drawer.png", "quest_chest_closed.png",
          "quest_chest_open.png", "level_frame.png", "level_box.png", "quest_vault.jpg", "quest_coin.png"})
        game.Write(std::string("images/") + file, ReadFileBytes(images + file));
    // The loading screen's pictures are committed with it.
    for (const char* file : {"loading_back.jpg", "loading_bar_frame.png", "loading_bar_fill.png", "loading_spinner.png"})
        game.Write(std::string("images/") + file, ReadFileBytes(images + file));
    // The controls' pictures are committed with the controls.
    for (const char* file : {"gui_scroll_up.png", "gui_scroll_down.png", "gui_scroll_thumb.png", "gui_scroll_track.png",
                             "gui_combo_button.png", "gui_check_box.png", "gui_check_mark.png", "gui_slider_track.png",
                             "gui_slider_knob.png", "gui_list_back.png", "gui_row_mark.png", "gui_scroll_left.png",
                             "gui_scroll_right.png", "gui_tab.png", "gui_drop_list_back.png", "gui_caret.png",
                             "extras_dark.png", "extras_light.png", "extras_star.png"})
        game.Write(std::string("images/") + file, ReadFileBytes(images + file));
    // The debug editor's pictures are committed with the editor.
    for (const char* file : {"editor_icon_level.png", "editor_icon_scene.png", "editor_icon_group.png",
                             "editor_icon_image.png", "editor_icon_clip.png", "editor_tree_mark.png",
                             "editor_handle.png", "editor_pivot.png", "editor_cursor_turn.png", "editor_key_point.png"})
        game.Write(std::string("images/") + file, ReadFileBytes(images + file));
    // The GUI's pictures, with the sizes of their plain stand-ins.
    struct GuiPicture {
        const char* name;
        int width, height;
    };
    // The widths and heights are used only when the pictures are generated; copied files keep
    // their own sizes.
    const GuiPicture guiPictures[] = {
        {"gui_button.png", 640, 48},     {"gui_window.png", 240, 180},    {"gui_tool_tip.png", 48, 24},
        {"gui_bar_frame.png", 160, 24},  {"gui_bar_fill.png", 160, 24},   {"gui_cursor_pointer.png", 48, 48},
        {"gui_cursor_hand.png", 48, 48}, {"gui_cursor_text.png", 48, 48}, {"gui_cursor_hourglass.png", 48, 48}};
    // painted stays true only if every file of both lists exists, so a single missing file makes
    // all of them generated and painted and generated pictures are never mixed.
    bool painted = true;
    for (const char* file : pictures) painted = painted && platform::PathExists(images + file);
    for (const GuiPicture& picture : guiPictures) painted = painted && platform::PathExists(images + picture.name);
    // The early return keeps the generated pictures below from overwriting the copied ones.
    if (painted) {
        for (const char* file : pictures) game.Write(std::string("images/") + file, ReadFileBytes(images + file));
        for (const GuiPicture& picture : guiPictures)
            game.Write(std::string("images/") + picture.name, ReadFileBytes(images + picture.name));
        return;
    }
    // Each picture gets width * height pixels of one ARGB value, for example 640 * 48 = 30720 for
    // gui_button.png.
    for (const GuiPicture& picture : guiPictures)
        game.Write(std::string("images/") + picture.name,
                   EncodePngArgb(picture.width, picture.height,
                                 std::vector<uint32_t>(size_t(picture.width) * picture.height, 0xFFC09040)));
    // The JPEG is given as interleaved three-byte samples, 1024 * 768 * 3 = 2359296 of them, all
    // zero except every third, which is set to 200.
    JpegSpec landscape;
    landscape.width = 1024;
    landscape.height = 768;
    landscape.samples.assign(size_t(1024) * 768 * 3, 0);
    for (size_t i = 0; i < landscape.samples.size(); i += 3) landscape.samples[i + 2] = 200;
    game.Write("images/landscape.jpg", EncodeJpeg(landscape));
    game.Write("images/strip.png", EncodePngArgb(256, 128, std::vector<uint32_t>(256 * 128, 0xFFFF0000)));
    // A 96 by 96 GIF whose global table holds two three-byte entries; every pixel index is 1, the
    // second entry.
    GifSpec frame;
    frame.width = frame.height = 96;
    frame.globalTable = {0, 0, 0, 0, 255, 0};
    frame.indices.assign(96 * 96, 1);
    game.Write("images/frame.gif", EncodeGif(frame));
    game.Write("images/particle.png", EncodePngArgb(32, 32, std::vector<uint32_t>(32 * 32, 0x80FFFFFF)));
    game.Write("images/lantern.png", EncodePngArgb(64, 96, std::vector<uint32_t>(64 * 96, 0xFFFFC040)));
    game.Write("images/butterfly.png", EncodePngArgb(192, 48, std::vector<uint32_t>(192 * 48, 0xFFFF8000)));
    game.Write("images/signboard.png", EncodePngArgb(200, 60, std::vector<uint32_t>(200 * 60, 0xFF804020)));
}

// Returns 0 when the file does not load, which a caller cannot tell from a pixel whose value is 0;
// x and y must lie inside the image because nothing is checked.
uint32_t ImagePixel(const std::string& file, int x, int y)
{
    misc::imagelib::ImageBuffer image;
    if (!misc::imagelib::LoadImageFile(platform::Utf8ToWide(file), image, true)) return 0;
    // Pixels are stored row after row, Width per row: (68, 452) in a 1024-wide image is index 452
    // * 1024 + 68 = 462916.
    return image.Pixels[size_t(y) * image.Width + x];
}

// Rendering before the capture makes the back surface show the current state. A failed capture is
// only an EXPECT, so the caller goes on with whatever the image holds.
platform::gfx::Image Frame(tesk::CApp& app)
{
    app.Render();
    platform::gfx::Image frame;
    EXPECT_EQ(platform::gfx::CaptureSurface(*app.GetRenderer()->GetBackSurface(), frame), platform::gfx::DD_OK);
    // Set to a file name, the frame is kept there to be looked at.
    if (const char* keep = std::getenv("VORN_KEEP_DEMO_FRAME")) platform::gfx::WritePng(keep, frame, false);
    return frame;
}

// Frame and picture share coordinates, so the rectangle must lie within both; a 40 by 20 area
// gives 0 to 800, and -1 when the landscape does not load.
int DrawnOverLandscape(const platform::gfx::Image& frame, const std::string& landscape, int x0, int y0, int width,
                       int height)
{
    misc::imagelib::ImageBuffer image;
    if (!misc::imagelib::LoadImageFile(platform::Utf8ToWide(landscape), image, true)) return -1;
    int drawn = 0;
    for (int y = y0; y < y0 + height; ++y)
        for (int x = x0; x < x0 + width; ++x) drawn += frame.At(x, y) != image.Pixels[size_t(y) * image.Width + x];
    return drawn;
}

bool StartApp(tesk::CApp& app)
{
    if (!app.Init()) return false;
    // Reached only after Init succeeds; a failed Init returns false and leaves the frame rate
    // alone.
    app.SetFrameRate(0);
    return true;
}

bool RunUntilStarted(tesk::CApp& app, const AppFixture& fixture)
{
    // The loading window starts the loader and the game, as the entry point makes it.
    if (!app.GetMainWindow()) app.SetMainWindow(tesk::CLoadWindow::CreateFromSettings());
    // At most 5000 passes of tick, render and a 1 ms sleep, so the wait lasts at least five
    // seconds; it stops as soon as the log holds the line.
    for (int pass = 0; pass < 5000 && !fixture.Logged(L"lua/10: Run ran"); ++pass) {
        app.Tick();
        app.Render();
        platform::SleepMs(1);
    }
    // The result is checked again, so a line logged during the last pass still counts as started.
    return fixture.Logged(L"lua/10: Run ran");
}

namespace {

// Depth-first over the widget tree: true as soon as this widget or any descendant carries an
// effect of type CSimpleSceneEffect.
bool Grows(const gui::CBaseWidget& widget)
{
    for (const gui::EffectPtr& effect : widget.GetEffects())
        if (dynamic_cast<const tesk::CSimpleSceneEffect*>(effect.get())) return true;
    for (const gui::WidgetPtr& child : widget.GetChildWidgets())
        if (Grows(*child)) return true;
    return false;
}

}  // namespace

// The ASSERTs here return only from StartDemo, not from the calling test, so callers check the
// main window or HasFatalFailure afterwards.
void StartDemo(tesk::CApp& app, const AppFixture& fixture)
{
    ASSERT_TRUE(StartApp(app));
    ASSERT_TRUE(RunUntilStarted(app, fixture));
    app.Tick();
    // The menu's buttons grow in once; input waits until they stand in their places. Under a test's
    // stopped clock they grow as that test steps it.
    const double start = platform::MonotonicMs();
    // The loop ends when the main window is gone, when no effect is left, or after 5000 passes.
    for (int pass = 0; pass < 5000 && app.GetMainWindow() && Grows(*app.GetMainWindow()); ++pass) {
        app.Tick();
        platform::SleepMs(1);
        // If the monotonic clock has not moved after 21 passes, it is taken as stopped and the
        // test itself steps the effects on.
        if (pass == 20 && platform::MonotonicMs() == start) break;
    }
}

void ReportLogProblems(const AppFixture& fixture)
{
    // Matches "/30: " or "/20: " anywhere in the line, such as "lua/30: ..."; each matching line
    // is a separate failure, written in UTF-8.
    for (const std::wstring& line : fixture.m_Log)
        if (line.find(L"/30: ") != std::wstring::npos || line.find(L"/20: ") != std::wstring::npos)
            ADD_FAILURE() << platform::WideToUtf8(line);
}

void DialogInput::Queue(platform::UINT message, platform::WPARAM wParam, std::pair<int, int> point)
{
    // Only stored: nothing reaches the window until Update finds the dialog enabled.
    m_Held.push_back({message, wParam, point});
}

void DialogInput::QueueClick(std::pair<int, int> point)
{
    // Move, press with MK_LBUTTON and release, all at the same point and in this order, so the
    // pointer is over the target before the button goes down.
    Queue(platform::WM_MOUSEMOVE, 0, point);
    Queue(platform::WM_LBUTTONDOWN, platform::MK_LBUTTON, point);
    Queue(platform::WM_LBUTTONUP, 0, point);
}

void DialogInput::Update(tesk::CApp& app)
{
    const gui::BaseWindowPtr menu = app.GetMainWindow();
    const gui::BaseWindowPtr dialog = menu ? menu->GetChildWindow() : nullptr;
    // Held messages stay for a later call while nothing is queued, there is no main window or
    // child window, or the child is still disabled.
    if (m_Held.empty() || !dialog || dialog->HasFlags(gui::CBaseWidget::FlagDisabled)) return;
    const platform::HWND window = app.GetSystemIntegration()->GetWindow();
    // All held messages are posted at once, in queue order, with x in the low word and y in the
    // high word of the LPARAM.
    for (const Held& held : m_Held)
        platform::PostMessage(window, held.message, held.wParam,
                              platform::MAKELPARAM(held.point.first, held.point.second));
    // Clearing after posting means each message is posted at most once.
    m_Held.clear();
}

}  // namespace vorn::test
