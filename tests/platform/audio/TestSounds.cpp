/*
 * Builds test sounds: EncodeSound writes interleaved float samples to a temporary file with
 * libsndfile in the format asked for and returns the file's bytes, and the other helpers make
 * one-channel sample patterns for it to encode.
 */
#include "tests/platform/audio/TestSounds.h"

#include <gtest/gtest.h>
#include <cmath>

#include "tests/support/TempFolder.h"

namespace vorn::test {

std::string EncodeSound(int format, int rate, int channels, const std::vector<float>& samples)
{
    TempFolder folder;
    const std::string path = folder.File("sound");
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = channels;
    info.format = format;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    EXPECT_NE(file, nullptr) << sf_strerror(nullptr);
    // When the file cannot be opened the test has already failed, and the empty string makes
    // stream creation fail too.
    if (!file) return {};
    // libsndfile counts frames, so the sample count is divided by the channel count.
    sf_writef_float(file, samples.data(), sf_count_t(samples.size() / size_t(channels)));
    sf_close(file);
    return ReadFileBytes(path);
}

std::vector<float> Constant(size_t frames, float level)
{
    return std::vector<float>(frames, level);
}

std::vector<float> Ramp(size_t frames, float step)
{
    std::vector<float> samples(frames);
    for (size_t i = 0; i < frames; ++i) samples[i] = float(i) * step;
    return samples;
}

std::vector<float> Tone(size_t frames, float level)
{
    std::vector<float> samples(frames);
    // 441 Hz at 44100 Hz gives a period of exactly 100 samples.
    for (size_t i = 0; i < frames; ++i) samples[i] = level * float(std::sin(double(i) * 2 * M_PI * 441.0 / 44100.0));
    return samples;
}

}  // namespace vorn::test
