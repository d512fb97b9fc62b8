// The mixer's cost per second of audio: 32 channels mixed at 44.1 kHz
// stereo. The floor only sums the 32 sounds decoded beforehand with the gains
// of their volume and pan, and clips (checked to give the mixer's output); ours
// pulls the mixer directly with 32 looping WAV sounds at their own rate, the
// same at speed 1.37, and the demo's Ogg Vorbis music streaming beside 31 WAV
// sounds; these are timed in rounds that mix one second of each in turn, in
// this thread's processor time. SDL_mixer mixes the same 32 WAV chunks on its
// own audio thread, through SDL's disk driver writing to /dev/null with no
// delay, its frames counted in a post-mix hook, in the process's processor
// time. Each figure is the fraction of real time the mix takes on one core.
#include <SDL.h>
#include <SDL_mixer.h>
#include <emmintrin.h>
#include <sndfile.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <vector>

#include "bench/BenchSupport.h"
#include "platform/audio/Mixer.h"
#include "platform/audio/SoundFile.h"

using namespace platform::audio;

namespace {

constexpr int kChannels = 32;
constexpr uint32_t kRate = 44100;
const size_t kSoundFrames = vorn::bench::Size<size_t>(2 * kRate, kRate / 4);
constexpr size_t kBlock = 1024;
constexpr int kVolume = 60;
// Blocks of one round: about a second of audio.
const size_t kBlocks = vorn::bench::Size<size_t>(kRate / kBlock, 2);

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

// The fraction of real time that mixing kBlocks blocks in that many milliseconds takes.
double RealTimeFraction(double ms)
{
    return ms / (1e3 * double(kBlocks * kBlock) / kRate);
}

// A voice's pan: spread from left to right over the 32 voices.
int Pan(int voice)
{
    return voice * 6 - 96;
}

// The floor: the 32 WAV sounds decoded beforehand, summed with the gains of
// their volume and pan, looping, and clipped: what the mixer gives at the
// sounds' own rate, with no work but the sum. The sums run in registers over
// eight sounds at a time, in the mixer's order of channels, so that each
// output sample is read and stored once per eight sounds and the memory reads
// few streams at once.
class FloorSum {
public:
    bool Decode()
    {
        for (const std::string& bytes : TheWavs()) {
            int error = 0;
            auto file =
                SoundFile::OpenMemory(std::make_shared<const std::vector<uint8_t>>(bytes.begin(), bytes.end()), error);
            if (!file || file->Channels() != 2) return false;
            std::vector<float> frames(2 * kSoundFrames);
            if (file->Read(frames.data(), kSoundFrames) != kSoundFrames) return false;
            m_Buffers.push_back(std::move(frames));
        }
        for (int voice = 0; voice < kChannels; ++voice) {
            // As a channel makes them: linear in volume, the far side lowered linearly.
            const float gain = float(kVolume) / 100.0f;
            const int pan = Pan(voice);
            m_Gains[voice][0] = m_Gains[voice][2] = gain * (pan > 0 ? float(100 - pan) / 100.0f : 1.0f);
            m_Gains[voice][1] = m_Gains[voice][3] = gain * (pan < 0 ? float(100 + pan) / 100.0f : 1.0f);
        }
        return true;
    }
    void Mix(float* out)
    {
        // Up to the sounds' end, then from their start.
        const size_t first = std::min(kBlock, kSoundFrames - m_Position);
        Sum(out, m_Position, first);
        Sum(out + 2 * first, 0, kBlock - first);
        m_Position = (m_Position + kBlock) % kSoundFrames;
    }

private:
    static constexpr int kGroup = 8;

    // Two frames at a time, the last one of an odd stretch alone.
    void Sum(float* out, size_t from, size_t frames) const
    {
        const __m128 low = _mm_set1_ps(-1.0f), high = _mm_set1_ps(1.0f);
        for (int group = 0; group < kChannels; group += kGroup) {
            const bool last = group + kGroup == kChannels;
            const float* in[kGroup];
            for (int voice = 0; voice < kGroup; ++voice) in[voice] = m_Buffers[size_t(group + voice)].data() + 2 * from;
            const float(*gains)[4] = m_Gains + group;
            size_t i = 0;
            for (; i + 4 <= 2 * frames; i += 4) {
                __m128 sum = group == 0 ? _mm_setzero_ps() : _mm_loadu_ps(out + i);
                for (int voice = 0; voice < kGroup; ++voice)
                    sum = _mm_add_ps(sum, _mm_mul_ps(_mm_load_ps(gains[voice]), _mm_loadu_ps(in[voice] + i)));
                _mm_storeu_ps(out + i, last ? _mm_min_ps(_mm_max_ps(sum, low), high) : sum);
            }
            for (; i < 2 * frames; ++i) {
                float sum = group == 0 ? 0.0f : out[i];
                for (int voice = 0; voice < kGroup; ++voice) sum += gains[voice][i % 2] * in[voice][i];
                out[i] = last ? std::clamp(sum, -1.0f, 1.0f) : sum;
            }
        }
    }

