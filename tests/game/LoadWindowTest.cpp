// The loading window: what it counts, how its bar follows the loader, and
// that it starts the loader and the game once, whatever the game folder lacks.
#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "anim/ClipLibrary.h"
#include "anim/ClipObject.h"
#include "core/Settings.h"
#include "core/SettingsGroup.h"
#include "game/App.h"
#include "game/LoadWindow.h"
#include "graphics/ResourceManager.h"
#include "gui/ClipWidget.h"
#include "gui/WidgetFactory.h"
#include "platform/system/Clock.h"
#include "platform/system/Text.h"
#include "tests/core/app/AppTestSupport.h"
#include "tests/graphics/ImageFixtures.h"

using namespace vorn;

namespace {

// Prepends an XML declaration, so each case can be written as a bare element, and parses the text
// into the caller's settings. It returns the first child, the root element. A failed parse is
// recorded as a non-fatal test failure, and the first child is still returned.
core::SettingsGroupPtr ParseTree(core::CSettings& settings, const std::string& xml)
{
    const std::string text = "<?xml version=\"1.0\"?>" + xml;
    EXPECT_TRUE(settings.ParseXml(text.data(), text.size()));
    return settings.GetFirstChild();
}

// Only elements named exactly image, font or sound count, wherever they sit: inside group, window
// or vbox they count, but an image inside a counted image does not, and Image or images never do.
// So the third case counts 1 and the fourth 3; an image id that reads like a widget changes
// nothing.
TEST(LoadWindow, CountsEveryFontSoundAndImageElementButNotTheirChildren)
{
    struct Case {
        const char* xml;
        int count;
    } cases[] = {
        {"<r/>", 0},
        {"<r><image/><font/><sound/></r>", 3},
        {"<r><group><image><image/></image></group><Image/><images/></r>", 1},
        {"<r><window><image id=\"a widget\"/><vbox><sound/></vbox></window><font/></r>", 3},
    };
    for (const Case& c : cases) {
        core::CSettings settings;
        // The second argument is a starting total that the count is added to, so every case
        // expects 5 more than its own number.
        EXPECT_EQ(tesk::CLoadWindow::CountResources(*ParseTree(settings, c.xml), 5), 5 + c.count) << c.xml;
    }
}

// The cases trace loaded / toLoad × length. 5 of 10 of 2000 gives 1000, and 1 of 3 gives 666,
// truncated. 13 of 10 and the largest unsigned value both clamp to 2000. A toLoad of 0 or below
// gives the whole length, and a length of 0 or below gives 0.
TEST(LoadWindow, ProgressIsTheClampedShareOfTheLength)
{
    struct Case {
        unsigned loaded;
        int toLoad;
        int length;
        int time;
    } cases[] = {
        {0, 10, 2000, 0},     {5, 10, 2000, 1000}, {10, 10, 2000, 2000}, {13, 10, 2000, 2000}, {1, 3, 2000, 666},
        {0, 0, 2000, 2000},   {4, 0, 2000, 2000},  {4, -3, 2000, 2000},  {5, 10, -1, 0},       {5, 10, 0, 0},
        {~0u, 10, 2000, 2000},
    };
    for (const Case& c : cases)
        EXPECT_EQ(tesk::CLoadWindow::ProgressTime(c.loaded, c.toLoad, c.length), c.time)
            << c.loaded << "/" << c.toLoad << " of " << c.length;
}

// A game folder: the window "loading" (with or without clips), a branding
// folder, and a script whose "Run" logs.
struct LoadingGame {
    // Writes a whole game folder into the fixture: a script whose Run leaves the line Play waits
    // for, a GUI file holding only the given loading window, resources, two clips, empty property
    // files and, when given, the branding.
    LoadingGame(const std::string& loadingWindow, const std::string& branding)
        : fixture(test::GameXml("product=\"LoadWindowTest\""))
    {
        const test::TempFolder& game = fixture.Game();
        // Run logs "Run ran" at the info level; Play recognises it by the log text "lua/10: Run
        // ran" and needs it exactly once.
        game.Write("scripts/main.lua", "function Init() end\n"
                                       "function Run() vorn.lua.GetLog().LogString(vorn.core.CLogClient.Info, 'Run ran') end\n");
        // An empty loadingWindow leaves the GUI element with no window called "loading".
        game.Write("properties/gui.xml", "<?xml version=\"1.0\"?><GUI>" + loadingWindow + "</GUI>");
        // The group "load" holds one image and "later" two, all from the same file; the start-up
        // test expects 2 resources to load.
        game.Write("properties/resources.xml",
                   "<?xml version=\"1.0\"?><Resources><group id=\"load\"><image id=\"bar\" file=\"images/bar.png\"/>"
                   "</group><group id=\"later\"><image id=\"one\" file=\"images/bar.png\"/>"
                   "<image id=\"two\" file=\"images/bar.png\"/></group></Resources>");
        // One 8 × 8 PNG whose 64 pixels share one value, used by every image entry and by both
        // clips.
        game.Write("images/bar.png", test::EncodePngArgb(8, 8, std::vector<uint32_t>(64, 0xFF00FF00)));
        // The clip "bar" has one image object with key points at 0 and 2000; that 2000 is the
        // progress length and object time the "everything" case expects.
        game.Write("clips/bar.xml",
                   R"(<?xml version="1.0"?><Clip id="bar" x="0" y="0" w="8" h="8">)"
                   R"(<image id="fill" vis="true" p="4 4" py="-4 -4 4 -4 4 4 -4 4" a="0" c="#255 255 255 255" )"
                   R"(add_b="false" flip="0" uflags="0" at="0" ad="0" i_id="bar">)"
                   R"(<kp t="0" itpl="true" p="4 4" py="-4 -4 4 -4 4 4 -4 4" a="0" c="#255 255 255 255" fl="0"/>)"
                   R"(<kp t="2000" itpl="true" p="4 4" py="-4 -4 4 -4 4 4 -4 4" a="0" c="#255 255 255 255" fl="0"/>)"
                   R"(</image></Clip>)");
        // The clip "spin" differs from "bar" in at="1", a last key point at 900 and a="1"; used as
        // the progress clip, it gives the progress length of -1 expected below.
        game.Write("clips/spin.xml",
                   R"(<?xml version="1.0"?><Clip id="spin" x="0" y="0" w="8" h="8">)"
                   R"(<image id="ring" vis="true" p="4 4" py="-4 -4 4 -4 4 4 -4 4" a="0" c="#255 255 255 255" )"
                   R"(add_b="false" flip="0" uflags="0" at="1" ad="0" i_id="bar">)"
                   R"(<kp t="0" itpl="true" p="4 4" py="-4 -4 4 -4 4 4 -4 4" a="0" c="#255 255 255 255" fl="0"/>)"
                   R"(<kp t="900" itpl="true" p="4 4" py="-4 -4 4 -4 4 4 -4 4" a="1" c="#255 255 255 255" fl="0"/>)"
                   R"(</image></Clip>)");
        // The remaining property files and clips/groups.xml exist, each holding a single empty
        // element.
        for (const char* file : {"properties/constants.xml", "properties/effects.xml", "properties/fonts.xml",
                                 "properties/guitemplates.xml", "properties/sounds.xml", "clips/groups.xml"})
            game.Write(file, "<?xml version=\"1.0\"?><Empty/>");
        // With empty branding no branch.xml is written, which the "nothing" case relies on.
        if (!branding.empty()) game.Write("branch/branch.xml", "<?xml version=\"1.0\"?>" + branding);
        // The library keeps the clips of the folder it first read.
        misc::anim::CClipLibrary::Instance().Unload();
    }
    // Unloads again so this folder's clips do not carry over to the next game built in the same
    // process.
    ~LoadingGame() { misc::anim::CClipLibrary::Instance().Unload(); }
    // Frames of 20 ms until "Run" ran, then 50 more; false when it never ran.
    // What a test does to the window comes after every frame.
    bool Play(const std::function<void(tesk::CLoadWindow&)>& afterFrame = nullptr)
    {
        app.SetStartFolder(platform::Utf8ToWide(fixture.Game().Path()));
        // A failed Init ends Play with false before any window is made.
        if (!app.Init()) return false;
        app.SetFrameRate(0);
        // Created after Init, the same order the error tests below keep; held in window so the
        // tests can read it after Play.
        window = tesk::CLoadWindow::CreateFromSettings();
        app.SetMainWindow(window);
        // At most 3000 frames of 20 ms, that is 60 s of clock time; the loop stops at the first
        // frame after which the Run line is logged.
        for (int frame = 0; frame < 3000 && fixture.Count(L"lua/10: Run ran") == 0; ++frame) {
            clock.Advance(20);
            app.Tick();
            if (afterFrame) afterFrame(*window);
            // The loader thread runs in real time.
            if (app.GetState() != core::AppStateInitializing) platform::SleepMs(1);
        }
        // The extra 50 frames add 1000 ms, so a second start of the game would show as a second
        // Run line.
        for (int frame = 0; frame < 50; ++frame) {
            clock.Advance(20);
            app.Tick();
        }
        // Exactly one line: false when Run never ran, and also when it ran twice.
        return fixture.Count(L"lua/10: Run ran") == 1;
    }

