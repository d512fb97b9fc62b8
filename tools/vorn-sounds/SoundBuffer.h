#pragma once
// A synthesised sound: interleaved float frames in -1..1 at one rate.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace vorn::sounds {

struct SoundBuffer {
    uint32_t rate = 44100;
    uint32_t channels = 2;
    std::vector<float> samples;

    size_t Frames() const { return channels == 0 ? 0 : samples.size() / channels; }
};

}  // namespace vorn::sounds
