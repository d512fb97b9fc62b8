// The mixer's cost per second of audio: 32 looping WAV channels pulled at
// 44.1 kHz stereo, at their own rate and resampled at speed 1.37, against a
// floor that only sums 32 decoded float buffers with a gain each. The
// "cpu_per_audio_second" counter is the fraction of real time the mix takes.
#include <benchmark/benchmark.h>
#include <cmath>
#include <cstdio>
#include <sndfile.h>
#include <string>
#include <unistd.h>
#include <vector>

#include "platform/audio/Mixer.h"

using namespace platform::audio;

namespace {

constexpr int kChannels = 32;
constexpr size_t kSoundFrames = 2 * 44100;
constexpr size_t kBlock = 1024;

std::vector<float> Tone(int voice)
{
    std::vector<float> samples(2 * kSoundFrames);
    const double hz = 220.0 + 37.0 * voice;
    for (size_t i = 0; i < kSoundFrames; ++i) {
        const float s = float(0.5 * std::sin(2 * M_PI * hz * double(i) / 44100.0));
        samples[2 * i] = s;
        samples[2 * i + 1] = -s;
    }
    return samples;
}

std::string WavBytes(const std::vector<float>& samples)
{
    char path[] = "/tmp/vorn-audio-bench-XXXXXX";
    const int fd = mkstemp(path);
    close(fd);
    SF_INFO info{};
    info.samplerate = 44100;
    info.channels = 2;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    SNDFILE* file = sf_open(path, SFM_WRITE, &info);
    sf_writef_float(file, samples.data(), sf_count_t(samples.size() / 2));
    sf_close(file);
    std::string bytes;
    if (FILE* in = std::fopen(path, "rb")) {
        char chunk[65536];
        size_t read;
        while ((read = std::fread(chunk, 1, sizeof chunk, in)) > 0) bytes.append(chunk, read);
        std::fclose(in);
    }
    std::remove(path);
    return bytes;
}

void ReportRealTimeFraction(benchmark::State& state)
{
    state.counters["cpu_per_audio_second"] = benchmark::Counter(
        double(kBlock) / 44100.0, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// Argument: the speed in thousandths.
void MixerPull32Wav(benchmark::State& state)
{
    Mixer mixer;
    mixer.Init(kNoSoundDevice, 44100, 0);
    const int frequency = int(44100 * state.range(0) / 1000);
    for (int voice = 0; voice < kChannels; ++voice) {
        const std::string bytes = WavBytes(Tone(voice));
        const Handle handle = mixer.CreateStream(true, bytes.data(), 0, bytes.size(), kLoopFlag);
        mixer.SetAttributes(handle, frequency, 60, voice * 6 - 96);
        mixer.Play(handle, true);
    }
    std::vector<float> out(2 * kBlock);
    for (auto _ : state) {
        mixer.Pull(out.data(), kBlock);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    ReportRealTimeFraction(state);
}
BENCHMARK(MixerPull32Wav)->Arg(1000)->Arg(1370);

void FloorSum32Decoded(benchmark::State& state)
{
    std::vector<std::vector<float>> buffers;
    std::vector<float> gains;
    for (int voice = 0; voice < kChannels; ++voice) {
        buffers.push_back(Tone(voice));
        gains.push_back(0.6f - 0.01f * float(voice));
    }
    std::vector<float> out(2 * kBlock);
    size_t position = 0;
    for (auto _ : state) {
        std::fill(out.begin(), out.end(), 0.0f);
        for (int voice = 0; voice < kChannels; ++voice) {
            const float* in = buffers[size_t(voice)].data() + 2 * position;
            const float gain = gains[size_t(voice)];
            for (size_t i = 0; i < 2 * kBlock; ++i) out[i] += gain * in[i];
        }
        position = (position + kBlock) % (kSoundFrames - kBlock);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    ReportRealTimeFraction(state);
}
BENCHMARK(FloorSum32Decoded);

}  // namespace
