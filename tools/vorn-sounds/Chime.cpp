#include "tools/vorn-sounds/Chime.h"

#include <algorithm>
#include <cmath>

namespace vorn::sounds {

namespace {

constexpr uint32_t kRate = 44100;
constexpr double kPi = 3.14159265358979323846;

// A bell-like note struck at time 0: the fundamental and a quieter
// inharmonic partial, each with its own decay.
double Bell(double hz, double t)
{
    if (t < 0) return 0.0;
    return std::sin(2 * kPi * hz * t) * std::exp(-t / 0.09) +
           0.3 * std::sin(2 * kPi * hz * 2.76 * t) * std::exp(-t / 0.03);
}

}  // namespace

SoundBuffer MakeChime(double firstHz, double secondHz)
{
    const size_t frames = kRate * 250 / 1000;
    const size_t attack = kRate * 2 / 1000, fade = kRate * 20 / 1000;
    const double secondAt = 0.07;

    std::vector<double> wave(frames);
    for (size_t i = 0; i < frames; ++i) {
        const double t = double(i) / kRate;
        double value = Bell(firstHz, t) + 0.8 * Bell(secondHz, t - secondAt);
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
    for (double value : wave) sound.samples.push_back(float(value * 0.6 / peak));
    return sound;
}

}  // namespace vorn::sounds
