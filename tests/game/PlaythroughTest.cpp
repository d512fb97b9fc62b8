#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <cstdio>
#include <string>

#include "core/ApplicationState.h"
#include "core/FileWatcher.h"
#include "core/app/StandaloneApplication.h"
#include "core/app/SystemIntegration.h"
#include "game/App.h"
#include "game/GameOptions.h"
#include "game/LoadWindow.h"
#include "game/Profile.h"
#include "game/ProfileManager.h"
#include "game/RecordTable.h"
#include "graphics/ParticleRandom.h"
#include "gui/BaseWindow.h"
#include "gui/ButtonWidget.h"
#include "gui/LabelWidget.h"
#include "platform/graphics/DrawQueue.h"
#include "platform/graphics/PngFile.h"
#include "platform/graphics/SoftwareDevice.h"
#include "platform/system/Clock.h"
#include "platform/system/Folders.h"
#include "platform/system/Text.h"
#include "platform/window/MessageQueue.h"
#include "quest/Cursor.h"
#include "quest/EffectsList.h"
#include "quest/Level.h"
#include "quest/LevelHints.h"
#include "quest/ObjectsBox.h"
#include "quest/ObjectsBoxWidget.h"
#include "quest/Scene.h"
#include "quest/SceneGroup.h"
#include "quest/SceneWidget.h"
#include "script/Lua.h"
#include "tests/core/app/AppTestSupport.h"
#include "tests/game/DemoSupport.h"

using namespace vorn;

