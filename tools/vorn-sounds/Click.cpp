#include "tools/vorn-sounds/Click.h"

#include <algorithm>
#include <cmath>

namespace vorn::sounds {

SoundBuffer MakeClick()
{
    constexpr uint32_t kRate = 44100;
    constexpr double kPi = 3.14159265358979323846;
    const size_t frames = kRate * 40 / 1000;
    const size_t attack = kRate / 2000, fade = kRate * 5 / 1000;

    std::vector<double> wave(frames);
    uint32_t state = 0x9E3779B9u;
    for (size_t i = 0; i < frames; ++i) {
        const double t = double(i) / kRate;
        state = state * 1664525u + 1013904223u;
        const double noise = double(state >> 8) / double(1u << 23) - 1.0;
        double value = std::sin(2 * kPi * 3200.0 * t) * std::exp(-t / 0.003) +
                       0.45 * std::sin(2 * kPi * 1150.0 * t) * std::exp(-t / 0.008) +
                       0.25 * noise * std::exp(-t / 0.001);
        // Starts and ends at silence, so it never pops.
        if (i < attack) value *= double(i) / double(attack);
        if (i + fade > frames) value *= double(frames - 1 - i) / double(fade);
        wave[i] = value;
    }
    double peak = 0.0;
    for (double value : wave) peak = std::max(peak, std::fabs(value));
    SoundBuffer sound;
    sound.rate = kRate;
    sound.channels = 1;
    for (double value : wave) sound.samples.push_back(float(value * 0.8 / peak));
    return sound;
}

}  // namespace vorn::sounds
