/*
 * Tests what starting the game does with the saves folder: it applies the current profile's saved
 * options, fits a saved window size to the desktop, sets folder and file rights, and removes files
 * left by unfinished writes. ProfilesGame builds a game whose constants hold the default options
 * and gives the path of its saves folder. Each test writes save files through it before calling
 * Init on its app, then checks the renderer, the audio group volumes, file modes and log lines.
 * Its destructor destroys the app and then resets the options singleton, so the next game starts
 * from fresh option values.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <cstdlib>
#include <string>

#include "core/FileWatcher.h"
#include "core/StringConversion.h"
#include "game/App.h"
#include "game/GameOptions.h"
#include "game/ProfileManager.h"
#include "game/RecordTable.h"
#include "graphics/Renderer.h"
#include "platform/system/Path.h"
#include "platform/system/Process.h"
#include "platform/system/Text.h"
#include "platform/window/Window.h"
#include "script/Lua.h"
#include "sound/AudioManager.h"
#include "tests/core/app/AppTestSupport.h"

using namespace vorn;

namespace {

// Put before every XML file these tests write, so each is a complete document.
const char kDeclaration[] = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";

// The game in a folder of its own, with defaults in its constants; its saves
// folder is where the data folder puts it.
struct ProfilesGame {
    // The company and product given here must match the two folder names added at the end of the
    // saves path below.
    ProfilesGame() : fixture(test::GameXml("company=\"Co\" product=\"ProfilesStart\""))
    {
        // Stays off for the life of the game; the destructor turns it back on.
        misc::SetFileWatchingDisabled(true);
        fixture.Game().Write("scripts/main.lua", "function Init() end");
        // These defaults are what the tests expect for a profile without an entry: sound 70, music
        // 60. The empty def_player_name is why the records table's placeholders end up named
        // "Player".
        fixture.Game().Write("properties/constants.xml",
                             std::string(kDeclaration) +
                                 "<Constants>\n<default_options>\n"
                                 "<option id=\"full_screen\" value=\"false\" />\n"
                                 "<option id=\"sound_volume\" value=\"70\" />\n"
                                 "<option id=\"music_volume\" value=\"60\" />\n"
                                 "<option id=\"voice_volume\" value=\"50\" />\n"
                                 "</default_options>\n<records_window def_player_name=\"\" />\n</Constants>\n");
        saves = std::string(std::getenv("XDG_DATA_HOME")) + "/Co/ProfilesStart/saves";
    }
    ~ProfilesGame()
    {
        // The app goes first, so nothing it owns still uses the options singleton when that is
        // replaced.
        app.reset();
        // The singletons outlive the game: the next one starts from their start values.
        tesk::CGameOptions::Instance() = tesk::CGameOptions();
        misc::SetFileWatchingDisabled(false);
    }
    void WriteSave(const std::string& name, const std::string& text) const
    {
        // Game().Write takes paths relative to the game folder, so "../" steps out of it into the
        // data folder.
        fixture.Game().Write("../" + Relative(name), text);
    }
    // Worked example: with saves "/tmp/t/data/Co/ProfilesStart/saves", find("/Co/") lands just
    // after "data", rfind from one before that finds the slash before "data", and the result is
    // "data/Co/ProfilesStart/saves/<name>".
    std::string Relative(const std::string& name) const
    {
        // The data folder is a sibling of the game folder under the system's temporary folder.
        return saves.substr(saves.rfind('/', saves.find("/Co/") - 1) + 1) + "/" + name;
    }
    // Valid only after Init, once the app's audio manager has been created.
    float Volume(const wchar_t* group) { return app->GetAudioManager()->GetGroupVolume(group); }

    test::AppFixture fixture;
    std::string saves;
    std::unique_ptr<tesk::CApp> app = std::make_unique<tesk::CApp>();
};

// Keeps only the nine permission bits; a failed stat gives 0, so a missing entry fails any
// comparison with an expected mode.
unsigned Mode(const std::string& path)
{
    struct stat info {};
    return stat(path.c_str(), &info) == 0 ? info.st_mode & 0777 : 0;
}

}  // namespace

// Options are split into Common_Options and per-profile blocks keyed by guid. The current
// profile's name, Ann, gives guid g1, and that picks the volumes 20, 30.5 and 40.
TEST(ProfilesStart, TheCurrentProfilesOptionsAreAppliedAtStartUp)
{
    ProfilesGame game;
    game.WriteSave("options.xml", std::string(kDeclaration) +
                                      "<Options >\n<Common_Options >\n<option id=\"full_screen\" value=\"false\" />\n"
                                      "</Common_Options>\n<Profiles_Options >\n<profile_options guid=\"g1\" >\n"
                                      "<option id=\"sound_volume\" value=\"20\" />\n"
                                      "<option id=\"music_volume\" value=\"30.500\" />\n"
                                      "<option id=\"voice_volume\" value=\"40\" />\n"
                                      "</profile_options>\n</Profiles_Options>\n</Options>\n");
    game.WriteSave("saves.xml", std::string(kDeclaration) +
                                    "<Profiles current_profile_name=\"Ann\" >\n"
                                    "<profile name=\"Bob\" guid=\"g0\" />\n<profile name=\"Ann\" guid=\"g1\" />\n"
                                    "</Profiles>\n");
    // The folder already exists from the writes above; setting 0750 before Init lets the test
    // check that start-up leaves these rights alone.
    chmod(game.saves.c_str(), 0750);
    ASSERT_TRUE(game.app->Init());

    ASSERT_NE(tesk::CProfileManager::Instance().GetCurrentProfile(), nullptr);
    EXPECT_EQ(tesk::CProfileManager::Instance().GetCurrentProfile()->GetGUID(), L"g1");
    EXPECT_EQ(game.Volume(L"sound"), 20);
    EXPECT_EQ(game.Volume(L"music"), 30.5f);
    EXPECT_EQ(game.Volume(L"voice"), 40);
    const graphics::CRenderer& renderer = *game.app->GetRenderer();
    EXPECT_FALSE(renderer.IsFullscreen());
    // No width or height is saved, so this is the size the game starts with.
    EXPECT_EQ(renderer.GetWidth(), 1024u);
    EXPECT_EQ(renderer.GetHeight(), 768u);
    // An existing saves folder keeps its rights.
    EXPECT_EQ(Mode(game.saves), 0750u);

    // Another profile's options reach the audio at once when it is chosen;
    // one without an entry gets the defaults.
    tesk::CProfileManager::Instance().SetCurrentProfile(L"Bob");
    // Bob's guid g0 has no profile_options block, so the constants' defaults apply.
    EXPECT_EQ(game.Volume(L"sound"), 70);
    EXPECT_EQ(game.Volume(L"music"), 60);
    tesk::CGameOptions& options = tesk::CGameOptions::Instance();
    // 150 is above the range and is expected to come back as 100 once applied.
    options.SetMusicVolume(150);
    options.ApplyMusicChanges();
    EXPECT_EQ(game.Volume(L"music"), 100);

    // The full-screen option follows what the renderer really did.
    options.SetFullScreenMode(true);
    options.ApplyOptionsChanges();
    // Only equality is checked, because whether full screen succeeds depends on the test's window.
    EXPECT_EQ(options.GetFullScreenMode(), game.app->GetRenderer()->IsFullscreen());
    options.SetFullScreenMode(false);
    tesk::ScreenModeInfo huge = options.GetScreenMode();
    // Only the width is broken; the height stays 768, which is why the log line reads "-5x768".
    huge.width = -5;
    options.SetScreenMode(huge);
    options.ApplyOptionsChanges();
    // No window has that size: the largest that fits the tests' desktop takes its place.
    EXPECT_EQ(game.app->GetRenderer()->GetWidth(), 1280u);
    EXPECT_EQ(options.GetScreenMode().width, 1280);
    // The refusal is logged exactly once per apply.
    EXPECT_EQ(game.fixture.CountContaining(L"Screen mode -5x768 refused"), 1);

    // The placeholders of the records table take the default name.
    tesk::CRecordTable records;
    records.Clear();
    EXPECT_EQ(records.GetRecordList()[0].name, L"Player");
}

// A window size saved on a larger desktop is checked at start as the options
// dialog checks its sizes; the largest that fits takes its place.
TEST(ProfilesStart, ASavedWindowLargerThanTheDesktopGivesWayToTheLargestThatFits)
{
    // One case per row: the desktop's work area, the size saved in options.xml, and the size
    // expected after start. For example, on 1280x1024 a saved 1600x1200 becomes 1024x768.
    struct Case {
        platform::LONG desktopWidth, desktopHeight;
        int savedWidth, savedHeight;
        unsigned width, height;
    } const cases[] = {
        {1280, 1024, 1600, 1200, 1024, 768},
        {1024, 768, 1024, 768, 800, 600},  // the frame does not fit either
        {1920, 1080, 1600, 1200, 1280, 960},
    };
    for (const Case& c : cases) {
        const std::string saved = std::to_string(c.savedWidth) + "x" + std::to_string(c.savedHeight);
        // A fresh game in each case, so its destructor resets the options singleton before the
        // next case.
        ProfilesGame game;
        // The hook captures c by reference, which is valid only during this iteration; it is
        // cleared after the loop.
        platform::SetWorkAreaHook([&c](platform::RECT& work) {
            work = platform::RECT{0, 0, c.desktopWidth, c.desktopHeight};
            return true;
        });
        game.WriteSave("options.xml", std::string(kDeclaration) +
                                          "<Options >\n<Common_Options >\n"
                                          "<option id=\"full_screen\" value=\"false\" />\n"
                                          "<option id=\"width\" value=\"" +
                                          std::to_string(c.savedWidth) +
                                          "\" />\n"
                                          "<option id=\"height\" value=\"" +
                                          std::to_string(c.savedHeight) +
                                          "\" />\n"
                                          "</Common_Options>\n</Options>\n");
        ASSERT_TRUE(game.app->Init()) << saved;
        const graphics::CRenderer& renderer = *game.app->GetRenderer();
        EXPECT_FALSE(renderer.IsFullscreen()) << saved;
        EXPECT_EQ(renderer.GetWidth(), c.width) << saved;
        EXPECT_EQ(renderer.GetHeight(), c.height) << saved;
        const tesk::ScreenModeInfo mode = tesk::CGameOptions::Instance().GetScreenMode();
        EXPECT_EQ(mode.width, int(c.width)) << saved;
        EXPECT_EQ(mode.height, int(c.height)) << saved;
        // The expected line names the saved size, the reason and the size used, e.g. "Screen mode
        // 1600x1200 refused: ... 1024x768, the largest that fits, is used".
        const std::wstring line = L"Screen mode " + platform::Utf8ToWide(saved) +
                                  L" refused: a window of that size does not fit the desktop; " +
                                  std::to_wstring(c.width) + L"x" + std::to_wstring(c.height) +
                                  L", the largest that fits, is used";
        EXPECT_EQ(game.fixture.CountContaining(line), 1) << saved;
        // No screen-mode change is logged, so the fitted size was taken at start and not applied
        // afterwards.
        EXPECT_EQ(game.fixture.CountContaining(L"ChangeScreenMode"), 0) << saved;
    }
    platform::SetWorkAreaHook(nullptr);
}

// On a desktop too small for any window the game starts full screen rather
// than with no screen at all.
TEST(ProfilesStart, ADesktopTooSmallForAnyWindowStartsTheGameFullScreen)
{
    ProfilesGame game;
    // 640x480 is smaller than every window size, so the fallback to full screen is taken.
    platform::SetWorkAreaHook([](platform::RECT& work) {
        work = platform::RECT{0, 0, 640, 480};
        return true;
    });
    game.WriteSave("options.xml", std::string(kDeclaration) +
                                      "<Options >\n<Common_Options >\n"
                                      "<option id=\"full_screen\" value=\"false\" />\n"
                                      "<option id=\"width\" value=\"1024\" />\n"
                                      "<option id=\"height\" value=\"768\" />\n"
                                      "</Common_Options>\n</Options>\n");
    ASSERT_TRUE(game.app->Init());
    // Cleared right after Init, because only start-up reads the work area.
    platform::SetWorkAreaHook(nullptr);
    const graphics::CRenderer& renderer = *game.app->GetRenderer();
    EXPECT_TRUE(renderer.IsFullscreen());
    EXPECT_GT(renderer.GetWidth(), 0u);
    EXPECT_TRUE(tesk::CGameOptions::Instance().GetFullScreenMode());
    EXPECT_EQ(game.fixture.CountContaining(L"Screen mode 1024x768 refused: no window of that size, nor of any "
                                           L"other, fits the desktop; full screen is used"),
              1);
}

// With no save files written, Init itself creates the saves folder, and the test checks that it
// gets mode 0700.
TEST(ProfilesStart, ANewSavesFolderIsTheUsersOnlyAndSoAreItsFiles)
{
    ProfilesGame game;
    ASSERT_TRUE(game.app->Init());
    EXPECT_EQ(Mode(game.saves), 0700u);
    // A new folder holds no profiles.
    EXPECT_EQ(tesk::CProfileManager::Instance().EnumProfiles(), 0u);
    tesk::CProfileManager::Instance().CreateProfile(L"New", true);
    // The created profile has no saved options, so it gets the default sound volume.
    EXPECT_EQ(game.Volume(L"sound"), 70);
    tesk::CProfileManager::Instance().Save();
    tesk::CGameOptions::Instance().Save();
    tesk::CRecordTable::Instance().Save();
    // Each of the three files written by a Save call must end up readable and writable by the user
    // only.
    for (const char* name : {"saves.xml", "options.xml", "records.xml"})
        EXPECT_EQ(Mode(game.saves + "/" + name), 0600u) << name;
}

TEST(ProfilesStart, StartUpRemovesWhatAWriteCutShortLeftInTheSavesFolder)
{
    ProfilesGame game;
    // A complete saves.xml that is not backdated, so it must survive start-up.
    game.WriteSave("saves.xml", std::string(kDeclaration) + "<Profiles current_profile_name=\"\" />\n");
    game.WriteSave("saves.xml.vorn-tmp.Ab12Cd",
                   std::string(kDeclaration) + "<Profiles current_profile_name=\"\" >\n<pro");
    // Temporary files match on the ".vorn-tmp." part of the name, whatever the base name is, so a
    // download's leftover goes too.
    game.WriteSave("dl-0.bin.vorn-tmp.x1Y2z3", "a script's download cut short");
    // A copy with another suffix is kept even though it is old.
    game.WriteSave("saves.xml.backup", "the player's copy of the saves");
    // All from an earlier run of the game.
    const timespec old[2] = {{0, UTIME_OMIT}, {platform::ProcessStartTimeNs() / 1000000000 - 60, 0}};
    for (const char* name : {"/saves.xml.vorn-tmp.Ab12Cd", "/dl-0.bin.vorn-tmp.x1Y2z3", "/saves.xml.backup"})
        ASSERT_EQ(utimensat(AT_FDCWD, (game.saves + name).c_str(), old, 0), 0);
    ASSERT_TRUE(game.app->Init());
    EXPECT_FALSE(platform::EntryExists(game.saves + "/saves.xml.vorn-tmp.Ab12Cd"));
    EXPECT_FALSE(platform::EntryExists(game.saves + "/dl-0.bin.vorn-tmp.x1Y2z3"));
    EXPECT_TRUE(platform::EntryExists(game.saves + "/saves.xml.backup"));
    EXPECT_TRUE(platform::EntryExists(game.saves + "/saves.xml"));
    // The full line, with its misc/10 prefix and the saves path, is matched exactly and must
    // appear once.
    EXPECT_EQ(game.fixture.Count(L"misc/10: Removed \"" + misc::FromUtf8(game.saves) +
                                 L"/saves.xml.vorn-tmp.Ab12Cd\", left by a write that was cut short"),
              1);
    EXPECT_EQ(game.fixture.CountContaining(L"/dl-0.bin.vorn-tmp.x1Y2z3\", left by a write that was cut short"), 1);
}
