#pragma once
// Sounds the audio tests write themselves through libsndfile.
#include <string>
#include <vector>

#include <sndfile.h>

namespace vorn::test {

// The encoded bytes of interleaved samples in a libsndfile format
// (SF_FORMAT_WAV | SF_FORMAT_FLOAT, SF_FORMAT_OGG | SF_FORMAT_VORBIS, ...).
std::string EncodeSound(int format, int rate, int channels, const std::vector<float>& samples);

// frames samples of one channel at one level.
std::vector<float> Constant(size_t frames, float level);
// frames samples of one channel: 0, step, 2 step, ...
std::vector<float> Ramp(size_t frames, float step);
// A tone of one channel that every lossy codec keeps.
std::vector<float> Tone(size_t frames, float level);

}  // namespace vorn::test
