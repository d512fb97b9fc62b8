/*
 * Checks the vorn-sounds tool and its encoding functions. The tool test writes the demo sounds
 * into a temporary folder and opens each one through a Mixer. It checks the rate, channel count,
 * decoded length and audible output, then compares the bytes with the committed copies. The
 * encoding tests encode a synthetic sweep twice with a fixed Ogg serial and require equal bytes.
 * They also feed truncated or foreign data to SetOggSerial and expect it to refuse.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/audio/Mixer.h"
#include "tests/support/TempFolder.h"
#include "tools/vorn-sounds/SoundEncoding.h"

using namespace platform::audio;

namespace {

// Reads the 32-bit stream serial of the Ogg page that starts at page: header bytes 14 to 17, least
// significant first, so byte 14 lands in the low eight bits.
uint32_t SerialOfPage(const std::vector<uint8_t>& bytes, size_t page)
{
    uint32_t serial = 0;
    for (int i = 3; i >= 0; --i) serial = (serial << 8) | bytes[page + 14 + size_t(i)];
    return serial;
}

// Twenty thousand stereo frames: the left channel is a sine of amplitude 0.5 whose frequency rises
// with i squared, and the right channel is its negation.
vorn::sounds::SoundBuffer Sweep()
{
    vorn::sounds::SoundBuffer sound;
    for (int i = 0; i < 20000; ++i) {
        const float value = float(0.5 * std::sin(0.0001 * double(i) * double(i)));
        sound.samples.push_back(value);
        sound.samples.push_back(-value);
    }
    return sound;
}

}  // namespace

// The synthesiser writes the demo's sounds; they open through the mixer at
// their rates and lengths, make noise when played, and match the committed
// files byte for byte.
TEST(SoundTool, WritesTheCommittedDemoSounds)
{
    vorn::test::TempFolder folder;
    const std::string command = std::string(VORN_BIN_DIR) + "/tools/vorn-sounds " + folder.Path();
    ASSERT_EQ(std::system(command.c_str()), 0);

    struct Case {
        const char* name;
        uint32_t channels;
        uint64_t frames;
    };
    // Frame counts are rate times duration: the click is 44100 * 40 / 1000 = 1764 frames, each
    // window sound is 11025 and the music is 529200.
    const Case cases[] = {{"music.ogg", 2, 12 * 44100},
                          {"click.wav", 1, 44100 * 40 / 1000},
                          {"window_open.wav", 1, 44100 * 250 / 1000},
                          {"window_close.wav", 1, 44100 * 250 / 1000}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Mixer mixer;
        ASSERT_TRUE(mixer.Init(kNoSoundDevice, 44100, 0));
        const std::string path = folder.File(c.name);
        const Handle handle = mixer.CreateStream(false, path.c_str(), 0, 0, 0);
        ASSERT_NE(handle, 0u);
        ChannelInfo info;
        ASSERT_TRUE(mixer.GetInfo(handle, &info));
        EXPECT_EQ(info.frequency, 44100u);
        EXPECT_EQ(info.channels, c.channels);
        const uint64_t bytes = mixer.GetLength(handle);
        // GetLength counts the decoded float samples in bytes, so the music expects 529200 * 2 * 4
        // = 4233600.
        EXPECT_EQ(bytes, c.frames * c.channels * sizeof(float));
        EXPECT_DOUBLE_EQ(mixer.BytesToSeconds(handle, bytes), double(c.frames) / 44100.0);

        ASSERT_TRUE(mixer.Play(handle, true));
        // Room for 1024 interleaved stereo frames; their sum of squares must pass 0.01 for the
        // sound to count as audible.
        std::vector<float> out(2 * 1024);
        mixer.Pull(out.data(), 1024);
        double energy = 0.0;
        for (float sample : out) energy += double(sample) * sample;
        EXPECT_GT(energy, 0.01);

        const std::string made = vorn::test::ReadFileBytes(path);
        const std::string committed =
            vorn::test::ReadFileBytes(std::string(VORN_SOURCE_DIR) + "/demo/sounds/" + c.name);
        EXPECT_FALSE(made.empty());
        EXPECT_TRUE(made == committed) << "regenerate demo/sounds with: vorn-sounds demo/sounds";
    }
}

TEST(SoundTool, RefusesAMissingFolderArgument)
{
    const std::string command = std::string(VORN_BIN_DIR) + "/tools/vorn-sounds 2>/dev/null";
    // Without a folder argument the tool must exit with a nonzero status; its message is thrown
    // away.
    EXPECT_NE(std::system(command.c_str()), 0);
}

// The Ogg writer picks a new stream serial number on every call; ours are
// all the one asked for, so the same samples give the same bytes.
TEST(SoundEncoding, OggVorbisBytesRepeatForTheSameSamples)
{
    const vorn::sounds::SoundBuffer sound = Sweep();
    const std::vector<uint8_t> first = vorn::sounds::EncodeOggVorbis(sound, 0.4, 0x12345678);
    const std::vector<uint8_t> second = vorn::sounds::EncodeOggVorbis(sound, 0.4, 0x12345678);
    ASSERT_FALSE(first.empty());
    EXPECT_TRUE(first == second);
    EXPECT_EQ(SerialOfPage(first, 0), 0x12345678u);

    // The rewritten pages still carry valid checksums: the mixer decodes them whole.
    Mixer mixer;
    ASSERT_TRUE(mixer.Init(kNoSoundDevice, 44100, 0));
    // Passing true with a pointer and a size opens the stream from memory instead of from a file
    // path.
    const Handle handle = mixer.CreateStream(true, first.data(), 0, first.size(), 0);
    ASSERT_NE(handle, 0u);
    // The 40000 samples decode to 160000 bytes, so every page was read.
    EXPECT_EQ(mixer.GetLength(handle), sound.samples.size() * sizeof(float));
}

TEST(SoundEncoding, SerialRewriteRefusesWhatIsNotWholeOggPages)
{
    const std::vector<uint8_t> ogg = vorn::sounds::EncodeOggVorbis(Sweep(), 0.4, 1);
    ASSERT_FALSE(ogg.empty());
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
    };
    // Twenty bytes stop inside the 27-byte fixed Ogg page header, and dropping the last byte
    // leaves the final page body short.
    const Case cases[] = {
        {"empty", {}},
        {"not Ogg", std::vector<uint8_t>(100, 'x')},
        {"cut in a header", std::vector<uint8_t>(ogg.begin(), ogg.begin() + 20)},
        {"cut in a body", std::vector<uint8_t>(ogg.begin(), ogg.end() - 1)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // SetOggSerial takes the bytes by non-const reference, so each case works on its own copy.
        std::vector<uint8_t> bytes = c.bytes;
        EXPECT_FALSE(vorn::sounds::SetOggSerial(bytes, 2));
    }
}