namespace {

using Point = std::pair<int, int>;

const double kFrameMs = 20;
const std::string kDemo = VORN_SOURCE_DIR "/demo";
const std::string kGolden = std::string(VORN_TEST_DATA) + "/playthrough_";

// Where a failing run leaves its pictures.
std::string OutputPath(const std::string& name)
{
    return (std::filesystem::temp_directory_path() / ("vorn-playthrough-" + name + ".png")).string();
}

// The demo played headless from its first splash to the records, as a player
// would: every input a posted window message at a place read from the game.
// The clock is the test's, 20 ms a frame, stopped while the loader runs so
// that fades, the random seed and the hints' choices repeat from run to run.
class Playthrough : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Every frame drawn in bands of rows on several threads, whatever the
        // machine: the golden pictures hold them to one thread's pixels.
        platform::gfx::DrawQueue::ForceBands(3);
        misc::SetFileWatchingDisabled(true);
        CopyWholeDemo();
        lua::CLua::SetErrorSink([this](const std::string& text) {
            ++luaErrors;
            ADD_FAILURE() << "Lua error: " << text;
        });
    }
    void TearDown() override
    {
        if (app && HasFailure()) SaveScreen("last");
        app.reset();
        tesk::CGameOptions::Instance() = tesk::CGameOptions();
        tesk::CRecordTable::Instance().Clear();
        lua::CLua::SetErrorSink(nullptr);
        lua::CLua::SetMessageBoxHook(nullptr);
        misc::SetFileWatchingDisabled(false);
        platform::gfx::DrawQueue::ForceBands(0);
        EXPECT_EQ(luaErrors, 0);
        EXPECT_EQ(threadErrors, 0);
        EXPECT_EQ(fixture.CountContaining(L"lua/30"), 0);
        if (HasFailure()) test::ReportLogProblems(fixture);
        // What the scripts did, to see how far the game got.
        if (HasFailure())
            for (const std::wstring& line : fixture.m_Log)
                if (line.rfind(L"lua/", 0) == 0) std::printf("%s\n", platform::WideToUtf8(line).c_str());
    }

    // demo/ as it is, with the frame rate overlay off.
    void CopyWholeDemo()
    {
        for (const auto& entry : std::filesystem::recursive_directory_iterator(kDemo)) {
            if (!entry.is_regular_file()) continue;
            const std::string relative = std::filesystem::relative(entry.path(), kDemo).generic_string();
            if (relative == "hints/hints.log") continue;
            std::string bytes = test::ReadFileBytes(entry.path().string());
            if (relative == "game.xml") {
                const size_t at = bytes.find("show_fps=\"true\"");
                ASSERT_NE(at, std::string::npos);
                bytes.replace(at, 15, "show_fps=\"false\"");
            }
            fixture.Game().Write(relative, bytes);
        }
    }

    // The game as its entry point starts it, under its loading window.
    void Start()
    {
        // As in a fresh process, whatever tests ran before: the particles'
        // generator at its seed, the record table's placeholders named from
        // this game's constants.
        graphics::ParticleRandom::SetState(graphics::ParticleRandom::kSeed);
        app = std::make_unique<test::WatchedApp>();
        app->SetStartFolder(platform::Utf8ToWide(platform::CurrentFolder()));
        ASSERT_TRUE(app->Init());
        tesk::CRecordTable& records = tesk::CRecordTable::Instance();
        records = tesk::CRecordTable();
        records.SetSavesFolder(tesk::CProfileManager::Instance().GetSavesFolder());
        records.Load();
        app->SetFrameRate(0);
        lua::CLua::SetMessageBoxHook([this](const std::string& text, const std::string&) {
            ++threadErrors;
            ADD_FAILURE() << "script thread error: " << text;
        });
        loadWindow = tesk::CLoadWindow::CreateFromSettings();
        app->SetMainWindow(loadWindow);
        app->onFrame = [this] { OnFrame(); };
    }

    // Through the branding and the loading to the menu, its buttons grown in.
    void StartToMenu()
    {
        ASSERT_NO_FATAL_FAILURE(Start());
        ASSERT_NO_FATAL_FAILURE(Load());
        loadWindow.reset();
        ASSERT_NO_FATAL_FAILURE(ToMenu());
    }
    // The branding ends, the loader starts; the clock stands while it runs,
    // then the frame of StartGame.
    void Load()
    {
        ASSERT_TRUE(RunUntil([&] { return loadWindow->IsLoaderStarted(); }, 400, "branding"));
        stepping = false;
        for (int pass = 0; pass < 20000 && app->GetState() != core::AppStateLoaded; ++pass) platform::SleepMs(1);
        ASSERT_EQ(app->GetState(), core::AppStateLoaded);
        EXPECT_FALSE(loadWindow->IsStarted());
        Frame();
        stepping = true;
        ASSERT_TRUE(loadWindow->IsStarted());
    }
    void ToMenu()
    {
        ASSERT_TRUE(RunUntil([&] { return fixture.Logged(L"lua/10: the menu draws its first frame"); }, 50, "menu"));
        Frames(30);
        ASSERT_NE(Menu(), nullptr);
        ASSERT_EQ(Menu()->GetId(), L"main_menu");
    }

    void OnFrame()
    {
        ++frames;
        if (stepping) clock.Advance(kFrameMs);
        if (frames % 10 == 0) app->Render();
    }
    // One frame of the game's loop: the posted messages, then the update.
    void Frame()
    {
        platform::MSG queued;
        while (platform::PeekMessage(&queued, nullptr, 0, 0, platform::PM_REMOVE)) {
            platform::TranslateMessage(&queued);
            platform::DispatchMessage(&queued);
        }
        app->Tick();
    }
    void Frames(int count)
    {
        for (int i = 0; i < count; ++i) Frame();
    }
    // Frames until the condition holds; past the limit the screen is saved and the test fails.
    bool RunUntil(const std::function<bool()>& done, int limit, const std::string& what)
    {
        for (int i = 0; i < limit && !done(); ++i) Frame();
        if (done()) return true;
        ADD_FAILURE() << what << ": not within " << limit << " frames; screen in " << SaveScreen(what);
        return false;
    }

    platform::gfx::Image Capture()
    {
        platform::gfx::Image image;
        EXPECT_EQ(platform::gfx::CaptureSurface(*app->GetRenderer()->GetBackSurface(), image), platform::gfx::DD_OK);
        return image;
    }
    platform::gfx::Image Screen()
    {
        app->Render();
        const auto* device =
            dynamic_cast<const platform::gfx::SoftwareDevice*>(app->GetRenderer()->GetGraphicsDevice().get());
        EXPECT_TRUE(device && device->LastBands() == 3) << "the frame was not drawn in bands";
        return Capture();
    }
    std::string SaveScreen(const std::string& name)
    {
        const std::string path = OutputPath(name);
        platform::gfx::WritePng(path, Screen(), false);
        return path;
    }
    // Exact comparison with tests/game/data/playthrough_<name>.png; a mismatch
    // leaves the picture and a difference image (differing pixels white).
    void ExpectGolden(const platform::gfx::Image& image, const std::string& name)
    {
        const std::string path = kGolden + name + ".png";
        if (std::getenv("VORN_UPDATE_GOLDEN")) {
            ASSERT_TRUE(platform::gfx::WritePng(path, image, false)) << path;
            return;
        }
        platform::gfx::Image golden;
        ASSERT_TRUE(platform::gfx::ReadPng(path, golden)) << "missing golden picture " << path;
        int differing = -1;
        platform::gfx::Image difference = image;
        if (golden.width == image.width && golden.height == image.height) {
            differing = 0;
            for (uint32_t y = 0; y < image.height; ++y)
                for (uint32_t x = 0; x < image.width; ++x) {
                    const bool same = golden.At(x, y) == image.At(x, y);
                    differing += !same;
                    difference.pixels[size_t(y) * image.width + x] = same ? 0xFF000000u : 0xFFFFFFFFu;
                }
        }
        if (differing == 0) return;
        platform::gfx::WritePng(OutputPath(name), image, false);
        platform::gfx::WritePng(OutputPath(name + "-difference"), difference, false);
        ADD_FAILURE() << name << ": " << differing << " pixels differ from " << path << " (-1: the size); see "
                      << OutputPath(name) << " and " << OutputPath(name + "-difference");
    }

    static Point Centre(const gui::CBaseWidget& widget, float fx = 0.5f)
    {
        const misc::Vector<float> pos = widget.GetAbsPos(true);
        return {int(pos.X + widget.GetSize().X * fx), int(pos.Y + widget.GetSize().Y / 2)};
    }
    void Post(platform::UINT message, platform::WPARAM wParam, Point point = {0, 0})
    {
        platform::PostMessage(app->GetSystemIntegration()->GetWindow(), message, wParam,
                              platform::MAKELPARAM(point.first, point.second));
    }
    void PostClick(Point point)
    {
        Post(platform::WM_MOUSEMOVE, 0, point);
        Post(platform::WM_LBUTTONDOWN, platform::MK_LBUTTON, point);
        Post(platform::WM_LBUTTONUP, 0, point);
    }
    void PostClickOn(const gui::CBaseWidget& window, const wchar_t* id, float fx = 0.5f)
    {
        const gui::WidgetPtr widget = window.GetWidget(id, true);
        ASSERT_NE(widget, nullptr) << platform::WideToUtf8(id);
        PostClick(Centre(*widget, fx));
    }
    // A click and the frames it takes to show.
    void Click(Point point)
    {
        PostClick(point);
        Frames(3);
    }
    // The second click of a double click, as the system reports it: the
    // double click in place of the press, then the release.
    void PostSecondClick(Point point)
    {
        Post(platform::WM_LBUTTONDBLCLK, platform::MK_LBUTTON, point);
        Post(platform::WM_LBUTTONUP, 0, point);
    }
    void PostKey(platform::WPARAM key)
    {
        Post(platform::WM_KEYDOWN, key);
        Post(platform::WM_KEYUP, key);
    }

    gui::CBaseWindow* Menu() const { return app->GetMainWindow().get(); }
    // The dialog over the menu once it takes input, else null.
    gui::BaseWindowPtr OpenDialog(const wchar_t* id) const
    {
        const gui::BaseWindowPtr dialog = Menu() ? Menu()->GetChildWindow() : nullptr;
        if (!dialog || dialog->GetId() != id || dialog->HasFlags(gui::CBaseWidget::FlagDisabled)) return nullptr;
        return dialog;
    }
    // A menu button pressed whose dialog runs modally: at each of the dialog's
    // updates the step looks in; should it never end the dialog, the watchdog
    // shuts the game down, which ends every loop.
    void RunDialog(const wchar_t* button, const std::function<void()>& step)
    {
        ASSERT_NE(Menu(), nullptr);
        PostClickOn(*Menu(), button);
        app->onUpdate = step;
        app->ArmWatchdog(1500);
        Frame();
        app->ArmWatchdog(0);
        app->onUpdate = nullptr;
        ASSERT_NE(app->GetState(), core::AppStateShuttingDown) << "the dialog of " << platform::WideToUtf8(button);
    }

    gui::CBaseWindow* LevelWindow() const { return Menu() ? Menu()->GetChildWindow().get() : nullptr; }
    hobe::CSceneWidget* SceneWidget() const
    {
        gui::CBaseWindow* level = LevelWindow();
        return level ? dynamic_cast<hobe::CSceneWidget*>(level->GetWidget(L"scene", true).get()) : nullptr;
    }
    hobe::CObjectsBoxWidget* BoxWidget() const
    {
        gui::CBaseWindow* level = LevelWindow();
        return level ? dynamic_cast<hobe::CObjectsBoxWidget*>(level->GetWidget(L"box", true).get()) : nullptr;
    }
    hobe::CSceneWidget* Popup() const
    {
        hobe::CSceneWidget* scene = SceneWidget();
        if (!scene) return nullptr;
        for (const gui::WidgetPtr& child : scene->GetChildWidgets())
            if (auto* popup = dynamic_cast<hobe::CSceneWidget*>(child.get())) return popup;
        return nullptr;
    }
    gui::CBaseWindow* LockWindow() const
    {
        gui::CBaseWindow* level = LevelWindow();
        return level ? level->GetChildWindow().get() : nullptr;
    }
    int BoxCellOf(const std::wstring& id) const
    {
        const hobe::CObjectsBox* box = BoxWidget() ? BoxWidget()->GetObjectsBox() : nullptr;
        for (size_t i = 0; box && i < box->EnumObjects(); ++i)
            if (box->GetObject(i)->Item->GetId() == id) return int(i);
        return -1;
    }
    Point BoxCell(int cell) const
    {
        const hobe::CObjectsBoxWidget* box = BoxWidget();
        const misc::Vector<float> at = box->GetAbsPos(true);
        const float width = box->GetSize().X / box->GetVisibleCellsCount();
        return {int(at.X + width * cell + width / 2), int(at.Y + box->GetSize().Y / 2)};
    }
    // Where an object shows: in the open pop-up when it is of its scene, else in the main scene.
    Point ObjectPoint(const hobe::CBaseSceneObject& object) const
    {
        const misc::Vector<float> pos = object.GetPos();
        if (hobe::CSceneWidget* popup = Popup())
            if (popup->GetScene() && popup->GetScene()->IsContentObject(object.GetId())) {
                const misc::Vector<float> at = popup->GetAbsPos(true);
                return {int(at.X + popup->GetInsets().Left + pos.X), int(at.Y + popup->GetInsets().Top + pos.Y)};
            }
        const misc::Vector<float> at = SceneWidget()->GetAbsPos(true);
        return {int(at.X + pos.X), int(at.Y + pos.Y)};
    }

    // The lock game's move: its Hint, then the dial it marks.
    void PlayLockByItsHint(gui::CBaseWindow& lock)
    {
        // It grows in, taking no input until it stands.
        ASSERT_TRUE(RunUntil([&] { return !lock.HasFlags(gui::CBaseWidget::FlagDisabled); }, 50, "lock"));
        const gui::WidgetPtr hint = lock.GetWidget(L"lock_hint", true);
        ASSERT_NE(hint, nullptr);
        Click(Centre(*hint));
        for (int dial = 1; dial <= 3; ++dial) {
            const gui::WidgetPtr widget = lock.GetWidget(L"dial" + std::to_wstring(dial), true);
            ASSERT_NE(widget, nullptr);
            if (dynamic_cast<gui::CLabelWidget&>(*widget).GetText().rfind(L"[", 0) != 0) continue;
            Click(Centre(*widget));
            return;
        }
        FAIL() << "the lock's Hint marks no dial";
    }
    // The chest's lock as a quick player opens it: the code its title names
    // clicked in all at once, every press of a dial posted within one frame.
    void PlayLockFast(gui::CBaseWindow& lock)
    {
        ASSERT_TRUE(RunUntil([&] { return !lock.HasFlags(gui::CBaseWidget::FlagDisabled); }, 50, "lock"));
        const gui::WidgetPtr hint = lock.GetWidget(L"lock_hint", true);
        ASSERT_NE(hint, nullptr);
        Click(Centre(*hint));
        ExpectGolden(Screen(), "lock");
        const auto* title = dynamic_cast<gui::CLabelWidget*>(lock.GetWidget(L"lock_title", true).get());
        ASSERT_NE(title, nullptr);
        std::wstring code;
        for (wchar_t c : title->GetText())
            if (c >= L'0' && c <= L'9') code += c;
        ASSERT_EQ(code.size(), 3u) << platform::WideToUtf8(title->GetText());
        const int opened = fixture.Count(L"lua/10: quest.lua: the lock is open");
        for (int dial = 1; dial <= 3; ++dial) {
            const gui::WidgetPtr widget = lock.GetWidget(L"dial" + std::to_wstring(dial), true);
            ASSERT_NE(widget, nullptr);
            for (int press = 0; press < code[dial - 1] - L'0'; ++press) PostClick(Centre(*widget));
        }
        Frames(3);
        EXPECT_EQ(fixture.Count(L"lua/10: quest.lua: the lock is open"), opened + 1) << "presses were lost";
    }

    // One move as the level's hints file has it: the lock game by its own
    // Hint; else the object the hint reader names, after the item it needs
    // from the box (an ActionCanApply pair: the item's cell, then the
    // target); with no hint and a pop-up open, the pop-up's close button.
    void PlayOneMove()
    {
        gui::CBaseWindow* level = LevelWindow();
        ASSERT_NE(level, nullptr);
        if (gui::CBaseWindow* lock = level->GetChildWindow().get()) {
            if (lockShown) {
                ASSERT_NO_FATAL_FAILURE(PlayLockByItsHint(*lock));
            } else {
                ASSERT_NO_FATAL_FAILURE(PlayLockFast(*lock));
            }
            lockShown = true;
            return;
        }
        hobe::CSceneWidget* scene = SceneWidget();
        ASSERT_NE(scene, nullptr);
        ASSERT_NE(scene->GetScene(), nullptr);
        hobe::CLevel* quest = scene->GetScene()->GetParentLevel();
        const hobe::CLevelHints::Ptr hints(new hobe::CLevelHints(quest, BoxWidget()->GetObjectsBox(), scene));
        ASSERT_TRUE(hints->IsLoaded());
        const std::wstring id = hints->GetHintObject();
        if (id.empty()) {
            hobe::CSceneWidget* popup = Popup();
            ASSERT_NE(popup, nullptr) << "no hint with no pop-up open";
            Click(Centre(*popup->GetChildWidgets().front()));
            return;
        }
        const hobe::CBaseSceneObject* object = quest->FindObjectById(id, false, false);
        ASSERT_NE(object, nullptr) << platform::WideToUtf8(id);
        hobe::CLevelHints::ObjectsActions actions;
        hints->GetObjectActions(actions);
        for (const hobe::CLevelHints::ObjectPair& pair : actions[hobe::CLevelHints::ActionCanApply]) {
            if (pair.second != object) continue;
            const int cell = BoxCellOf(pair.first->GetId());
            ASSERT_GE(cell, 0) << platform::WideToUtf8(pair.first->GetId());
            Click(BoxCell(cell));
            break;
        }
        if (id != L"desk") {
            Click(ObjectPoint(*object));
            return;
        }
        // The desk is double-clicked at its right end (its middle lies under
        // the chest): the drawer it opens, whose Close comes under the
        // pointer, is left open by the second click.
        const misc::Vector<float> study = scene->GetAbsPos(true);
        const Point desk{int(study.X) + 280, int(study.Y) + 232};
        PostClick(desk);
        PostSecondClick(desk);
        Frames(3);
        ASSERT_NE(Popup(), nullptr) << "the double click closed the drawer it opened";
        EXPECT_FALSE(Popup()->IsDead());
        const gui::WidgetPtr close = Popup()->GetChildWidgets().front();
        const misc::Vector<float> at = close->GetAbsPos(true);
        EXPECT_TRUE(desk.first >= at.X && desk.first < at.X + close->GetSize().X && desk.second >= at.Y &&
                    desk.second < at.Y + close->GetSize().Y)
            << "the drawer's Close is no longer under the pointer: the double click proves nothing";
        doubleClickedDesk = true;
    }
    // Whether the group shows its state "open" with no fade running on it.
    bool OpenAtRest(const std::wstring& id) const
    {
        hobe::CSceneWidget* scene = SceneWidget();
        hobe::CLevel* quest = scene && scene->GetScene() ? scene->GetScene()->GetParentLevel() : nullptr;
        auto* group = quest ? dynamic_cast<hobe::CSceneGroup*>(quest->FindObjectById(id, false, false)) : nullptr;
        const hobe::CBaseSceneObject* open = group ? group->GetStateById(L"open") : nullptr;
        return open && group->IsCurrent(L"open") && open->GetAlphaOverride() < 0;
    }
    bool DonePanelShown() const
    {
        gui::CBaseWindow* level = LevelWindow();
        const gui::BaseWindowPtr panel = level ? level->GetChildWindow() : nullptr;
        return panel && panel->GetId() == L"level_done";
    }

    // How the level-done panel is left.
    enum class GoOn { Click, DoubleClick, Return };

    // The level's Hint button once, the object it names marked on the scene,
    // then the level move by move within the frame limit. Once solved, the
    // level is seen at rest, the groups opened last shown open and no fade
    // running, before the level-done panel comes; then its button.
    void PlayLevel(const std::wstring& id, const std::string& hintPicture, const std::string& donePicture,
                   const std::vector<std::wstring>& opened, GoOn goOn)
    {
        const std::wstring started = L"lua/10: quest.lua: level " + id + L" started";
        ASSERT_TRUE(RunUntil([&] { return fixture.Logged(started); }, 50, "level start"));
        ASSERT_NE(SceneWidget(), nullptr);
        // The scene fades in before the first move.
        Frames(25);
        const gui::WidgetPtr hint = LevelWindow()->GetWidget(L"hint", true);
        ASSERT_NE(hint, nullptr);
        Click(Centre(*hint));
        if (!hintPicture.empty()) {
            // The mark's ring of sparkles stands round the object.
            Frames(40);
            ExpectGolden(Screen(), hintPicture);
        }
        const int start = frames;
        const std::wstring complete = L"lua/10: quest.lua: level " + id + L" complete";
        while (!fixture.Logged(complete) && frames - start < kLevelFrameLimit) {
            ASSERT_NO_FATAL_FAILURE(PlayOneMove());
            if (onKeyTaken && Popup() && BoxCellOf(L"key") >= 0) {
                onKeyTaken();
                onKeyTaken = nullptr;
            }
        }
        if (!fixture.Logged(complete))
            FAIL() << platform::WideToUtf8(id) << " not done within " << kLevelFrameLimit << " frames; screen in "
                   << SaveScreen("level-" + platform::WideToUtf8(id));
        gui::CBaseWindow* level = LevelWindow();
        ASSERT_NE(level, nullptr);
        ASSERT_TRUE(RunUntil([&] { return DonePanelShown() || hobe::CEffectsList::Instance().GetCount() == 0; }, 100,
                             "the last move's effect"));
        EXPECT_FALSE(DonePanelShown()) << "the level-done panel came over the last move's effect";
        for (const std::wstring& group : opened)
            EXPECT_TRUE(OpenAtRest(group)) << platform::WideToUtf8(group) << " is not seen open";
        // The panel grows in over the level, taking no input until it stands.
        ASSERT_TRUE(RunUntil(
            [&] {
                const gui::BaseWindowPtr panel = level->GetChildWindow();
                return panel && panel->GetId() == L"level_done" && !panel->HasFlags(gui::CBaseWidget::FlagDisabled);
            },
            100, "level-done panel"));
        if (!donePicture.empty()) ExpectGolden(Screen(), donePicture);
        const Point button = Centre(*level->GetChildWindow()->GetWidget(L"done_go_on", true));
        switch (goOn) {
            case GoOn::Click: Click(button); break;
            case GoOn::Return: {
                PostKey(platform::VK_RETURN);
                Frames(3);
                EXPECT_TRUE(level->HasFlags(gui::CBaseWidget::FlagDead) || LevelWindow() != level)
                    << "Return on the level-done panel did not go on";
                break;
            }
            case GoOn::DoubleClick: {
                // The second click comes once the next level has started, over its
                // safe: the level, just shown, leaves it alone.
                PostClick(button);
                const int started = fixture.CountContaining(L"quest.lua: level L2 started");
                ASSERT_TRUE(RunUntil([&] { return fixture.CountContaining(L"quest.lua: level L2 started") > started; },
                                     20, "the next level"));
                const int leftAlone = fixture.Count(kLeftAlone);
                PostSecondClick(button);
                Frames(3);
                ASSERT_NE(LevelWindow(), nullptr);
                EXPECT_EQ(LevelWindow()->GetChildWindow(), nullptr) << "the second click opened the safe's lock";
                EXPECT_EQ(fixture.Count(kLeftAlone), leftAlone + 1);
                break;
            }
        }
    }

    // The level's Menu pressed with something done in it: the question over
    // the level, answered once it takes input, Yes by its button, No by Escape.
    void LeaveByMenuAnswering(bool yes)
    {
        PostClickOn(*LevelWindow(), L"menu");
        bool answered = false;
        app->onUpdate = [&] {
            gui::CBaseWindow* level = LevelWindow();
            const gui::BaseWindowPtr question = level ? level->GetChildWindow() : nullptr;
            if (answered || !question || question->GetId() != L"confirm_dialog" ||
                question->HasFlags(gui::CBaseWidget::FlagDisabled))
                return;
            answered = true;
            if (yes) PostClickOn(*question, L"confirm_yes");
            else PostKey(platform::VK_ESCAPE);
        };
        app->ArmWatchdog(500);
        Frames(3);
        app->ArmWatchdog(0);
        app->onUpdate = nullptr;
        ASSERT_NE(app->GetState(), core::AppStateShuttingDown) << "the question over the level never ended";
        EXPECT_TRUE(answered) << "Menu left the level without asking";
    }

    static constexpr int kLevelFrameLimit = 600;
    static constexpr const wchar_t* kLeftAlone = L"lua/10: quest.lua: a double click's second click is left alone";

    test::AppFixture fixture{""};
    // Set before the game exists, so every timer starts on it.
    platform::ManualClock clock{1000};
    std::unique_ptr<test::WatchedApp> app;
    boost::intrusive_ptr<tesk::CLoadWindow> loadWindow;
    bool stepping = true;
    int frames = 0;
    int luaErrors = 0, threadErrors = 0;
    bool lockShown = false;
    bool doubleClickedDesk = false;
    std::function<void()> onKeyTaken;
};

}  // namespace

