// Clip files: the text of one parsed by the settings reader, its first
// element loaded as a clip and then used as a game uses one: updated over a
// few frames of a manual clock, drawn on a headless 64 x 64 renderer, moved
// in time, stopped and played, copied, and every object saved and loaded back
// into a fresh clip. The clips run on an application of their own whose game
// folder (the current folder) holds two small clip files for nested clips to
// name ("lantern" and "flight", as the demo's scene does), the images, font,
// particle descriptions, sound and string the demo clips use, so objects
// naming them draw, lay out text, emit particles and start sounds. Watching
// files is off: nothing starts threads, and the library never reloads.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "anim/Clip.h"
#include "anim/ClipLibrary.h"
#include "anim/ClipObject.h"
#include "anim/PathObject.h"
#include "core/LogClient.h"
#include "core/Settings.h"
#include "core/SettingsGroup.h"
#include "core/StringTable.h"
#include "core/XmlElement.h"
#include "core/XmlWriter.h"
#include "graphics/ParticleDescriptions.h"
#include "graphics/Renderer.h"
#include "graphics/ResourceManager.h"
#include "platform/audio/RecordingAudio.h"
#include "platform/system/Text.h"
#include "sound/AudioManager.h"
#include "tests/fuzz/support/GameFolder.h"
#include "tests/fuzz/support/GameFuzzApp.h"

using vorn::fuzz::WritePicture;
using vorn::fuzz::WriteText;
using vorn::misc::anim::CClip;
using vorn::misc::anim::CClipObject;
using vorn::misc::anim::CPathObject;

namespace {

constexpr double kFrameMs = 20;
constexpr unsigned kScreen = 64;

const char* const kLanternClip = R"(<?xml version="1.0" encoding="UTF-8"?>
<Clip id="lantern" x="0" y="0" w="160" h="112">
  <path id="swing" vis="true" p="80 56" py="-40 -20 40 -20 40 20 -40 20" a="0">
    <path closed="0">
      <p a="0 0.5" p1="0.2 1" p2="0 0.5"/>
      <p a="1 0.5" p1="1 0.5" p2="0.8 1"/>
    </path>
  </path>
  <image id="body" vis="true" p="80 56" py="-20 -30 20 -30 20 30 -20 30" c="#255 255 255 255" at="2" i_id="lantern"
         path="swing" snap="true">
    <kp t="0" itpl="true" p="40 56" c="#255 255 255 255"/>
    <kp t="800" itpl="true" p="120 56" c="#255 255 220 180"/>
    <sd k="800" id="click"/>
  </image>
  <particle id="flame" vis="true" p="80 40" py="-10 -10 10 10 10 10 -10 10" c="#255 255 255 255" p_id="embers"
            fix_emit="true" adv_time="200" scale="false"/>
</Clip>
)";

const char* const kFlightClip = R"(<?xml version="1.0" encoding="UTF-8"?>
<Clip id="flight" x="0" y="0" w="320" h="160">
  <path id="loop" vis="true" p="160 80" py="-100 -50 100 -50 100 50 -100 50" a="0">
    <path closed="1">
      <p a="0 0" p1="0.5 0" p2="0 0.5"/>
      <p a="1 0.5" p1="1 1" p2="1 0"/>
      <p a="0 1" p1="0 0.5" p2="0.5 1"/>
    </path>
  </path>
  <image id="butterfly" vis="true" p="60 30" py="-16 -16 16 -16 16 16 -16 16" c="#255 255 255 255" at="1"
         i_id="butterfly" path="loop" snap="true">
    <kp t="0" itpl="true" k="0" fl="0"/>
    <kp t="1000" itpl="true" k="0.9" fl="1"/>
  </image>
  <clip id="small" vis="true" p="250 120" py="-40 -28 40 -28 40 28 -40 28" c="#255 255 255 255" clip_id="lantern"/>
  <text id="label" vis="true" p="160 140" py="-60 -10 60 -10 60 10 -60 10" c="#255 255 255 255" tx="$1 away"
        tx_fl="4114" ft="white_font_16" bk="signboard" bk_c="#255 255 255 255" bnd="0 0 120 20" ins="2 2 2 2"/>
</Clip>
)";

const char* const kParticles = R"(<?xml version="1.0" encoding="UTF-8"?>
<Particles>
  <particle id="embers" tex_id="particle" emiter_size="20 10" emission="30" direction="-1.57" spread="0.5"
            start_speed_min="10" start_speed_max="30" life_time_min="300" life_time_max="600" size="0.2 0.4 0.1 0.5 0.1"
            start_color="#255 255 200 100" mid_color="#200 255 150 50" end_color="#0 255 100 0" max_life_particles="40"
            flags="2048"/>
  <particle id="sparks" tex_id="particle" emission="12" spread="6.28" start_speed_min="40" start_speed_max="80"
            life_time_min="200" life_time_max="400" grav_min="50" grav_max="90" max_life_particles="12" flags="4096"/>
</Particles>
)";

const char* const kResources = R"(<?xml version="1.0" encoding="UTF-8"?>
<Resources>
  <image id="lantern" file="images/lantern.png"/>
  <image id="butterfly" file="images/butterfly.png"/>
  <image id="particle" file="images/particle.png"/>
  <image id="signboard" file="images/signboard.png"/>
  <image id="glyphs" file="images/glyphs.png"/>
  <font id="white_font_16" file="fonts/white_font_16.xml" image="glyphs"/>
</Resources>
)";

