/*
 * Builds the click as a one-shot by summing three parts per frame: a 3200 Hz tick that dies fast,
 * a 1150 Hz knock that lasts longer, and a very brief noise burst.
 */
#include "tools/vorn-sounds/Click.h"

#include <cmath>

#include "tools/vorn-sounds/OneShot.h"

namespace vorn::sounds {

SoundBuffer MakeClick()
{
    constexpr uint32_t kRate = kOneShotRate;
    constexpr double kPi = 3.14159265358979323846;
    uint32_t state = 0x9E3779B9u;
    // The sound is 1764 frames long, with a 22-frame fade-in and a 220-frame fade-out; the wave is
    // called once per frame in order, so the noise is the same each time.
    return MakeOneShot(kRate * 40 / 1000, kRate / 2000, kRate * 5 / 1000, 0.8, [&state](double t) {
        state = state * 1664525u + 1013904223u;
        // The top 24 bits divided by 2^23 give 0..2, so the noise falls in -1..1.
        const double noise = double(state >> 8) / double(1u << 23) - 1.0;
        return std::sin(2 * kPi * 3200.0 * t) * std::exp(-t / 0.003) +
               0.45 * std::sin(2 * kPi * 1150.0 * t) * std::exp(-t / 0.008) + 0.25 * noise * std::exp(-t / 0.001);
    });
}

}  // namespace vorn::sounds
