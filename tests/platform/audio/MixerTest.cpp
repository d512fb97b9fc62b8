/*
 * Tests for the Mixer, run on the no-sound device so each test pulls the interleaved stereo mix
 * itself and checks it sample by sample. Streams are made from encoded bytes or files, given
 * attributes, played, pulled and freed. The tests cover gain and pan, clipping, resampling,
 * looping, pause and stop, length queries, decoding from memory and from files, and error codes. A
 * last test drives streams from three threads at once.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>
#include <thread>

#include "platform/audio/Mixer.h"
#include "tests/platform/audio/TestSounds.h"
#include "tests/support/TempFolder.h"

using namespace platform::audio;
using namespace vorn::test;

namespace {

// Float WAV is lossless, so the mixer must hand back exactly the samples written.
constexpr int kWavFloat = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
constexpr int kOgg = SF_FORMAT_OGG | SF_FORMAT_VORBIS;

// A mixer on the "no sound" device: the test pulls the mix itself.
class PulledMixer : public ::testing::Test {
protected:
    // Mixing at 44100 Hz, so a stream at 44100 plays one source frame per output frame unless its
    // frequency is changed.
    void SetUp() override { ASSERT_TRUE(mixer.Init(kNoSoundDevice, 44100, 0)); }

    Handle FromMemory(const std::string& bytes, uint32_t flags = 0)
    {
        // Offset 0 and the full byte count make the whole string the stream; a zero handle means
        // failure, and the expectation prints the mixer's error.
        const Handle handle = mixer.CreateStream(true, bytes.data(), 0, bytes.size(), flags);
        EXPECT_NE(handle, 0u) << "error " << mixer.LastError();
        return handle;
    }

    Handle Mono(const std::vector<float>& samples, int rate = 44100)
    {
        return FromMemory(EncodeSound(kWavFloat, rate, 1, samples));
    }

    std::vector<float> Pull(size_t frames)
    {
        // Pre-filled with -7 so a frame the mixer leaves unwritten cannot pass for silence or for
        // a sample.
        std::vector<float> out(2 * frames, -7.0f);
        mixer.Pull(out.data(), frames);
        return out;
    }

    // Frames pulled, in blocks, until the channel ends; bounded.
    size_t PlayedFrames(Handle handle)
    {
        size_t frames = 0;
        // The count only grows on nonzero left samples, so it measures sounding frames of a
        // constant nonzero sound; the cap ends the loop once a million of them are counted.
        while (mixer.IsActive(handle) == kPlaying && frames < 1000000) {
            const std::vector<float> out = Pull(64);
            // Each frame is two floats, so its left sample sits at index 2 * k.
            for (size_t k = 0; k < 64; ++k)
                if (out[2 * k] != 0.0f) ++frames;
        }
        return frames;
    }

    Mixer mixer;
};

}  // namespace

TEST_F(PulledMixer, GainIsLinearInVolumeAndPanLowersTheFarSide)
{
    struct Case {
        int channels;
        int volume;
        int pan;
        float left;
        float right;
    };
    // Pan lowers only the far side, by (100 - |pan|) / 100: for {1, 50, 50} volume halves 0.5 to
    // 0.25 and pan 50 halves the left again to 0.125. Volume 250 and pan 300 give the same result
    // as 100.
    const Case cases[] = {
        {1, 100, 0, 0.5f, 0.5f},    {1, 50, 0, 0.25f, 0.25f},    {1, 0, 0, 0.0f, 0.0f},
        {1, 100, 100, 0.0f, 0.5f},  {1, 100, -100, 0.5f, 0.0f},  {1, 100, -50, 0.5f, 0.25f},
        {1, 50, 50, 0.125f, 0.25f}, {1, 250, 0, 0.5f, 0.5f},     {1, 100, 300, 0.0f, 0.5f},
        {2, 100, 0, 0.5f, -0.25f},  {2, 100, 50, 0.25f, -0.25f}, {2, 50, -50, 0.25f, -0.0625f},
    };
    // A stereo frame keeps its own left and right, so the stereo cases scale 0.5 and -0.25
    // separately: {2, 50, -50} gives 0.25 and -0.25 * 0.5 * 0.5 = -0.0625.
    const std::vector<float> stereo = {0.5f, -0.25f};
    std::vector<float> stereoSamples;
    for (int i = 0; i < 1000; ++i) stereoSamples.insert(stereoSamples.end(), stereo.begin(), stereo.end());
    for (const Case& c : cases) {
        const Handle handle =
            c.channels == 1 ? Mono(Constant(1000, 0.5f)) : FromMemory(EncodeSound(kWavFloat, 44100, 2, stereoSamples));
        ASSERT_TRUE(mixer.SetAttributes(handle, kKeepFrequency, c.volume, c.pan));
        ASSERT_TRUE(mixer.Play(handle, true));
        const std::vector<float> out = Pull(100);
        // Index 20 is frame 10's left sample, far enough in to be past the first frame.
        EXPECT_FLOAT_EQ(out[20], c.left) << c.channels << " " << c.volume << " " << c.pan;
        EXPECT_FLOAT_EQ(out[21], c.right) << c.channels << " " << c.volume << " " << c.pan;
        mixer.FreeStream(handle);
    }
}

TEST_F(PulledMixer, MixIsClippedAtFullScale)
{
    // Two channels at 0.75 sum to 1.5 and must come out as 1.0; the negative pass checks the lower
    // bound the same way.
    for (float level : {0.75f, -0.75f}) {
        const Handle a = Mono(Constant(1000, level));
        const Handle b = Mono(Constant(1000, level));
        mixer.Play(a, true);
        mixer.Play(b, true);
        const std::vector<float> out = Pull(10);
        EXPECT_EQ(out[0], level > 0 ? 1.0f : -1.0f);
        mixer.FreeStream(a);
        mixer.FreeStream(b);
    }
}

TEST_F(PulledMixer, FrequencySetsTheOutputLength)
{
    struct Case {
        int rate;
        int frequency;
        size_t frames;
    };
    // The output length is frames * 44100 / effective frequency, where 0 means the stream's own
    // rate: 48000 Hz gives 4410 * 44100 / 48000 = 4051.9, about 4052, and 60417 Hz gives about
    // 3219. The check allows one frame either way.
    const Case cases[] = {
        {44100, 0, 4410}, {44100, 44100, 4410}, {44100, 88200, 2205}, {44100, 22050, 8820},
        {22050, 0, 8820}, {22050, 44100, 4410}, {48000, 0, 4052},     {44100, 60417, 3219},
    };
    for (const Case& c : cases) {
        const Handle handle = Mono(Constant(4410, 0.5f), c.rate);
        mixer.SetAttributes(handle, c.frequency, kKeepVolume, kKeepPan);
        mixer.Play(handle, true);
        const size_t frames = PlayedFrames(handle);
        EXPECT_NEAR(double(frames), double(c.frames), 1.0) << c.rate << " at " << c.frequency;
        // Running out of data must leave the channel stopped, or PlayedFrames would have kept
        // pulling.
        EXPECT_EQ(mixer.IsActive(handle), kStopped);
        mixer.FreeStream(handle);
    }
}

TEST_F(PulledMixer, FrequencyZeroIsTheStreamsOwnRate)
{
    const Handle handle = Mono(Constant(100, 0.5f), 22050);
    uint32_t frequency = 0;
    // Null pointers skip the values not wanted.
    ASSERT_TRUE(mixer.GetAttributes(handle, &frequency, nullptr, nullptr));
    EXPECT_EQ(frequency, 22050u);
    mixer.SetAttributes(handle, 30000, 40, -20);
    int volume = 0;
    int pan = 0;
    mixer.GetAttributes(handle, &frequency, &volume, &pan);
    EXPECT_EQ(frequency, 30000u);
    EXPECT_EQ(volume, 40);
    EXPECT_EQ(pan, -20);
    // Setting frequency 0 returns the stream to its own rate, and the keep values leave volume and
    // pan as set.
    mixer.SetAttributes(handle, 0, kKeepVolume, kKeepPan);
    mixer.GetAttributes(handle, &frequency, &volume, &pan);
    EXPECT_EQ(frequency, 22050u);
    EXPECT_EQ(volume, 40);
    EXPECT_EQ(pan, -20);
}

TEST_F(PulledMixer, SlowerFrequencyInterpolatesLinearly)
{
    const Handle handle = Mono(Ramp(100, 0.01f));
    mixer.SetAttributes(handle, 22050, kKeepVolume, kKeepPan);
    mixer.Play(handle, true);
    const std::vector<float> out = Pull(20);
    // At 22050 Hz each output frame advances half a source frame, so a ramp of 0.01 per frame
    // comes out as 0.005 per frame, exactly between samples on odd frames.
    for (size_t k = 0; k < 20; ++k) EXPECT_NEAR(out[2 * k], 0.005f * float(k), 1e-6f) << k;
}

// Every resampled frame is a + (b - a) * t of the two source frames around
// its 32.32 position, times the side's gain, whatever the block it falls in.
TEST_F(PulledMixer, ResampledFramesAreTheLinearFormulaBitForBit)
{
    struct Case {
        int channels;
        uint32_t frequency;
        int volume;
        int pan;
    };
    const Case cases[] = {
        {2, 60417, 100, 0}, {2, 22050, 70, -40}, {2, 39999, 55, 35}, {1, 60417, 100, 0}, {1, 30011, 80, 25},
    };
    // Even at 60417 Hz, 2000 output frames reach only about 2740 source frames, so frame + 1 stays
    // inside the 3000 written.
    constexpr size_t kFrames = 3000, kPulled = 2000;
    // Uneven block sizes put the pull boundaries at many different positions, so any state the
    // mixer carries between pulls is tested.
    const size_t blocks[] = {1, 3, 4, 7, 64, 5, 1023, 2, 9};
    for (const Case& c : cases) {
        std::vector<float> samples(kFrames * size_t(c.channels));
        for (size_t i = 0; i < samples.size(); ++i)
            samples[i] = 0.9f * std::sin(0.37f * float(i) + 0.001f * float(i * i));
        const Handle handle = FromMemory(EncodeSound(kWavFloat, 44100, c.channels, samples));
        ASSERT_TRUE(mixer.SetAttributes(handle, int(c.frequency), c.volume, c.pan));
        ASSERT_TRUE(mixer.Play(handle, true));
        std::vector<float> out;
        for (size_t b = 0; out.size() < 2 * kPulled; ++b) {
            // The last block is cut so that exactly kPulled frames are gathered.
            const std::vector<float> block = Pull(std::min(blocks[b % std::size(blocks)], kPulled - out.size() / 2));
            out.insert(out.end(), block.begin(), block.end());
        }
        const float gain = float(c.volume) / 100.0f;
        // Pan lowers only the side it moves away from, as in the gain test.
        const float sides[2] = {gain * (c.pan > 0 ? float(100 - c.pan) / 100.0f : 1.0f),
                                gain * (c.pan < 0 ? float(100 + c.pan) / 100.0f : 1.0f)};
        // The step in 32.32 fixed point: the whole source frames per output frame in the high word
        // and the fraction in the low word.
        const uint64_t step = (uint64_t(c.frequency) << 32) / 44100;
        uint64_t position = 0;
        for (size_t k = 0; k < kPulled; ++k, position += step) {
            const size_t frame = size_t(position >> 32);
            const float t = float(position & 0xFFFFFFFFu) * (1.0f / 4294967296.0f);
            for (int side = 0; side < 2; ++side) {
                const size_t channel = c.channels == 2 ? size_t(side) : 0;
                const float a = samples[frame * size_t(c.channels) + channel];
                const float b = samples[(frame + 1) * size_t(c.channels) + channel];
                const float expected = 0.0f + sides[side] * (a + (b - a) * t);
                // An exact comparison, so the mixer must compute in the same order and precision
                // as the formula here.
                ASSERT_EQ(out[2 * k + size_t(side)], expected)
                    << c.channels << " channels at " << c.frequency << " Hz, frame " << k << " side " << side;
            }
        }
        mixer.FreeStream(handle);
    }
}

TEST_F(PulledMixer, LoopingChannelStartsOverUntilTheFlagIsCleared)
{
    const Handle handle = Mono(Ramp(1000, 0.0005f));
    ASSERT_TRUE(mixer.SetFlags(handle, kLoopFlag));
    ChannelInfo info;
    mixer.GetInfo(handle, &info);
    // Reading the flags back confirms SetFlags stored them.
    EXPECT_EQ(info.flags, kLoopFlag);
    mixer.Play(handle, true);
    const std::vector<float> out = Pull(3500);
    EXPECT_EQ(mixer.IsActive(handle), kPlaying);
    // A 1000-frame ramp that loops restarts every 1000 frames: frames 999, 1999 and 2999 hold 999
    // * 0.0005 = 0.4995, and frame 3499 is frame 499 of the fourth pass, 0.2495.
    for (size_t k : {0u, 1000u, 2000u, 3000u}) EXPECT_EQ(out[2 * k], 0.0f) << k;
    for (size_t k : {999u, 1999u, 2999u}) EXPECT_FLOAT_EQ(out[2 * k], 0.4995f) << k;
    EXPECT_FLOAT_EQ(out[2 * 3499], 0.2495f);

    mixer.SetFlags(handle, 0);
    // With the loop flag cleared, the pass in progress plays out its remaining 500 frames and then
    // the channel stops.
    Pull(500);
    EXPECT_EQ(mixer.IsActive(handle), kStopped);
}

TEST_F(PulledMixer, ChannelEndsByItselfAndPlayAfterTheEndStartsOver)
{
    const Handle handle = Mono(Ramp(100, 0.001f));
    // A stream that was never played counts as stopped.
    EXPECT_EQ(mixer.IsActive(handle), kStopped);
    mixer.Play(handle, true);
    EXPECT_EQ(mixer.IsActive(handle), kPlaying);
    std::vector<float> out = Pull(150);
    EXPECT_EQ(mixer.IsActive(handle), kStopped);
    EXPECT_FLOAT_EQ(out[2 * 99], 0.099f);
    EXPECT_EQ(out[2 * 100], 0.0f);

    // A channel that has ended starts from its first frame even when Play is not asked to restart.
    mixer.Play(handle, false);
    out = Pull(2);
    EXPECT_EQ(out[0], 0.0f);
    EXPECT_FLOAT_EQ(out[2], 0.001f);
}

TEST_F(PulledMixer, PauseHoldsThePositionAndPlayResumes)
{
    const Handle handle = Mono(Ramp(1000, 0.001f));
    mixer.Play(handle, true);
    Pull(100);
    ASSERT_TRUE(mixer.Pause(handle));
    EXPECT_EQ(mixer.IsActive(handle), kPaused);
    // Pausing twice fails, and the error shows the channel was not playing.
    EXPECT_FALSE(mixer.Pause(handle));
    EXPECT_EQ(mixer.LastError(), ErrorNotPlaying);
    std::vector<float> out = Pull(100);
    // A paused channel adds silence.
    EXPECT_EQ(out[0], 0.0f);
    mixer.Play(handle, false);
    EXPECT_EQ(mixer.IsActive(handle), kPlaying);
    out = Pull(1);
    // Resuming continues at frame 100 of the ramp, 100 * 0.001.
    EXPECT_FLOAT_EQ(out[0], 0.1f);

    mixer.StopChannel(handle);
    EXPECT_EQ(mixer.IsActive(handle), kStopped);
    // StopChannel keeps the position too: a plain Play resumes at frame 101, while Play with
    // restart set goes back to frame 0.
    mixer.Play(handle, false);
    EXPECT_FLOAT_EQ(Pull(1)[0], 0.101f);
    mixer.Play(handle, true);
    EXPECT_EQ(Pull(1)[0], 0.0f);
}

TEST_F(PulledMixer, StopPausesEveryPlayingChannel)
{
    const Handle a = Mono(Constant(1000, 0.5f));
    const Handle b = Mono(Constant(1000, 0.5f));
    mixer.Play(a, true);
    // Stop pauses only channel a, which was playing; b was never started and stays stopped.
    ASSERT_TRUE(mixer.Stop());
    EXPECT_EQ(mixer.IsActive(a), kPaused);
    EXPECT_EQ(mixer.IsActive(b), kStopped);
}

TEST_F(PulledMixer, InfoLengthAndSeconds)
{
    const Handle mono = Mono(Constant(22050, 0.5f), 22050);
    ChannelInfo info;
    ASSERT_TRUE(mixer.GetInfo(mono, &info));
    EXPECT_EQ(info.frequency, 22050u);
    EXPECT_EQ(info.channels, 1u);
    // The length is in bytes of 4-byte float samples, so 22050 mono frames give 88200, which at
    // 22050 Hz is one second.
    EXPECT_EQ(mixer.GetLength(mono), 22050u * 4);
    EXPECT_DOUBLE_EQ(mixer.BytesToSeconds(mono, mixer.GetLength(mono)), 1.0);

    const Handle stereo = FromMemory(EncodeSound(kOgg, 44100, 2, std::vector<float>(2 * 22050, 0.25f)));
    ASSERT_TRUE(mixer.GetInfo(stereo, &info));
    EXPECT_EQ(info.frequency, 44100u);
    EXPECT_EQ(info.channels, 2u);
    // 22050 stereo frames at 44100 Hz last half a second, whatever codec holds them.
    EXPECT_DOUBLE_EQ(mixer.BytesToSeconds(stereo, mixer.GetLength(stereo)), 0.5);
}

// Each format from memory and from a file plays the same; lossless ones play the samples themselves.
TEST_F(PulledMixer, MemoryAndFileStreamsPlayTheSame)
{
    struct Case {
        const char* name;
        int format;
        bool exact;
    };
    const Case cases[] = {
        {"wav float", kWavFloat, true},
        {"wav 16", SF_FORMAT_WAV | SF_FORMAT_PCM_16, false},
        {"ogg", kOgg, false},
        {"flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16, false},
        {"mp3", SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III, false},
    };
    TempFolder folder;
    const std::vector<float> tone = Tone(20000, 0.5f);
    for (const Case& c : cases) {
        const std::string bytes = EncodeSound(c.format, 44100, 1, tone);
        const std::string path = folder.Write(std::string(c.name) + ".snd", bytes);
        // The same sound inside a larger file, as a window of it.
        const std::string padded = folder.Write(std::string(c.name) + ".pak", std::string(77, 'x') + bytes + "tail");
        const std::wstring widePath(path.begin(), path.end());
        // The same sound four ways: from memory, from a narrow path, from a wide path, and from an
        // offset and length inside the padded file.
        const Handle handles[] = {
            FromMemory(bytes),
            mixer.CreateStream(false, path.c_str(), 0, 0, 0),
            mixer.CreateStream(false, widePath.c_str(), 0, 0, kWidePathFlag),
            mixer.CreateStream(false, padded.c_str(), 77, bytes.size(), 0),
        };
        std::vector<float> outputs[4];
        for (int i = 0; i < 4; ++i) {
            ASSERT_NE(handles[i], 0u) << c.name << " " << i << " error " << mixer.LastError();
            // Resampled, so the streamed decoding crosses its buffers mid-interpolation.
            mixer.SetAttributes(handles[i], 60417, kKeepVolume, kKeepPan);
            mixer.Play(handles[i], true);
            // 16000 output frames are enough for all 20000 source frames at 60417 Hz (about
            // 14600), so each stream must have ended.
            outputs[i] = Pull(16000);
            EXPECT_EQ(mixer.IsActive(handles[i]), kStopped) << c.name << " " << i;
            mixer.FreeStream(handles[i]);
        }
        // Every way of reading a format must match the one from memory exactly.
        for (int i = 1; i < 4; ++i) EXPECT_EQ(outputs[i], outputs[0]) << c.name << " " << i;
        // Energy survives every codec.
        double energy = 0;
        for (size_t k = 0; k < 14000; ++k) energy += double(outputs[0][2 * k]) * outputs[0][2 * k];
        // A sine of level 0.5 has a mean square of 0.5² / 2 = 0.125.
        EXPECT_NEAR(energy / 14000, 0.125, 0.02) << c.name;
        if (c.exact) {
            // 1000 * 60417 is exactly 1370 * 44100, so the expected value is tone[1370] with t
            // zero; the tolerance leaves room for a fixed-point position that falls just short of
            // it.
            const size_t at = 1000 * 60417 / 44100;
            const float t = float(1000 * 60417 % 44100) / 44100.0f;
            EXPECT_NEAR(outputs[0][2 * 1000], tone[at] + (tone[at + 1] - tone[at]) * t, 1e-6f);
        }
    }
}

// A sound decoded whole from memory plays every frame it holds, and only
// those, whatever its length beside the blocks it is read in.
TEST_F(PulledMixer, ADecodedSoundPlaysExactlyItsFramesAtEveryLength)
{
    for (int channels : {1, 2}) {
        // Lengths just below, at and just above 16384 and its double catch any frame lost or
        // repeated where the decoded data is cut into pieces.
        for (size_t frames : {size_t(1), size_t(16383), size_t(16384), size_t(16385), size_t(32768), size_t(40001)}) {
            std::vector<float> samples(frames * size_t(channels));
            for (size_t i = 0; i < samples.size(); ++i) samples[i] = 0.25f + 0.5f * float(i % 1000) / 1000.0f;
            const Handle handle = FromMemory(EncodeSound(kWavFloat, 44100, channels, samples));
            ASSERT_TRUE(mixer.Play(handle, true));
            // The 100 frames past the end must be silence on both sides.
            const std::vector<float> out = Pull(frames + 100);
            for (size_t k = 0; k < frames + 100; ++k) {
                for (size_t side = 0; side < 2; ++side) {
                    const float expected =
                        k < frames ? samples[k * size_t(channels) + (channels == 2 ? side : 0)] : 0.0f;
                    ASSERT_EQ(out[2 * k + side], expected)
                        << channels << " channels, " << frames << " frames: frame " << k << " side " << side;
                }
            }
            mixer.FreeStream(handle);
        }
    }
}

TEST_F(PulledMixer, MemoryStreamOutlivesTheCallersBytes)
{
    auto bytes = std::make_unique<std::string>(EncodeSound(kWavFloat, 44100, 1, Constant(1000, 0.5f)));
    const Handle handle = FromMemory(*bytes);
    const Handle same = FromMemory(*bytes);
    // The caller's bytes are wiped and freed before anything plays, so both streams must hold data
    // of their own; freeing one must leave the other intact.
    std::fill(bytes->begin(), bytes->end(), '\0');
    bytes.reset();
    mixer.Play(handle, true);
    // Index 2 is frame 1's left sample.
    EXPECT_EQ(Pull(10)[2], 0.5f);
    mixer.FreeStream(handle);
    mixer.Play(same, true);
    EXPECT_EQ(Pull(10)[2], 0.5f);
}

TEST_F(PulledMixer, DamagedDataGivesNoStreamAndAnError)
{
    const std::string wav = EncodeSound(kWavFloat, 44100, 1, Tone(4000, 0.5f));
    const std::string ogg = EncodeSound(kOgg, 44100, 1, Tone(44100, 0.5f));
    std::string garbage(5000, '\0');
    // A repeating byte pattern that no decoder should take for a sound.
    for (size_t i = 0; i < garbage.size(); ++i) garbage[i] = char(i * 37);
    struct Case {
        const char* name;
        std::string bytes;
    };
    const Case cases[] = {
        {"wav header cut", wav.substr(0, 20)},
        {"ogg header cut", ogg.substr(0, 20)},
        {"ogg cut inside its headers", ogg.substr(0, 60)},
        {"ogg cut before its end", ogg.substr(0, ogg.size() - 1000)},
        {"garbage", garbage},
        {"wav header over garbage", wav.substr(0, 44) + garbage},
    };
    TempFolder folder;
    for (const Case& c : cases) {
        EXPECT_EQ(mixer.CreateStream(true, c.bytes.data(), 0, c.bytes.size(), 0), 0u) << c.name;
        EXPECT_EQ(mixer.LastError(), ErrorFileFormat) << c.name;
        // Every case writes to the same file name, so each overwrites the previous one.
        const std::string path = folder.Write("damaged", c.bytes);
        EXPECT_EQ(mixer.CreateStream(false, path.c_str(), 0, 0, 0), 0u) << c.name;
        EXPECT_EQ(mixer.LastError(), ErrorFileFormat) << c.name;
    }
    EXPECT_EQ(mixer.CreateStream(false, folder.File("missing.wav").c_str(), 0, 0, 0), 0u);
    EXPECT_EQ(mixer.LastError(), ErrorFileOpen);
    // A memory stream of length zero, or a null pointer with a nonzero length, is a parameter
    // error rather than a format error.
    EXPECT_EQ(mixer.CreateStream(true, wav.data(), 0, 0, 0), 0u);
    EXPECT_EQ(mixer.LastError(), ErrorIllegalParam);
    EXPECT_EQ(mixer.CreateStream(true, nullptr, 0, 10, 0), 0u);
    EXPECT_EQ(mixer.LastError(), ErrorIllegalParam);
}

TEST_F(PulledMixer, UnknownHandlesAndRepeatedInitFail)
{
    EXPECT_FALSE(mixer.Init(kNoSoundDevice, 44100, 0));
    EXPECT_EQ(mixer.LastError(), ErrorAlready);
    EXPECT_FALSE(mixer.Play(12345, true));
    EXPECT_EQ(mixer.LastError(), ErrorHandle);
    // An unknown handle reads as stopped rather than failing.
    EXPECT_EQ(mixer.IsActive(12345), kStopped);
    const Handle handle = Mono(Constant(10, 0.5f));
    EXPECT_TRUE(mixer.FreeStream(handle));
    // A successful call clears the previous error.
    EXPECT_EQ(mixer.LastError(), ErrorNone);
    EXPECT_FALSE(mixer.FreeStream(handle));
    EXPECT_EQ(mixer.LastError(), ErrorHandle);

    ASSERT_TRUE(mixer.Free());
    const std::string bytes = EncodeSound(kWavFloat, 44100, 1, Constant(10, 0.5f));
    // After Free, streams cannot be made until the mixer is set up again, and freeing twice fails.
    EXPECT_EQ(mixer.CreateStream(true, bytes.data(), 0, bytes.size(), 0), 0u);
    EXPECT_EQ(mixer.LastError(), ErrorInit);
    EXPECT_FALSE(mixer.Free());
}

TEST(Mixer, StreamsNeedInit)
{
    // This mixer is never set up with Init, unlike the fixture's.
    Mixer mixer;
    const std::string bytes = EncodeSound(kWavFloat, 44100, 1, Constant(10, 0.5f));
    EXPECT_EQ(mixer.CreateStream(true, bytes.data(), 0, bytes.size(), 0), 0u);
    EXPECT_EQ(mixer.LastError(), ErrorInit);
}

// Streams made and freed on one thread while another mixes and a third plays.
TEST_F(PulledMixer, CallsFromSeveralThreadsAreSafe)
{
    const std::string bytes = EncodeSound(kWavFloat, 44100, 1, Tone(2000, 0.1f));
    TempFolder folder;
    // Every fourth stream the loader makes decodes this Vorbis file from disk.
    const std::string path = folder.Write("music.wav", EncodeSound(kOgg, 44100, 2, std::vector<float>(20000, 0.1f)));
    std::atomic<bool> done{false};
    std::thread mixing([&] {
        std::vector<float> out(2 * 256);
        while (!done) mixer.Pull(out.data(), 256);
    });
    std::thread loader([&] {
        for (int i = 0; i < 40; ++i) {
            const Handle h = i % 4 == 0 ? mixer.CreateStream(false, path.c_str(), 0, 0, 0)
                                        : mixer.CreateStream(true, bytes.data(), 0, bytes.size(), 0);
            EXPECT_NE(h, 0u);
            mixer.Play(h, true);
            // Streams the loader leaves playing stay until the mixer goes with the fixture.
            if (i % 2) mixer.FreeStream(h);
        }
    });
    // These numbers may or may not name a live stream at the time of each call; the results are
    // ignored, and the test asks only that the calls run alongside the other threads.
    for (Handle h = 1; h < 40; ++h) {
        mixer.SetAttributes(h, 30000, 50, 10);
        mixer.Pause(h);
        mixer.Play(h, false);
        mixer.IsActive(h);
    }
    loader.join();
    // The mixing thread is stopped only after the loader has finished, so every stream it made was
    // mixed at least once while live.
    done = true;
    mixing.join();
}