    // Starts at 1000 and moves only through Advance. Declared first, it is built before fixture
    // and app and destroyed after them.
    platform::ManualClock clock{1000};
    test::AppFixture fixture;
    tesk::CApp app;
    boost::intrusive_ptr<tesk::CLoadWindow> window;
};

// Each case builds its own folder and runs it to the end. The cases differ in the loading window,
// the branding and the progress length that follows from them.
TEST(LoadWindow, StartsTheLoaderAndTheGameOnceWhateverTheFolderLacks)
{
    const std::string full = R"(<window id="loading" width="64" height="48"><clip_widget id="spin" clip="spin"/>)"
                             R"(<clip_widget id="loading_progress" clip="bar"/></window>)";
    const std::string loopOnly = R"(<window id="loading" width="64" height="48">)"
                                 R"(<clip_widget id="loading_progress" clip="spin"/></window>)";
    const std::string branding = R"(<B><Branch id="loading"><Splash image="bar" time="100" show_time="20"/>)"
                                 R"(<Logo image="bar" x="1" y="2"/></Branch></B>)";
    struct Case {
        const char* name;
        std::string window, branding;
        // 2000 is the bar clip's last key-point time, 0 goes with no loading window, and -1 with
        // spin as the progress clip.
        int progressLength;
    } cases[] = {
        {"everything", full, branding, 2000},
        {"nothing", "", "", 0},
        {"a bar without a play-once object, another branding", loopOnly,
         R"(<B><Branch id="other"><Splash image="bar"/></Branch></B>)", -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LoadingGame game(c.window, c.branding);
        // ASSERT ends the whole test when a case never reaches Run, so the later cases are then
        // skipped.
        ASSERT_TRUE(game.Play());
        EXPECT_TRUE(game.window->IsStarted());
        EXPECT_TRUE(game.window->IsLoaderStarted());
        // The branch is done even with no branch file, or with only a branch of another id.
        EXPECT_TRUE(game.window->GetBranch()->IsDone());
        EXPECT_EQ(game.app.GetState(), core::AppStateLoaded);
        EXPECT_EQ(game.window->GetColor(), graphics::Color(255, 255, 255, 255));
        EXPECT_EQ(game.window->GetProgressLength(), c.progressLength);
        // Two images of the group "later", the one of "load" loaded again.
        EXPECT_EQ(game.window->GetResourcesToLoad(), 2);
        // The clip checks run only when there is a bar and a positive length, which among these
        // cases is "everything".
        const gui::CClipWidget* bar = game.window->GetProgressClip();
        if (bar && c.progressLength > 0) {
            ASSERT_EQ(bar->GetClip().GetObjects().size(), 1u);
            EXPECT_EQ(bar->GetClip().GetObjects().front()->GetTime(), 2000);
        }
        // In no case is there a line of the kind the error tests count, nor any refusal.
        EXPECT_EQ(game.fixture.CountContaining(L"/30: "), 0);
        EXPECT_EQ(game.fixture.CountContaining(L"refused"), 0);
    }
}

// The window holds its progress bar by a link: a bar taken away while the
// loader runs (by a script, say) is let alone, and the game starts as before.
TEST(LoadWindow, AProgressBarTakenAwayWhileLoadingIsLetAlone)
{
    LoadingGame game(R"(<window id="loading" width="64" height="48">)"
                     R"(<clip_widget id="loading_progress" clip="bar"/></window>)",
                     "");
    bool takenAway = false;
    // Removes the bar once, on the first frame after which the window reports one.
    ASSERT_TRUE(game.Play([&](tesk::CLoadWindow& window) {
        if (takenAway || !window.GetProgressClip()) return;
        window.RemoveWidget(window.GetWidget(L"loading_progress", true));
        takenAway = true;
    }));
    // Proves the removal took place; otherwise the checks below would pass without testing
    // anything.
    EXPECT_TRUE(takenAway);
    // After the removal the window reports no progress clip rather than the widget it lost.
    EXPECT_EQ(game.window->GetProgressClip(), nullptr);
    EXPECT_TRUE(game.window->IsStarted());
}

// A number that does not convert in the loading window or one of its widgets
// ends the start as a bad game.xml does: no window, the error's one line,
// and that line kept as the start-up's error for the entry point to tell.
TEST(LoadWindow, ANumberThatDoesNotConvertEndsTheStartWithItsOneLine)
{
    const std::string window =
        R"(<window id="loading" x="0" y="0" width="64" height="48" moveable="false">)"
        R"(<image_widget id="loading_back" image="bar" x="0" y="0" abs_pos="true" layer="0"/>)"
        R"(<clip_widget id="loading_spinner" clip="spin" x="8" y="8" abs_pos="true" layer="1"/>)"
        R"(<clip_widget id="loading_progress" clip="bar" x="8" y="30" abs_pos="true" layer="1"/></window>)";
    struct Case {
        const char* id;
        const char* attribute;
        const char* value;
        const wchar_t* line;
    } cases[] = {
        {"loading_spinner", "layer", "1e300",
         LR"(Element "clip_widget" (id "loading_spinner") loading into widget "loading": "layer" = "1e300" is above )"
         LR"(2147483647 (bad cast))"},
        {"loading", "x", "x",
         LR"(Element "window" (id "loading") loading into widget "loading": "x" = "x" is not a number (bad cast))"},
        {"loading_back", "x", "x",
         LR"(Element "image_widget" (id "loading_back") loading into widget "loading": "x" = "x" is not a number )"
         LR"((bad cast))"},
        {"loading_back", "y", "x",
         LR"(Element "image_widget" (id "loading_back") loading into widget "loading": "y" = "x" is not a number )"
         LR"((bad cast))"},
        {"loading_back", "layer", "x",
         LR"(Element "image_widget" (id "loading_back") loading into widget "loading": "layer" = "x" is not a )"
         LR"(number (bad cast))"},
        {"loading_spinner", "x", "x",
         LR"(Element "clip_widget" (id "loading_spinner") loading into widget "loading": "x" = "x" is not a number )"
         LR"((bad cast))"},
        {"loading_spinner", "y", "x",
         LR"(Element "clip_widget" (id "loading_spinner") loading into widget "loading": "y" = "x" is not a number )"
         LR"((bad cast))"},
        {"loading_spinner", "layer", "x",
         LR"(Element "clip_widget" (id "loading_spinner") loading into widget "loading": "layer" = "x" is not a )"
         LR"(number (bad cast))"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.id) + " " + c.attribute + "=" + c.value);
        std::string bad = window;
        // Including the closing quote makes id="loading" match the window, not loading_back or
        // loading_spinner.
        const size_t element = bad.find(std::string("id=\"") + c.id + "\"");
        const std::string attribute = std::string(" ") + c.attribute + "=\"";
        // at is the first character of the value, and the leading space in the pattern keeps the
        // match to a whole attribute name. For example, for loading_back and x, it finds x="0"
        // after that id and points at the 0.
        const size_t at = bad.find(attribute, element) + attribute.size();
        // Replaces the text up to the closing quote, so x="0" becomes x="x" and layer="1" becomes
        // layer="1e300".
        bad.replace(at, bad.find('"', at) - at, c.value);
        LoadingGame game(bad, "");
        // Init is called directly rather than through Play, because the window is expected not to
        // be made.
        game.app.SetStartFolder(platform::Utf8ToWide(game.fixture.Game().Path()));
        ASSERT_TRUE(game.app.Init());
        boost::intrusive_ptr<tesk::CLoadWindow> loading;
        // The failure reaches the caller as a null window, not as an exception.
        EXPECT_NO_THROW(loading = tesk::CLoadWindow::CreateFromSettings());
        EXPECT_EQ(loading, nullptr);
        EXPECT_EQ(game.app.GetInitError(), c.line);
        // The line appears once under gui/30 and is the only line of that kind.
        EXPECT_EQ(game.fixture.Count(std::wstring(L"gui/30: ") + c.line), 1);
        EXPECT_EQ(game.fixture.CountContaining(L"/30: "), 1);
    }
}

// A widget whose load fails for any other reason ends the start the same
// way, the error's text logged once as the start-up's error.
TEST(LoadWindow, AnErrorOfAnotherKindEndsTheStartWithItsOneLine)
{
    // A widget whose Load always throws, standing for an error other than a failed number
    // conversion.
    struct RaisingWidget : gui::CWidget {
        RaisingWidget() : CWidget(L"", 0, 0) {}
        void Load(const core::CSettingsGroup&, const core::CSettingsGroup&) override
        {
            throw std::length_error("a list longer than its most");
        }
    };
    // Registered on the shared factory so that the raising_widget element below builds it; the
    // registration is not undone here.
    gui::WidgetFactory::Instance().Register(L"raising_widget",
                                            [] { return static_cast<gui::CWidget*>(new RaisingWidget); });
    LoadingGame game(R"(<window id="loading" width="64" height="48"><raising_widget id="r"/></window>)", "");
    game.app.SetStartFolder(platform::Utf8ToWide(game.fixture.Game().Path()));
    ASSERT_TRUE(game.app.Init());
    boost::intrusive_ptr<tesk::CLoadWindow> loading;
    EXPECT_NO_THROW(loading = tesk::CLoadWindow::CreateFromSettings());
    EXPECT_EQ(loading, nullptr);
    // The exception's what() text after a fixed prefix; it is logged under core/30 rather than
    // gui/30.
    const std::wstring line = L"An error ended the start-up: a list longer than its most";
    EXPECT_EQ(game.app.GetInitError(), line);
    EXPECT_EQ(game.fixture.Count(L"core/30: " + line), 1);
    EXPECT_EQ(game.fixture.CountContaining(L"/30: "), 1);
}

}  // namespace
