// The mixer's cost per second of audio: 32 channels mixed at 44.1 kHz
// stereo. The floor only sums 32 decoded float buffers with a gain each; ours
// pulls the mixer directly with 32 looping WAV sounds at their own rate, the
// same at speed 1.37, and the demo's Ogg Vorbis music streaming beside 31 WAV
// sounds; SDL_mixer mixes the same 32 WAV chunks on its own audio thread,
// through SDL's disk driver writing to /dev/null with no delay, its frames
// counted in a post-mix hook. The "cpu_per_audio_second" counter is the
// fraction of real time the mix takes on one core; the ratios follow the table.
#include <SDL.h>
#include <SDL_mixer.h>
#include <benchmark/benchmark.h>
#include <sndfile.h>
#include <unistd.h>
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "platform/audio/Mixer.h"

using namespace platform::audio;

namespace {

constexpr int kChannels = 32;
constexpr uint32_t kRate = 44100;
constexpr size_t kSoundFrames = 2 * kRate;
constexpr size_t kBlock = 1024;
constexpr int kVolume = 60;
// SDL_mixer: frames its audio thread mixes for one iteration of the waiting thread.
constexpr uint64_t kWaitFrames = 16 * kBlock;
const char* const kCounter = "cpu_per_audio_second";

std::vector<float> Tone(int voice)
{
    std::vector<float> samples(2 * kSoundFrames);
    const double hz = 220.0 + 37.0 * voice;
    for (size_t i = 0; i < kSoundFrames; ++i) {
        const float s = float(0.5 * std::sin(2 * M_PI * hz * double(i) / kRate));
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
    info.samplerate = int(kRate);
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

// The 32 WAV files, made once for every case.
const std::vector<std::string>& TheWavs()
{
    static const std::vector<std::string> wavs = [] {
        std::vector<std::string> made;
        for (int voice = 0; voice < kChannels; ++voice) made.push_back(WavBytes(Tone(voice)));
        return made;
    }();
    return wavs;
}

const std::string kMusicPath = std::string(VORN_SOURCE_DIR) + "/demo/sounds/music.ogg";

void ReportRealTimeFraction(benchmark::State& state)
{
    state.counters[kCounter] = benchmark::Counter(
        double(kBlock) / kRate, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void PullMixer(benchmark::State& state, Mixer& mixer)
{
    std::vector<float> out(2 * kBlock);
    for (auto _ : state) {
        mixer.Pull(out.data(), kBlock);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    ReportRealTimeFraction(state);
}

void AddWav(benchmark::State& state, Mixer& mixer, int voice, int frequency)
{
    const std::string& bytes = TheWavs()[size_t(voice)];
    const Handle handle = mixer.CreateStream(true, bytes.data(), 0, bytes.size(), kLoopFlag);
    if (handle == 0) state.SkipWithError("a WAV sound does not open");
    mixer.SetAttributes(handle, frequency, kVolume, voice * 6 - 96);
    mixer.Play(handle, true);
}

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

// Argument: the speed in thousandths.
void Ours32Wav(benchmark::State& state)
{
    Mixer mixer;
    mixer.Init(kNoSoundDevice, kRate, 0);
    const int frequency = int(kRate * state.range(0) / 1000);
    for (int voice = 0; voice < kChannels; ++voice) AddWav(state, mixer, voice, frequency);
    PullMixer(state, mixer);
}

void OursMusicAnd31Wav(benchmark::State& state)
{
    Mixer mixer;
    mixer.Init(kNoSoundDevice, kRate, 0);
    const Handle music = mixer.CreateStream(false, kMusicPath.c_str(), 0, 0, kLoopFlag);
    if (music == 0) state.SkipWithError(("cannot open " + kMusicPath).c_str());
    mixer.SetAttributes(music, 0, 80, 0);
    mixer.Play(music, true);
    for (int voice = 1; voice < kChannels; ++voice) AddWav(state, mixer, voice, int(kRate));
    PullMixer(state, mixer);
}

// Frames SDL_mixer has mixed, counted after each mix on its audio thread.
// The waiter is woken only when the count reaches what it waits for, so its
// own share of the process's time stays small.
struct MixedFrames {
    std::mutex mutex;
    std::condition_variable advanced;
    uint64_t frames = 0;
    uint64_t wanted = 0;
};

void CountMixedFrames(void* user, Uint8*, int bytes)
{
    auto* mixed = static_cast<MixedFrames*>(user);
    bool reached;
    {
        std::lock_guard<std::mutex> lock(mixed->mutex);
        mixed->frames += uint64_t(bytes) / (2 * sizeof(float));
        reached = mixed->frames >= mixed->wanted;
    }
    if (reached) mixed->advanced.notify_one();
}

void Quiet(void*, int, SDL_LogPriority, const char*) {}

// The mix runs on SDL's audio thread as fast as the disk driver takes it; the
// process's CPU time covers it while this thread waits for each block.
void SdlMixer32Wav(benchmark::State& state)
{
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", "/dev/null", 1);
    setenv("SDL_DISKAUDIODELAY", "0", 1);
    // The disk driver warns on every start that it is the disk driver.
    SDL_LogOutputFunction logOutput;
    void* logUser;
    SDL_LogGetOutputFunction(&logOutput, &logUser);
    SDL_LogSetOutputFunction(&Quiet, nullptr);
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        state.SkipWithError(SDL_GetError());
        SDL_LogSetOutputFunction(logOutput, logUser);
        return;
    }
    if (Mix_OpenAudioDevice(int(kRate), AUDIO_F32SYS, 2, int(kBlock), nullptr, 0) != 0) {
        state.SkipWithError(Mix_GetError());
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        SDL_LogSetOutputFunction(logOutput, logUser);
        return;
    }
    Mix_AllocateChannels(kChannels);
    std::vector<Mix_Chunk*> chunks;
    for (const std::string& bytes : TheWavs())
        chunks.push_back(Mix_LoadWAV_RW(SDL_RWFromConstMem(bytes.data(), int(bytes.size())), 1));
    MixedFrames mixed;
    Mix_SetPostMix(&CountMixedFrames, &mixed);
    for (int voice = 0; voice < kChannels; ++voice) {
        Mix_Volume(voice, MIX_MAX_VOLUME * kVolume / 100);
        Mix_PlayChannel(voice, chunks[size_t(voice)], -1);
    }

    uint64_t first, seen;
    {
        std::lock_guard<std::mutex> lock(mixed.mutex);
        first = seen = mixed.frames;
    }
    for (auto _ : state) {
        std::unique_lock<std::mutex> lock(mixed.mutex);
        mixed.wanted = seen + kWaitFrames;
        mixed.advanced.wait(lock, [&] { return mixed.frames >= mixed.wanted; });
        seen = mixed.frames;
    }
    state.counters[kCounter] =
        benchmark::Counter(double(seen - first) / kRate, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);

    Mix_HaltChannel(-1);
    Mix_SetPostMix(nullptr, nullptr);
    Mix_CloseAudio();
    for (Mix_Chunk* chunk : chunks) Mix_FreeChunk(chunk);
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    SDL_LogSetOutputFunction(logOutput, logUser);
}

constexpr int kRepetitions = 5;
BENCHMARK(FloorSum32Decoded)->Repetitions(kRepetitions)->ReportAggregatesOnly(true);
BENCHMARK(Ours32Wav)->Arg(1000)->Arg(1370)->Repetitions(kRepetitions)->ReportAggregatesOnly(true);
BENCHMARK(OursMusicAnd31Wav)->Repetitions(kRepetitions)->ReportAggregatesOnly(true);
BENCHMARK(SdlMixer32Wav)->MeasureProcessCPUTime()->Repetitions(kRepetitions)->ReportAggregatesOnly(true);

// Keeps each case's median fraction of real time for the ratios.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& reports) override
    {
        ConsoleReporter::ReportRuns(reports);
        for (const Run& run : reports) {
            const auto counter = run.counters.find(kCounter);
            if (!run.error_occurred && run.aggregate_name == "median" && counter != run.counters.end())
                m_Fractions[run.run_name.function_name + (run.run_name.args.empty() ? "" : "/" + run.run_name.args)] =
                    counter->second.value;
        }
    }

    // A limit of 0: the figure alone.
    void PrintFraction(const std::string& name, double limit = 0) const
    {
        const auto found = m_Fractions.find(name);
        if (found == m_Fractions.end()) return;
        std::printf("%-28s %6.3f %% of real time", name.c_str(), 100 * found->second);
        if (limit > 0) std::printf("  (target <= %.1f %%)  %s", 100 * limit, found->second <= limit ? "met" : "MISSED");
        std::printf("\n");
    }

    void PrintRatio(const std::string& name, const std::string& other, double limit) const
    {
        const auto ours = m_Fractions.find(name);
        const auto them = m_Fractions.find(other);
        if (ours == m_Fractions.end() || them == m_Fractions.end()) return;
        const double ratio = ours->second / them->second;
        std::printf("%-28s / %-22s %5.2f  (target <= %.2f)  %s\n", name.c_str(), other.c_str(), ratio, limit,
                    ratio <= limit ? "met" : "MISSED");
    }

private:
    std::map<std::string, double> m_Fractions;
};

}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("\n");
    for (const char* name : {"FloorSum32Decoded", "SdlMixer32Wav"}) reporter.PrintFraction(name);
    // Resampled, each limit is twice the one at the sounds' own rate.
    const struct {
        const char* name;
        double factor;
    } ours[] = {{"Ours32Wav/1000", 1.0}, {"Ours32Wav/1370", 2.0}};
    for (const auto& c : ours) {
        reporter.PrintFraction(c.name, 0.01 * c.factor);
        reporter.PrintRatio(c.name, "FloorSum32Decoded", 4.0 * c.factor);
        reporter.PrintRatio(c.name, "SdlMixer32Wav", 1.0 * c.factor);
    }
    reporter.PrintRatio("Ours32Wav/1370", "Ours32Wav/1000", 2.0);
    reporter.PrintFraction("OursMusicAnd31Wav", 0.03);
    benchmark::Shutdown();
    return 0;
}
