// Sound files: the bytes of one opened by the audio layer's mixer, on the "no
// sound" device whose mix the target pulls itself, once from memory (decoded
// whole, or streamed when long) and once from a file (streamed), and used as
// the audio manager uses a stream: its rate and length asked, played at its
// own rate and faster, looped, paused, restarted and stopped, and mixed for
// a few hundred milliseconds in all, then freed.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/audio/Mixer.h"
#include "tests/fuzz/support/FuzzInput.h"

namespace audio = platform::audio;

namespace {

constexpr size_t kPullFrames = 1024;

audio::Mixer& TheMixer()
{
    static audio::Mixer* const mixer = [] {
        auto* made = new audio::Mixer;
        if (!made->Init(audio::kNoSoundDevice, audio::Mixer::kDefaultRate, 0)) std::abort();
        return made;
    }();
    return *mixer;
}

void Pull(int times)
{
    static std::vector<float> mix(2 * kPullFrames);
    for (int i = 0; i < times; ++i) TheMixer().Pull(mix.data(), kPullFrames);
}

void Use(audio::Handle handle)
{
    audio::Mixer& mixer = TheMixer();
    audio::ChannelInfo info;
    mixer.GetInfo(handle, &info);
    const uint64_t length = mixer.GetLength(handle);
    mixer.BytesToSeconds(handle, length);
    uint32_t frequency = 0;
    int volume = 0, pan = 0;
    mixer.GetAttributes(handle, &frequency, &volume, &pan);

    mixer.SetAttributes(handle, 0, 80, -40);
    mixer.Play(handle, true);
    Pull(2);
    // Faster than its own rate (the rate a file declares may be any), looping past its end.
    const uint64_t faster = std::min<uint64_t>(uint64_t(info.frequency) * 3 + 1, INT32_MAX);
    mixer.SetAttributes(handle, int(faster), audio::kKeepVolume, 100);
    mixer.SetFlags(handle, audio::kLoopFlag);
    Pull(3);
    mixer.Pause(handle);
    Pull(1);
    mixer.Play(handle, false);
    mixer.SetFlags(handle, 0);
    Pull(2);
    mixer.IsActive(handle);
    mixer.Play(handle, true);
    Pull(1);
    mixer.StopChannel(handle);
    mixer.FreeStream(handle);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    audio::Mixer& mixer = TheMixer();
    if (const audio::Handle handle = mixer.CreateStream(true, data, 0, size, 0)) Use(handle);
    mixer.LastError();
    const std::string path = vorn::fuzz::WriteScratchFile("sound", data, size);
    if (const audio::Handle handle = mixer.CreateStream(false, path.c_str(), 0, 0, 0)) Use(handle);
    return 0;
}