TEST_F(Playthrough, TheDemoPlaysFromTheFirstSplashToTheRecordsAndCloses)
{
    ASSERT_NO_FATAL_FAILURE(Start());

    // The first splash, faded in.
    Frames(50);
    ASSERT_NE(loadWindow->GetBranch(), nullptr);
    EXPECT_FALSE(loadWindow->GetBranch()->IsDone());
    ExpectGolden(Screen(), "splash");

    // The frame of StartGame: the loading window with its bar full.
    ASSERT_NO_FATAL_FAILURE(Load());
    EXPECT_EQ(fixture.Count(L"lua/10: Run ran"), 1);
    {
        graphics::CRenderer& renderer = *app->GetRenderer();
        ASSERT_TRUE(renderer.BeginScene());
        loadWindow->Draw(renderer);
        ASSERT_TRUE(renderer.EndScene());
        ExpectGolden(Capture(), "loading");
    }
    loadWindow.reset();

    // The menu, its buttons grown in.
    ASSERT_NO_FATAL_FAILURE(ToMenu());
    ExpectGolden(Screen(), "menu");

    // Play without a player: the new player dialog, "Tester" typed, OK.
    bool typed = false, confirmed = false;
    RunDialog(L"play", [&] {
        const gui::BaseWindowPtr dialog = OpenDialog(L"new_player_dialog");
        if (!dialog) return;
        auto* ok = dynamic_cast<gui::CButtonWidget*>(dialog->GetWidget(L"ok", true).get());
        ASSERT_NE(ok, nullptr);
        if (!typed) {
            for (wchar_t c : std::wstring(L"Tester")) Post(platform::WM_CHAR, platform::WPARAM(c));
            typed = true;
        } else if (!confirmed && ok->GetButtonState() != gui::CButtonWidget::StateDisabled) {
            PostClickOn(*dialog, L"ok");
            confirmed = true;
        }
    });
    ASSERT_TRUE(confirmed);
    const tesk::CProfile* player = tesk::CProfileManager::Instance().GetCurrentProfile();
    ASSERT_NE(player, nullptr);
    EXPECT_EQ(player->GetName(), L"Tester");

    // Level 1: its Hint once, then the moves its hints name, the desk
    // double-clicked. With the key taken from the drawer and the pop-up
    // still open, the key goes onto the cursor for a picture, and Escape
    // puts it back into the box. The level-done panel's Next level is
    // double-clicked.
    onKeyTaken = [&] {
        const int key = BoxCellOf(L"key");
        ASSERT_GE(key, 0);
        Click(BoxCell(key));
        Frames(5);
        ExpectGolden(Screen(), "level1");
        ASSERT_NE(hobe::CCursor::Instance().GetCursorObject(), nullptr);
        PostKey(platform::VK_ESCAPE);
        Frames(3);
        EXPECT_EQ(hobe::CCursor::Instance().GetCursorObject(), nullptr);
        EXPECT_EQ(fixture.Count(L"lua/10: quest.lua: the key is put back"), 1);
        EXPECT_EQ(fixture.CountContaining(L"quest.lua: level L1 left"), 0)
            << "Escape with the key carried left the level";
        EXPECT_EQ(BoxCellOf(L"key"), key);
    };
    ASSERT_NO_FATAL_FAILURE(PlayLevel(L"L1", "hint", "level_done", {L"chest", L"door"}, GoOn::DoubleClick));
    EXPECT_EQ(onKeyTaken, nullptr) << "the key never was in the box with the drawer open";
    EXPECT_TRUE(doubleClickedDesk);
    EXPECT_TRUE(lockShown);
    EXPECT_EQ(fixture.Count(L"lua/10: quest.lua: opened the drawer"), 1);
    EXPECT_EQ(fixture.Count(L"lua/10: quest.lua: took the key"), 1);
    EXPECT_EQ(fixture.Count(L"lua/10: quest.lua: used the key on the door"), 1);

    // Level 2 follows. With a coin taken, its Menu button asks first: No
    // keeps the level, Yes leaves it for the menu, the first level kept;
    // Continue starts it again.
    ASSERT_TRUE(RunUntil([&] { return fixture.Count(L"lua/10: quest.lua: level L2 started") == 1; }, 50, "level 2"));
    Frames(25);
    ASSERT_NE(LevelWindow(), nullptr);
    {
        hobe::CLevel* quest = SceneWidget()->GetScene()->GetParentLevel();
        Click(ObjectPoint(*quest->FindObjectById(L"coin1", false, true)));
        ASSERT_EQ(fixture.Count(L"lua/10: quest.lua: took the coin1"), 1);
    }
    ASSERT_NO_FATAL_FAILURE(LeaveByMenuAnswering(false));
    ASSERT_NE(LevelWindow(), nullptr);
    EXPECT_FALSE(LevelWindow()->HasFlags(gui::CBaseWidget::FlagDead)) << "No left the level";
    EXPECT_EQ(BoxCellOf(L"coin1"), 0);
    ASSERT_NO_FATAL_FAILURE(LeaveByMenuAnswering(true));
    ASSERT_TRUE(RunUntil([&] { return Menu() && !Menu()->GetChildWindow(); }, 50, "menu after leaving"));
    EXPECT_EQ(fixture.Count(L"lua/10: menu_support.lua: asked \"Leave this level? What you did in it is lost.\": no"),
              1);
    EXPECT_EQ(fixture.Count(L"lua/10: quest.lua: level L2 left"), 1);
    EXPECT_EQ(player->GetStep(), L"L1");
    Frames(10);
    PostClickOn(*Menu(), L"continue");
    ASSERT_TRUE(RunUntil([&] { return fixture.Count(L"lua/10: quest.lua: level L2 started") == 2; }, 50, "continue"));

    // The coins are always taken (the first one taken again). Return on the
    // level-done panel goes on.
    ASSERT_NO_FATAL_FAILURE(PlayLevel(L"L2", "", "", {L"safe", L"gate"}, GoOn::Return));
    for (const wchar_t* id : {L"coin1", L"coin2", L"coin3", L"crank"})
        EXPECT_EQ(fixture.Count(std::wstring(L"lua/10: quest.lua: took the ") + id),
                  id == std::wstring(L"coin1") ? 2 : 1)
            << platform::WideToUtf8(id);
    EXPECT_EQ(fixture.Count(L"lua/10: quest.lua: used the crank on the gate"), 1);
    ASSERT_TRUE(RunUntil([&] { return Menu() && !Menu()->GetChildWindow(); }, 100, "menu after the game"));
    EXPECT_EQ(fixture.CountContaining(L"lua/10: profiles.lua: game record "), 1);

    // The records, the game's entry marked.
    bool shown = false;
    int shownFor = 0;
    RunDialog(L"records", [&] {
        const gui::BaseWindowPtr dialog = OpenDialog(L"records_dialog");
        if (!dialog || ++shownFor < 25 || shown) return;
        shown = true;
        ExpectGolden(Screen(), "records");
        PostClickOn(*dialog, L"close");
    });
    EXPECT_TRUE(shown);

    // The options: the sound volume moved, OK.
    const float volume = tesk::CGameOptions::Instance().GetSoundVolume();
    int optionsStep = 0;
    RunDialog(L"options", [&] {
        const gui::BaseWindowPtr dialog = OpenDialog(L"options_dialog");
        if (!dialog) return;
        if (optionsStep == 0) PostClickOn(*dialog, L"sound_volume", 0.25f);
        if (optionsStep == 5) PostClickOn(*dialog, L"options_ok");
        ++optionsStep;
    });
    EXPECT_EQ(fixture.Count(L"lua/10: options.lua: options accepted"), 1);
    EXPECT_NE(tesk::CGameOptions::Instance().GetSoundVolume(), volume);

    // The saves as played: the player, and the save file with both levels.
    const std::string saveFile = platform::WideToUtf8(player->GetSaveFileName());
    const std::string savesFolder = platform::WideToUtf8(tesk::CProfileManager::Instance().GetSavesFolder());

    // Closing saves the players and options, then the game ends.
    Post(platform::WM_CLOSE, 0);
    Frames(2);
    EXPECT_EQ(fixture.Count(L"lua/10: profiles.lua: players and options saved"), 1);
    auto* system = dynamic_cast<core::CStandaloneApplication*>(app->GetSystemIntegration());
    ASSERT_NE(system, nullptr);
    EXPECT_TRUE(system->IsQuitRequested());
    const std::string saves = test::ReadFileBytes(savesFolder + "/saves.xml");
    EXPECT_NE(saves.find("name=\"Tester\""), std::string::npos) << saves;
    EXPECT_NE(saves.find("step=\"L2\""), std::string::npos) << saves;
    const std::string save = test::ReadFileBytes(saveFile);
    EXPECT_NE(save.find("<level id=\"L1\""), std::string::npos) << save;
    EXPECT_NE(save.find("<level id=\"L2\""), std::string::npos) << save;
}

TEST_F(Playthrough, ContinueFromASavesFolderOfAPlayerPastTheFirstLevelStartsTheSecondLevel)
{
    // The saves folder is known once the game has started.
    ASSERT_NO_FATAL_FAILURE(StartToMenu());
    const std::string saves = platform::WideToUtf8(tesk::CProfileManager::Instance().GetSavesFolder());
    app.reset();
    std::ofstream(saves + "/saves.xml", std::ios::binary)
        << test::ReadFileBytes(VORN_SOURCE_DIR "/tests/game/data/past_level_1_saves.xml");

    ASSERT_NO_FATAL_FAILURE(StartToMenu());
    PostClickOn(*Menu(), L"continue");
    ASSERT_TRUE(RunUntil([&] { return fixture.Logged(L"lua/10: quest.lua: level L2 started"); }, 20, "continue"));
    EXPECT_EQ(fixture.CountContaining(L"quest.lua: level L1 started"), 0);
    ASSERT_NE(SceneWidget(), nullptr);
    EXPECT_EQ(SceneWidget()->GetSceneId(), L"vault");
}