    std::vector<std::vector<float>> m_Buffers;
    alignas(16) float m_Gains[kChannels][4];
    size_t m_Position = 0;
};

bool AddWav(Mixer& mixer, int voice, int frequency)
{
    const std::string& bytes = TheWavs()[size_t(voice)];
    const Handle handle = mixer.CreateStream(true, bytes.data(), 0, bytes.size(), kLoopFlag);
    return handle != 0 && mixer.SetAttributes(handle, frequency, kVolume, Pan(voice)) && mixer.Play(handle, true);
}

// 32 WAV sounds at the speed in thousandths.
bool Wavs(Mixer& mixer, int speed)
{
    if (!mixer.Init(kNoSoundDevice, kRate, 0)) return false;
    const int frequency = int(kRate * speed / 1000);
    for (int voice = 0; voice < kChannels; ++voice)
        if (!AddWav(mixer, voice, frequency)) return false;
    return true;
}

bool MusicAndWavs(Mixer& mixer)
{
    if (!mixer.Init(kNoSoundDevice, kRate, 0)) return false;
    const Handle music = mixer.CreateStream(false, kMusicPath.c_str(), 0, 0, kLoopFlag);
    if (music == 0 || !mixer.SetAttributes(music, 0, 80, 0) || !mixer.Play(music, true)) return false;
    for (int voice = 1; voice < kChannels; ++voice)
        if (!AddWav(mixer, voice, int(kRate))) return false;
    return true;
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

double ProcessMilliseconds()
{
    timespec now;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

// One round of SDL_mixer: the device opened and the 32 chunks playing, then
// the process's processor time while its audio thread mixes kBlocks blocks,
// as fast as the disk driver takes them. Returns the milliseconds, -1 when
// SDL_mixer does not start.
double SdlMixerRound()
{
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", "/dev/null", 1);
    setenv("SDL_DISKAUDIODELAY", "0", 1);
    // The disk driver warns on every start that it is the disk driver.
    SDL_LogOutputFunction logOutput;
    void* logUser;
    SDL_LogGetOutputFunction(&logOutput, &logUser);
    SDL_LogSetOutputFunction(&Quiet, nullptr);
    double ms = -1;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) == 0) {
        if (Mix_OpenAudioDevice(int(kRate), AUDIO_F32SYS, 2, int(kBlock), nullptr, 0) == 0) {
            Mix_AllocateChannels(kChannels);
            std::vector<Mix_Chunk*> chunks;
            for (const std::string& bytes : TheWavs())
                chunks.push_back(Mix_LoadWAV_RW(SDL_RWFromConstMem(bytes.data(), int(bytes.size())), 1));
            MixedFrames mixed;
            {
                std::lock_guard<std::mutex> lock(mixed.mutex);
                mixed.wanted = ~uint64_t(0);
            }
            Mix_SetPostMix(&CountMixedFrames, &mixed);
            if (std::count(chunks.begin(), chunks.end(), nullptr) == 0) {
                for (int voice = 0; voice < kChannels; ++voice) {
                    Mix_Volume(voice, MIX_MAX_VOLUME * kVolume / 100);
                    Mix_PlayChannel(voice, chunks[size_t(voice)], -1);
                }
                std::unique_lock<std::mutex> lock(mixed.mutex);
                const uint64_t first = mixed.frames;
                const double start = ProcessMilliseconds();
                mixed.wanted = first + kBlocks * kBlock;
                mixed.advanced.wait(lock, [&] { return mixed.frames >= mixed.wanted; });
                // Scaled to exactly kBlocks blocks.
                ms = (ProcessMilliseconds() - start) * double(kBlocks * kBlock) / double(mixed.frames - first);
            }
            Mix_HaltChannel(-1);
            Mix_SetPostMix(nullptr, nullptr);
            Mix_CloseAudio();
            for (Mix_Chunk* chunk : chunks)
                if (chunk) Mix_FreeChunk(chunk);
        }
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
    SDL_LogSetOutputFunction(logOutput, logUser);
    return ms;
}

// A share of real time with a target depends on the machine's speed as
// much as on the mixer's: it is judged on the reference machine too.
void PrintFraction(const char* name, double fraction, double limit = 0)
{
    const double factor = limit > 0 ? vorn::bench::MeasuredMachine().Factor() : 1;
    std::printf("%-36s %6.3f %% of real time", name, 100 * fraction);
    if (limit > 0)
        std::printf("  (target <= %.1f %%)  %.3f %% on the reference machine  %s", 100 * limit, 100 * fraction / factor,
                    vorn::bench::Verdict(vorn::bench::Judge(fraction, limit, factor)));
    std::printf("\n");
}

void PrintRatio(const char* name, double ours, const char* other, double theirs, double limit)
{
    const double ratio = ours / theirs;
    std::printf("%-36s / %-22s %6.3f  (target <= %.2f)  %s\n", name, other, ratio, limit,
                vorn::bench::Verdict(ratio <= limit));
}

}  // namespace

int main()
{
    using vorn::bench::Check;
    Mixer atSpeed, resampled, music;
    if (!Check(Wavs(atSpeed, 1000) && Wavs(resampled, 1370), "AudioMixerBench: a WAV sound does not play") ||
        !Check(MusicAndWavs(music), "AudioMixerBench: cannot play " + kMusicPath))
        return vorn::bench::ExitCode();
    FloorSum floor;
    if (!Check(floor.Decode(), "AudioMixerBench: the WAV sounds do not decode")) return vorn::bench::ExitCode();
    std::vector<float> out(2 * kBlock);
    {
        // The floor gives what the mixer gives, past the sounds' loop point too.
        Mixer mixer;
        FloorSum check;
        Check(Wavs(mixer, 1000) && check.Decode(), "AudioMixerBench: the check's sounds do not play");
        std::vector<float> expected(2 * kBlock);
        const size_t blocks = vorn::bench::Size<size_t>(kSoundFrames / kBlock + 2, 2);
        for (size_t block = 0; block < blocks && !vorn::bench::Failed(); ++block) {
            mixer.Pull(out.data(), kBlock);
            check.Mix(expected.data());
            Check(out == expected,
                  "AudioMixerBench: the floor's mix differs from the mixer's in block " + std::to_string(block));
        }
        if (vorn::bench::Failed()) return vorn::bench::ExitCode();
    }
    const auto pull = [&](Mixer& mixer) {
        for (size_t block = 0; block < kBlocks; ++block) mixer.Pull(out.data(), kBlock);
    };

    vorn::bench::Rounds rounds(15, 2);
    while (rounds.Next()) {
        rounds.Time("floor", [&] {
            for (size_t block = 0; block < kBlocks; ++block) floor.Mix(out.data());
        });
        rounds.Time("1.0", [&] { pull(atSpeed); });
        rounds.Time("1.37", [&] { pull(resampled); });
        rounds.Time("music", [&] { pull(music); });
    }
    vorn::bench::Rounds sdlRounds(5, 1);
    while (sdlRounds.Next()) {
        const double ms = SdlMixerRound();
        if (!Check(ms >= 0, std::string("AudioMixerBench: SDL_mixer does not start: ") + Mix_GetError())) break;
        sdlRounds.Add("SDL_mixer", ms);
    }
    if (vorn::bench::Failed()) return vorn::bench::ExitCode();

    const double floorFraction = RealTimeFraction(rounds.Median("floor"));
    const double sdl = RealTimeFraction(sdlRounds.Median("SDL_mixer"));
    std::printf(
        "%d channels, %u Hz stereo, blocks of %zu frames; medians of %d rounds of %zu blocks, thread time "
        "(SDL_mixer: process time, %d rounds)\n",
        kChannels, kRate, kBlock, rounds.Count(), kBlocks, sdlRounds.Count());
    PrintFraction("floor: 32 decoded sounds summed", floorFraction);
    PrintFraction("SDL_mixer, 32 WAV chunks", sdl);
    // Resampled, each limit is twice the one at the sounds' own rate.
    const struct {
        const char* name;
        const char* figure;
        double factor;
    } ours[] = {{"ours, 32 WAV sounds at speed 1.0", "1.0", 1.0}, {"ours, 32 WAV sounds at speed 1.37", "1.37", 2.0}};
    for (const auto& c : ours) {
        const double fraction = RealTimeFraction(rounds.Median(c.figure));
        PrintFraction(c.name, fraction, 0.01 * c.factor);
        PrintRatio(c.name, fraction, "the floor", floorFraction, 4.0 * c.factor);
        PrintRatio(c.name, fraction, "SDL_mixer", sdl, 1.0 * c.factor);
    }
    PrintRatio("ours at speed 1.37", rounds.Median("1.37"), "ours at speed 1.0", rounds.Median("1.0"), 2.0);
    PrintFraction("ours, the Ogg music and 31 WAV sounds", RealTimeFraction(rounds.Median("music")), 0.03);
    return vorn::bench::ExitCode();
}
