#include <gtest/gtest.h>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "platform/audio/AbsentAudio.h"
#include "platform/audio/Mixer.h"
#include "platform/system/Clock.h"
#include "tests/platform/audio/TestSounds.h"
#include "tests/support/TempFolder.h"

using namespace platform::audio;
using namespace vorn::test;

namespace {

constexpr int kWavFloat = SF_FORMAT_WAV | SF_FORMAT_FLOAT;

// Sets SDL's audio driver for one test and puts the tests' dummy back after.
class AudioDriver {
public:
    explicit AudioDriver(const char* name) { setenv("SDL_AUDIODRIVER", name, 1); }
    ~AudioDriver() { setenv("SDL_AUDIODRIVER", "dummy", 1); }
};

// Polls until the condition holds; the bound only keeps a broken build from hanging.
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

TEST(MixerDevice, ClickPlayedThroughTheDiskDriverShowsInItsFileAtItsLevel)
{
    TempFolder folder;
    const std::string output = folder.File("device.raw");
    setenv("SDL_DISKAUDIOFILE", output.c_str(), 1);
    AudioDriver driver("disk");
    const std::string click = EncodeSound(kWavFloat, 44100, 1, Constant(4410, 0.5f));
    {
        Mixer mixer;
        ASSERT_TRUE(mixer.Init(1, 44100, 0)) << "error " << mixer.LastError();
        const Handle handle = mixer.CreateStream(true, click.data(), 0, click.size(), 0);
        ASSERT_NE(handle, 0u);
        mixer.SetAttributes(handle, 0, 50, 0);
        mixer.Play(handle, true);
        EXPECT_TRUE(Eventually([&] { return mixer.IsActive(handle) == kStopped; }));
        // A few more buffers, so the one that ended the click is surely written.
        const size_t ended = ReadFileBytes(output).size();
        EXPECT_TRUE(Eventually([&] { return ReadFileBytes(output).size() >= ended + 3 * 1024 * 8; }));
        mixer.Free();
    }
    unsetenv("SDL_DISKAUDIOFILE");
    const std::string raw = ReadFileBytes(output);
    std::vector<float> samples(raw.size() / sizeof(float));
    std::memcpy(samples.data(), raw.data(), samples.size() * sizeof(float));
    size_t atLevel = 0;
    size_t other = 0;
    for (size_t k = 0; k + 1 < samples.size(); k += 2) {
        if (samples[k] == 0.25f && samples[k + 1] == 0.25f) ++atLevel;
        else if (samples[k] != 0.0f || samples[k + 1] != 0.0f) ++other;
    }
    EXPECT_EQ(atLevel, 4410u);
    EXPECT_EQ(other, 0u);
}

TEST(MixerDevice, ShortSoundEndsByItselfUnderTheDummyDriver)
{
    AudioDriver driver("dummy");
    Mixer mixer;
    ASSERT_TRUE(mixer.Init(1, 44100, 0));
    const std::string sound = EncodeSound(kWavFloat, 22050, 1, Tone(1100, 0.5f));
    const Handle handle = mixer.CreateStream(true, sound.data(), 0, sound.size(), 0);
    mixer.Play(handle, true);
    EXPECT_TRUE(Eventually([&] { return mixer.IsActive(handle) == kStopped; }));
}

TEST(MixerDevice, UnusableDriverFallsBackToTheDummyOne)
{
    AudioDriver driver("no-such-driver");
    auto library = LoadAudioLibrary();
    ASSERT_NE(dynamic_cast<Mixer*>(library.get()), nullptr);
    ASSERT_TRUE(library->Init(1, 44100, 0));
    const std::string sound = EncodeSound(kWavFloat, 44100, 1, Tone(1000, 0.5f));
    const Handle handle = library->CreateStream(true, sound.data(), 0, sound.size(), 0);
    library->Play(handle, true);
    EXPECT_TRUE(Eventually([&] { return library->IsActive(handle) == kStopped; }));
}
