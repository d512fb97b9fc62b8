#pragma once
// A short mono effect at 44.1 kHz: a wave sampled frame by frame, faded in and
// out linearly so that it starts and ends at silence, and scaled so that its
// loudest sample reaches the gain.
#include <cstddef>
#include <functional>

#include "tools/vorn-sounds/SoundBuffer.h"

namespace vorn::sounds {

constexpr uint32_t kOneShotRate = 44100;

// The wave is asked for every frame in order, with the frame's time in seconds.
SoundBuffer MakeOneShot(size_t frames, size_t attack, size_t fade, double gain,
                        const std::function<double(double t)>& wave);

}  // namespace vorn::sounds