const char* const kStrings = R"(<?xml version="1.0" encoding="UTF-8"?>
<strings><string id="1">The Lantern Inn</string></strings>
)";

class ClipFuzzApp : public vorn::fuzz::GameFuzzApp {
public:
    explicit ClipFuzzApp(const std::string& game) : GameFuzzApp(game)
    {
        m_AudioManager = new vorn::sound::CAudioManager(
            m_TimeManager.AttachTimer(L"AudioManager", nullptr),
            std::unique_ptr<platform::audio::AudioLibrary>(m_Audio = new platform::audio::RecordingAudio));
        if (!m_AudioManager->AddSound(L"click", L"", L"sounds/click.wav", -1, false)) std::abort();
        OpenScreen(kScreen);
        if (!m_ResourceManager->GetFont(L"white_font_16")) std::abort();
        if (!vorn::graphics::LoadParticles(m_Settings, false)) std::abort();
        vorn::misc::CStringTable::Instance().SetFileName(L"properties/strings.xml");
    }

    // One frame as the main loop runs it: the clock, the timer tree, the audio manager.
    void Step(double ms) override
    {
        GameFuzzApp::Step(ms);
        m_AudioManager->Update();
        // The records would only grow from input to input.
        m_Audio->ClearRecords();
    }

private:
    platform::audio::RecordingAudio* m_Audio = nullptr;  // owned by the audio manager
};

// Made once and kept for the whole run, as the clip library is.
ClipFuzzApp& App()
{
    static ClipFuzzApp* const app = [] {
        const std::filesystem::path game = vorn::fuzz::PrepareGameFolder();
        WriteText(game / "clips/lantern.xml", kLanternClip);
        WriteText(game / "clips/flight.xml", kFlightClip);
        WriteText(game / "properties/particle.xml", kParticles);
        WriteText(game / "properties/resources.xml", kResources);
        WriteText(game / "properties/strings.xml", kStrings);
        WriteText(game / "fonts/white_font_16.xml",
                  vorn::fuzz::FixedFontFile("abcdefghijklmnopqrstuvwxyzALINTW0123456789 ,.$"));
        WriteText(game / "sounds/click.wav", "RIFF-bytes-of-click");
        WritePicture(game / "images/lantern.png", 8, 12, 0xFFE0A040);
        WritePicture(game / "images/butterfly.png", 6, 6, 0xFF4080FF);
        WritePicture(game / "images/particle.png", 4, 4, 0x80FFFFFF);
        WritePicture(game / "images/signboard.png", 12, 12, 0xFF806040);
        WritePicture(game / "images/glyphs.png", 16, 16, 0xFFFFFFFF);

        vorn::misc::anim::CClipLibrary::Instance().Unload();
        return new ClipFuzzApp(game.string());
    }();
    return *app;
}

void Draw(const CClip& clip)
{
    vorn::graphics::CRenderer& renderer = App().Renderer();
    if (!renderer.BeginScene()) return;
    clip.Draw(renderer);
    renderer.EndScene();
}

void Frames(CClip& clip, int count)
{
    for (int i = 0; i < count; ++i) {
        App().Step(kFrameMs);
        clip.Update();
        Draw(clip);
    }
}

// The clip as a clip file: its paths, then its objects, under "Clip".
std::string Save(const CClip& clip)
{
    vorn::misc::CXmlWriter writer(true);
    {
        vorn::misc::CXmlElement root(writer, "Clip");
        root.AttrText("id", vorn::misc::anim::CClipLibrary::Instance().GetClipId(clip));
        root.Attr("x", clip.GetViewPos().X);
        root.Attr("y", clip.GetViewPos().Y);
        root.Attr("w", clip.GetViewSize().X);
        root.Attr("h", clip.GetViewSize().Y);
        for (const CPathObject& path : clip.GetPathObjects()) path.Save(root);
        for (const CClipObject* object : clip.GetObjects()) object->Save(root);
    }
    return writer.GetText();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    App();
    vorn::core::CSettings settings;
    settings.ParseXml(reinterpret_cast<const char*>(data), size);
    const vorn::core::SettingsGroupPtr group = settings.GetFirstChild();
    if (!group) return 0;

    CClip clip;
    clip.Load(*group, true);
    clip.SetPos(vorn::misc::Vector<float>(kScreen / 2.0f, kScreen / 2.0f));
    Frames(clip, 3);
    clip.SetSize(kScreen, kScreen);
    clip.SetAngle(0.5f);
    clip.SetFlipFlags(vorn::misc::anim::FlipHorizontal);
    Frames(clip, 2);

    clip.SetTime(750);
    Frames(clip, 1);
    clip.Stop();
    Frames(clip, 1);
    clip.Play();
    clip.DisableSounds(true);
    Frames(clip, 2);
    clip.Pause();
    clip.SetTime(-40);
    Frames(clip, 1);
    clip.DisableSounds(false);
    clip.Play();
    Frames(clip, 1);

    {
        CClip copy(clip);
        Frames(copy, 2);
        CClip assigned;
        assigned = copy;
        Frames(assigned, 1);
    }

    const std::string saved = Save(clip);
    vorn::core::CSettings reread;
    // What the writer writes the reader must read.
    if (!reread.ParseXml(saved.data(), saved.size()) || !reread.GetFirstChild()) std::abort();
    CClip loaded;
    loaded.Load(*reread.GetFirstChild(), true);
    Frames(loaded, 2);
    return 0;
}
