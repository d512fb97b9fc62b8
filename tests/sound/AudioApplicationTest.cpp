/*
 * Tests CAudioManager as owned by an application. Sounds are loaded from XML through the resource
 * manager, and malformed or non-finite numbers are both checked from XML and from scripts. The
 * file also covers an absent library, loading on a second thread while the main thread plays,
 * periodic statistics files, Lua access through the registered framework, and real output through
 * the SDL disk driver. SoundApp points the cache at a temporary folder, switches the working
 * folder to its game folder, and builds both managers; it restores the folder when it is
 * destroyed. Most tests keep a raw pointer to the recording library and inspect its calls with
 * RecordsOf.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "core/Settings.h"
#include "core/app/Application.h"
#include "core/app/FrameworkLuaRegistration.h"
#include "graphics/ResourceManager.h"
#include "platform/audio/AbsentAudio.h"
#include "platform/audio/RecordingAudio.h"
#include "platform/system/Clock.h"
#include "platform/system/Folders.h"
#include "platform/system/Path.h"
#include "platform/system/Text.h"
#include "script/Lua.h"
#include "sound/AudioManager.h"
#include "tests/platform/audio/TestSounds.h"
#include "tests/sound/AudioFixture.h"
#include "tests/support/TempFolder.h"

using platform::audio::RecordingAudio;
using vorn::sound::CAudioManager;
using vorn::test::TempFolder;

namespace {

// The application with an audio manager over the given library and a
// resource manager, in a game folder of its own.
class SoundApp : public vorn::core::CApplication {
public:
    // The old working folder is saved before switching, and XDG_CACHE_HOME is set before the
    // managers are created; both TempFolders already exist here because members are constructed
    // before the body runs.
    explicit SoundApp(std::unique_ptr<platform::audio::AudioLibrary> library)
    {
        m_OldCwd = platform::CurrentFolder();
        setenv("XDG_CACHE_HOME", m_Cache.Path().c_str(), 1);
        platform::SetCurrentFolder(m_Game.Path());
        // The audio manager gets its timer from the application's time manager, the same one the
        // loader test updates with GetTimeManager().Update().
        m_AudioManager = new CAudioManager(m_TimeManager.AttachTimer(L"AudioManager", nullptr), std::move(library));
        m_ResourceManager = new vorn::core::CResourceManager;
    }
    // Only the working folder is restored here; the TempFolder members are destroyed after this
    // body.
    ~SoundApp() override { platform::SetCurrentFolder(m_OldCwd); }

    CAudioManager& Audio() { return *GetAudioManager(); }
    const TempFolder& Game() const { return m_Game; }
    // Each call rewrites properties/sounds.xml with an XML declaration in front. Every parsed tree
    // is kept in m_Trees for the app's lifetime, and the tree's first child is returned.
    vorn::core::SettingsGroupPtr Load(const std::string& xml)
    {
        m_Game.Write("properties/sounds.xml", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n" + xml);
        auto settings = std::make_shared<vorn::core::CSettings>();
        settings->LoadXml(platform::Utf8ToWide(m_Game.File("properties/sounds.xml")));
        m_Trees.push_back(settings);
        return settings->GetFirstChild();
    }

private:
    TempFolder m_Cache, m_Game;
    std::string m_OldCwd;
    std::vector<std::shared_ptr<vorn::core::CSettings>> m_Trees;
};

// Polls up to 2000 times, 10 ms apart, for about 20 s in all. It returns true as soon as the
// condition holds, and after the last sleep it returns the result of one final check.
template <typename Condition>
bool Eventually(Condition condition)
{
    for (int i = 0; i < 2000; ++i) {
        if (condition()) return true;
        platform::SleepMs(10);
    }
    return condition();
}

}  // namespace

TEST(AudioLoading, SoundElementsRegisterTypesAndAbsentAttributesCountAsZero)
{
    vorn::test::LogRecorder log;
    // The raw pointer stays usable only while app, which owns the library, is alive.
    auto* fake = new RecordingAudio;
    SoundApp app{std::unique_ptr<RecordingAudio>(fake)};
    app.Game().Write("a.wav", "RIFF");
    const auto root = app.Load(
        "<Sounds>"
        "<sound id=\"plain\" file=\"a.wav\"/>"
        "<sound id=\"quiet\" file=\"a.wav\" max_concurrent_sound_play=\"-1\"/>"
        "<sound id=\"full\" file=\"a.wav\" group_template=\"music\" max_concurrent_sound_play=\"-1\" volume=\"80\""
        " balance=\"0.5\" priority=\"2\" repeat=\"3\" speed=\"2\" concurrent_sound_play_delay=\"0\"/>"
        "<sound_group flags=\"x load_on_demand\"><sound id=\"lazy\" file=\"a.wav\" max_concurrent_sound_play=\"-1\"/>"
        "</sound_group>"
        "<sound id=\"bad\" file=\"a.wav\" max_concurrent_sound_play=\"many\"/>"
        "<sound id=\"missing\" file=\"nothing.wav\" max_concurrent_sound_play=\"-1\"/>"
        "<sound id=\"full\" file=\"a.wav\"/>"
        "<sound file=\"a.wav\"/>"
        "</Sounds>");
    EXPECT_NO_THROW(app.GetResourceManager()->LoadResources(root));
    // Seven of the eight elements have an id. The count of 7 therefore includes "bad", "missing"
    // and the second "full", even though none of them registers a new sound.
    EXPECT_EQ(app.GetResourceManager()->GetLoadedCount(), 7u);  // the element without an id is not counted

    CAudioManager& audio = app.Audio();
    EXPECT_TRUE(audio.IsSound(L"plain"));
    // "plain" has no max_concurrent_sound_play, which counts as zero, so playing it returns 0.
    EXPECT_EQ(audio.Play(L"plain", -2, -2, -2, -2, -2), 0u);

    // With only max_concurrent_sound_play set, the missing volume and speed reach the library as
    // 0, and the repeat count is 0.
    const unsigned quiet = audio.Play(L"quiet", -2, -2, -2, -2, -2);
    ASSERT_NE(quiet, 0u);
    const auto attributes = fake->RecordsOf(RecordingAudio::Call::SetAttributes).back();
    EXPECT_EQ(attributes.volume, 0);
    EXPECT_EQ(attributes.frequency, 0);
    EXPECT_EQ(audio.GetRepeatCount(quiet), 0);

    const unsigned full = audio.Play(L"full", -2, -2, -2, -2, -2);
    EXPECT_EQ(audio.GetVolume(full), 80);
    EXPECT_EQ(audio.GetBalance(full), 0.5f);
    EXPECT_EQ(audio.GetPriority(full), 2);
    EXPECT_EQ(audio.GetRepeatCount(full), 3);
    EXPECT_EQ(audio.GetSpeed(full), 2);
    // Naming "music" as a group template leaves that group's volume at 100.
    EXPECT_EQ(audio.GetGroupVolume(L"music"), 100);

    // "lazy" sits in a load_on_demand group; the unknown "x" flag beside it does not stop it from
    // registering, and its length reads -1.
    EXPECT_EQ(audio.GetLength(L"lazy"), -1);
    EXPECT_FALSE(audio.IsSound(L"bad"));
    EXPECT_EQ(
        log.Count(L"core/30: Sound \"bad\" skipped: sound \"bad\": \"max_concurrent_sound_play\" = \"many\" is not a number"),
        1);
    // A missing file and a duplicate id each produce one "Cannot load" line.
    EXPECT_EQ(log.Count(L"core/30: Cannot load sound 'missing'"), 1);
    EXPECT_EQ(log.Count(L"core/30: Cannot load sound 'full'"), 1);
}

TEST(AudioLoading, NumbersNoSoundCanTakeAreLoggedOnceEachAndTheSoundsPlay)
{
    vorn::test::LogRecorder log;
    auto* fake = new RecordingAudio;
    SoundApp app{std::unique_ptr<RecordingAudio>(fake)};
    app.Game().Write("a.wav", "RIFF");
    const auto root = app.Load(
        "<Sounds>"
        "<sound id=\"nan\" file=\"a.wav\" max_concurrent_sound_play=\"-1\" volume=\"nan\" balance=\"nan\""
        " speed=\"nan\" concurrent_sound_play_delay=\"nan\"/>"
        "<sound id=\"inf\" file=\"a.wav\" max_concurrent_sound_play=\"-1\" volume=\"inf\" balance=\"-inf\""
        " speed=\"1e20\"/>"
        "</Sounds>");
    app.GetResourceManager()->LoadResources(root);
    // Exactly six lines are expected. Speed 1e20 is finite, so it logs nothing here, yet it reads
    // back as 10 below.
    for (const char* line : {"SetVolume of sound \"nan\": the volume is not a number; ignored",
                             "SetBalance of sound \"nan\": the balance is not a number; ignored",
                             "SetSpeed of sound \"nan\": the speed is not a number; ignored",
                             "SetPlayDelay of sound \"nan\": the delay is not a number; ignored",
                             "SetVolume of sound \"inf\": the volume is infinite; clamped",
                             "SetBalance of sound \"inf\": the balance is infinite; clamped"})
        EXPECT_EQ(log.Count(L"core/20: " + platform::Utf8ToWide(line)), 1) << line;

    CAudioManager& audio = app.Audio();
    // The ignored NaN values leave volume at 100 and balance at 0.
    const unsigned plain = audio.Play(L"nan", -2, -2, -2, -2, -2);
    ASSERT_NE(plain, 0u);
    EXPECT_EQ(audio.GetVolume(plain), 100);
    EXPECT_EQ(audio.GetBalance(plain), 0);
    // The infinite values are clamped to volume 100 and balance -1. The library receives the
    // balance scaled by 100, so -1 arrives as pan -100.
    const unsigned loud = audio.Play(L"inf", -2, -2, -2, -2, -2);
    ASSERT_NE(loud, 0u);
    EXPECT_EQ(audio.GetVolume(loud), 100);
    EXPECT_EQ(audio.GetBalance(loud), -1);
    EXPECT_EQ(audio.GetSpeed(loud), 10);
    const auto attributes = fake->RecordsOf(RecordingAudio::Call::SetAttributes).back();
    EXPECT_EQ(attributes.volume, 100);
    EXPECT_EQ(attributes.pan, -100);

    // The same numbers from a script.
    std::vector<std::string> errors;
    // Collects Lua errors while the state lives; the sink is cleared again after the state is
    // destroyed.
    vorn::lua::CLua::SetErrorSink([&](const std::string& text) { errors.push_back(text); });
    {
        vorn::lua::CLua lua(L"", false);
        vorn::lua::RegisterFrameworkForLua(lua);
        // In Lua, 0/0 is NaN. The second Play argument is the balance, as the expected log line
        // shows.
        EXPECT_TRUE(
            lua.Run("local audio = vorn.core.g_Application.GetAudioManager()"
                    " audio.SetGlobalVolume(0/0)"
                    " audio.SetVolume(" +
                    std::to_string(loud) +
                    ", 0/0, 0, 0)"
                    " id = audio.Play('inf', 0/0, -2, -2, -2, -2)"));
    }
    vorn::lua::CLua::SetErrorSink(nullptr);
    // gtest evaluates the streamed message only when the expectation fails, so front() is reached
    // only when errors holds at least one entry.
    EXPECT_TRUE(errors.empty()) << errors.front();
    EXPECT_EQ(log.Count(L"core/20: SetGlobalVolume of sound \"*\": the volume is not a number; ignored"), 1);
    // Log lines name the global volume as sound "*" and a playing sound by its id as "#<id>".
    EXPECT_EQ(log.Count(L"core/20: SetVolume of sound \"#" + std::to_wstring(loud) +
                        L"\": the volume is not a number; ignored"),
              1);
    EXPECT_EQ(log.Count(L"core/20: Play of sound \"inf\": the balance is not a number; ignored"), 1);
    // Neither NaN call changes a stored volume; both remain 100.
    EXPECT_EQ(audio.GetGlobalVolume(), 100);
    EXPECT_EQ(audio.GetVolume(loud), 100);
}

// Runs 21 cases, each of the seven keys with each of three values: a non-number, a number outside
// the range of double, and digits followed by trailing text. Every case gets a fresh app and log
// recorder.
TEST(AudioLoading, ASoundSkippedForAMalformedNumberIsNotRegisteredAndLoadingGoesOn)
{
    const char* const keys[] = {"max_concurrent_sound_play", "balance", "volume", "priority", "repeat",
                                "concurrent_sound_play_delay", "speed"};
    for (const char* key : keys) {
        for (const char* value : {"x", "1e400", "12abc"}) {
            SCOPED_TRACE(std::string(key) + "=" + value);
            vorn::test::LogRecorder log;
            SoundApp app{std::make_unique<RecordingAudio>()};
            app.Game().Write("a.wav", "RIFF");
            const std::string bad = std::string(key) + "=\"" + value + "\"";
            // Keys other than max_concurrent_sound_play also get -1 for it, so the bad attribute
            // is the only thing wrong with the element.
            const std::string element = std::strcmp(key, "max_concurrent_sound_play") == 0
                                            ? bad
                                            : "max_concurrent_sound_play=\"-1\" " + bad;
            app.GetResourceManager()->LoadResources(
                app.Load("<Sounds><sound id=\"bad\" file=\"a.wav\" " + element +
                         "/><sound id=\"next\" file=\"a.wav\" max_concurrent_sound_play=\"-1\"/></Sounds>"));
            // The line names the attribute and its text, then what is wrong with it.
            EXPECT_EQ(log.CountStartingWith(L"core/30: Sound \"bad\" skipped: sound \"bad\": \"" +
                                            platform::Utf8ToWide(key) + L"\" = \"" + platform::Utf8ToWide(value) +
                                            L"\" is "),
                      1);
            EXPECT_FALSE(app.Audio().IsSound(L"bad"));
            EXPECT_EQ(app.Audio().Play(L"bad", -2, -2, -2, -2, -2), 0u);
            EXPECT_NE(app.Audio().Play(L"next", -2, -2, -2, -2, -2), 0u);
            // The skipped element still counts toward the loaded total of 2.
            EXPECT_EQ(app.GetResourceManager()->GetLoadedCount(), 2u);
        }
    }
}

// Against the absent library, every sound element logs one "Cannot load" line, loading does not
// stop, and Play returns 0.
TEST(AudioLoading, WithTheAbsentLibraryEverySoundElementLogsAndTheGameRunsSilent)
{
    vorn::test::LogRecorder log;
    SoundApp app{std::make_unique<platform::audio::AbsentAudio>()};
    app.Game().Write("a.wav", "RIFF");
    app.GetResourceManager()->LoadResources(
        app.Load("<Sounds><sound id=\"a\" file=\"a.wav\" max_concurrent_sound_play=\"-1\"/>"
                 "<sound id=\"b\" file=\"a.wav\" max_concurrent_sound_play=\"1\"/></Sounds>"));
    EXPECT_EQ(log.Count(L"core/30: Cannot load sound 'a'"), 1);
    EXPECT_EQ(log.Count(L"core/30: Cannot load sound 'b'"), 1);
    EXPECT_EQ(app.Audio().Play(L"a", -2, -2, -2, -2, -2), 0u);
}

TEST(AudioLoading, LoaderThreadAddsTypesWhileTheMainThreadPlaysAndUpdates)
{
    auto* fake = new RecordingAudio;
    SoundApp app{std::unique_ptr<RecordingAudio>(fake)};
    app.Game().Write("a.wav", "RIFF");
    std::string xml = "<Sounds>";
    // The limits cycle through -1, 0 and 1 as i % 3 - 1, so s0, s3 and so on get -1.
    for (int i = 0; i < 60; ++i)
        xml += "<sound id=\"s" + std::to_string(i) + "\" file=\"a.wav\" max_concurrent_sound_play=\"" +
               std::to_string(i % 3 - 1) + "\" volume=\"50\"/>";
    xml += "</Sounds>";
    const auto root = app.Load(xml);
    // "main" is registered before the loader starts, so the main thread always has one sound that
    // exists.
    ASSERT_TRUE(app.Audio().AddSound(L"main", L"", platform::Utf8ToWide(app.Game().File("a.wav")), -1, false));

    std::atomic<bool> done{false};
    std::thread loader([&] {
        app.GetResourceManager()->LoadResources(root);
        done = true;
    });
    CAudioManager& audio = app.Audio();
    int plays = 0;
    // The loop runs until the loader has finished and at least 10 rounds have passed. Some "s"
    // names may not exist yet when they are played, and each round updates time and audio, then
    // stops the main sound.
    while (!done || plays < 10) {
        const unsigned id = audio.Play(L"main", -2, -2, -2, -2, -2);
        audio.Play(L"s" + std::to_wstring(plays % 60), -2, -2, -2, -2, -2);
        app.GetTimeManager().Update();
        audio.Update();
        audio.Stop(id, 0);
        ++plays;
    }
    loader.join();
    // After the join, all 60 sounds are registered; s0's limit of -1 lets it play.
    for (int i = 0; i < 60; ++i) EXPECT_TRUE(audio.IsSound(L"s" + std::to_wstring(i))) << i;
    EXPECT_NE(audio.Play(L"s0", -2, -2, -2, -2, -2), 0u);
}

TEST(AudioStatistics, EveryFiveSecondsAFileCountsTheSoundsOfEachTypeThatHasAny)
{
    // The manual clock starts at 1000, with statistics enabled by the heavy debug level.
    platform::ManualClock clock(1000);
    auto* fake = new RecordingAudio;
    SoundApp app{std::unique_ptr<RecordingAudio>(fake)};
    app.SetDebugLevel(vorn::core::DebugHeavy);
    const std::wstring file = platform::Utf8ToWide(app.Game().Write("a.wav", "RIFF"));
    CAudioManager& audio = app.Audio();
    ASSERT_TRUE(audio.AddSound(L"click", L"", file, -1, false));
    ASSERT_TRUE(audio.AddSound(L"idle", L"", file, -1, false));
    audio.Play(L"click", -2, -2, -2, -2, -2);
    audio.Play(L"click", -2, -2, -2, -2, -2);
    audio.Update();
    // At 6000 exactly five seconds have passed and no file exists yet. At 6001 file A appears, and
    // at 11002 file B follows.
    clock.Advance(5000);
    audio.Update();
    EXPECT_FALSE(platform::PathExists(app.Game().File("sound_stat_A")));
    clock.Advance(1);
    audio.Update();
    // Each name is right-aligned in 20 columns and followed by its count, here 15 spaces, "click"
    // and 2. "idle" was never played, so it has no line.
    EXPECT_EQ(vorn::test::ReadFileBytes(app.Game().File("sound_stat_A")), "               click 2\n");
    clock.Advance(5001);
    audio.Update();
    // File B still reports 2 with no further plays since file A.
    EXPECT_EQ(vorn::test::ReadFileBytes(app.Game().File("sound_stat_B")), "               click 2\n");
}

TEST(AudioScripts, ScriptPlaysReadsBackAndStopsASoundThroughTheApplication)
{
    auto* fake = new RecordingAudio;
    SoundApp app{std::unique_ptr<RecordingAudio>(fake)};
    const std::wstring file = platform::Utf8ToWide(app.Game().Write("a.wav", "RIFF"));
    ASSERT_TRUE(app.Audio().AddSound(L"tone", L"music", file, -1, false));
    std::vector<std::string> errors;
    vorn::lua::CLua::SetErrorSink([&](const std::string& text) { errors.push_back(text); });
    {
        vorn::lua::CLua lua(L"", false);
        vorn::lua::RegisterFrameworkForLua(lua);
        // Play sets volume 40 as its third argument and repeat count 2 as its fifth, and each
        // result is stored in a global for reading below.
        ASSERT_TRUE(
            lua.Run("local audio = vorn.core.g_Application.GetAudioManager()"
                    " id = audio.Play('tone', -2, 40, -2, 2, -2)"
                    " volume = audio.GetVolume(id)"
                    " repeats = audio.GetRepeatCount(id)"
                    " known = audio.IsSound('tone') and not audio.IsSound('nothing')"
                    " audio.SetGroupVolume('music', 50)"
                    " group = audio.GetGroupVolume('music')"
                    " stopped = audio.Stop(id, 0)"));
        lua_State* L = lua.GetLuaState();
        // Both helpers read a global through the Lua 5.1 globals index, then pop it so the stack
        // returns to its previous depth.
        const auto number = [L](const char* name) {
            lua_getfield(L, LUA_GLOBALSINDEX, name);
            const double value = lua_tonumber(L, -1);
            lua_pop(L, 1);
            return value;
        };
        const auto boolean = [L](const char* name) {
            lua_getfield(L, LUA_GLOBALSINDEX, name);
            const bool value = lua_toboolean(L, -1);
            lua_pop(L, 1);
            return value;
        };
        const unsigned id = unsigned(number("id"));
        EXPECT_NE(id, 0u);
        EXPECT_EQ(number("volume"), 40);
        EXPECT_EQ(number("repeats"), 2);
        EXPECT_EQ(number("group"), 50);
        EXPECT_TRUE(boolean("known"));
        EXPECT_TRUE(boolean("stopped"));
        // Only after this update does the stopped id stop counting as a sound.
        app.Audio().Update();
        EXPECT_FALSE(app.Audio().IsSound(id));
    }
    vorn::lua::CLua::SetErrorSink(nullptr);
    EXPECT_TRUE(errors.empty()) << errors.front();
}

TEST(AudioDevice, ClickPlayedThroughTheManagerShowsInTheDiskDriverFileAtItsLevel)
{
    TempFolder folder;
    const std::string output = folder.File("device.raw");
    // The disk driver and its output file are chosen through the environment before
    // LoadAudioLibrary runs.
    setenv("SDL_DISKAUDIOFILE", output.c_str(), 1);
    setenv("SDL_AUDIODRIVER", "disk", 1);
    // 4410 mono float samples at 44100 Hz give a 100 ms click of constant level 0.5.
    const std::string click =
        vorn::test::EncodeSound(SF_FORMAT_WAV | SF_FORMAT_FLOAT, 44100, 1, vorn::test::Constant(4410, 0.5f));
    {
        SoundApp app{platform::audio::LoadAudioLibrary()};
        ASSERT_TRUE(app.Audio().IsLibraryLoaded());
        const std::wstring file = platform::Utf8ToWide(app.Game().Write("click.wav", click));
        CAudioManager& audio = app.Audio();
        ASSERT_TRUE(audio.AddSound(L"click", L"sound", file, -1, false));
        EXPECT_NEAR(audio.GetLength(L"click"), 100, 0.01);
        // Playing at volume 50 halves the level, so 0.5 is expected to come out as 0.25.
        const unsigned id = audio.Play(L"click", -2, 50, -2, -2, -2);
        ASSERT_NE(id, 0u);
        EXPECT_TRUE(Eventually([&] {
            audio.Update();
            return !audio.IsSound(id);
        }));
        const size_t ended = vorn::test::ReadFileBytes(output).size();
        // After the sound ends, the test waits for at least 3 * 1024 * 8 = 24576 more bytes to be
        // written.
        EXPECT_TRUE(Eventually([&] { return vorn::test::ReadFileBytes(output).size() >= ended + 3 * 1024 * 8; }));
    }
    // The driver switches to dummy and the file variable is cleared only after the app is
    // destroyed.
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    unsetenv("SDL_DISKAUDIOFILE");
    const std::string raw = vorn::test::ReadFileBytes(output);
    std::vector<float> samples(raw.size() / sizeof(float));
    std::memcpy(samples.data(), raw.data(), samples.size() * sizeof(float));
    size_t atLevel = 0, other = 0;
    // The output is read as interleaved stereo float pairs, and a trailing odd sample is skipped
    // by k + 1 < size. Every nonzero frame must be at 0.25 on both channels, and there must be
    // exactly 4410 of them, one per input sample.
    for (size_t k = 0; k + 1 < samples.size(); k += 2) {
        if (samples[k] == 0.25f && samples[k + 1] == 0.25f) ++atLevel;
        else if (samples[k] != 0.0f || samples[k + 1] != 0.0f) ++other;
    }
    EXPECT_EQ(atLevel, 4410u);
    EXPECT_EQ(other, 0u);
}
