// Sound lists: the text of one read as "properties/sounds.xml", its "sound"
// elements registered as the loader thread registers them (walking the top
// group "Sounds" through the resource manager) with a fresh audio manager
// over the recording audio library, and every sound named then used as a game
// uses it: played with its own settings and with arguments, its volume
// faded, paused and resumed, its group's volume changed, over a few frames of
// a manual clock, then stopped; on-demand sounds are unloaded at the end.
// The game folder holds the sound files the demo's list names.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/ApplicationState.h"
#include "core/LoaderThread.h"
#include "core/Settings.h"
#include "core/SettingsGroup.h"
#include "graphics/ResourceManager.h"
#include "platform/audio/RecordingAudio.h"
#include "sound/AudioManager.h"
#include "tests/fuzz/support/GameFolder.h"
#include "tests/fuzz/support/GameFuzzApp.h"
#include "tests/fuzz/support/SettingsWalk.h"

using vorn::core::SettingsGroupPtr;
using vorn::fuzz::WriteText;
using vorn::sound::CAudioManager;

namespace {

constexpr double kFrameMs = 20;

class SoundsFuzzApp : public vorn::fuzz::GameFuzzApp {
public:
    explicit SoundsFuzzApp(const std::string& game) : GameFuzzApp(game) { OpenScreen(16); }

    // Each input starts from an audio manager of its own.
    CAudioManager& Fresh()
    {
        delete m_AudioManager;
        m_AudioManager = new CAudioManager(m_TimeManager.AttachTimer(L"AudioManager", nullptr),
                                           std::make_unique<platform::audio::RecordingAudio>());
        return *m_AudioManager;
    }

    void Step(double ms) override
    {
        GameFuzzApp::Step(ms);
        m_AudioManager->Update();
    }
};

SoundsFuzzApp& App()
{
    static SoundsFuzzApp* const app = [] {
        const std::filesystem::path game = vorn::fuzz::PrepareGameFolder();
        WriteText(game / "properties/resources.xml", "<?xml version=\"1.0\"?>\n<Resources/>\n");
        for (const char* name : {"music.ogg", "click.wav", "window_open.wav"})
            WriteText(game / "sounds" / name, "RIFF-bytes-of-a-sound");
        return new SoundsFuzzApp(game.string());
    }();
    return *app;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    SoundsFuzzApp& app = App();
    CAudioManager& audio = app.Fresh();
    vorn::core::CSettings settings;
    if (!settings.ParseXml(reinterpret_cast<const char*>(data), size)) return 0;
    vorn::core::CResourceManager& resources = *app.GetResourceManager();
    vorn::core::StateWord state{vorn::core::AppStateLoading};
    vorn::core::LoadTopResourceGroups(state, settings,
                                      [&](const SettingsGroupPtr& element) { resources.LoadResource(element); });

    std::vector<std::wstring> sounds, groups;
    vorn::fuzz::ForEachGroup(settings, [&](const vorn::core::CSettingsGroup& group) {
        if (group.GetId() != L"sound") return;
        sounds.push_back(group.GetValueCopy(L"id"));
        groups.push_back(group.GetValueCopy(L"group_template"));
    });
    std::vector<unsigned> playing;
    for (size_t i = 0; i < sounds.size() && i < 16; ++i) {
        audio.GetLength(sounds[i]);
        playing.push_back(audio.Play(sounds[i], -2, -2, -2, -2, -2));
        playing.push_back(audio.Play(sounds[i], -0.5f, 40, 1, 2, 1.5f));
        audio.SetGroupVolume(groups[i], 60);
    }
    app.Step(kFrameMs);
    for (unsigned id : playing) {
        audio.SetVolume(id, 10, 100, 20);
        audio.Pause(id, true);
    }
    app.Step(kFrameMs);
    audio.PauseAll(false);
    for (unsigned id : playing) audio.Pause(id, false);
    for (int frame = 0; frame < 8; ++frame) app.Step(frame < 4 ? kFrameMs : 400);
    for (const std::wstring& group : groups) audio.StopGroup(group, 50);
    app.Step(kFrameMs);
    audio.StopAll(0);
    audio.UnloadAllOnDemandSounds();
    app.Step(kFrameMs);
    return 0;
}
