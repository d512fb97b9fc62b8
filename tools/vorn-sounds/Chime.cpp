#include "tools/vorn-sounds/Chime.h"

#include <cmath>

#include "tools/vorn-sounds/OneShot.h"

namespace vorn::sounds {

namespace {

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
    constexpr uint32_t kRate = kOneShotRate;
    const double secondAt = 0.07;
    return MakeOneShot(kRate * 250 / 1000, kRate * 2 / 1000, kRate * 20 / 1000, 0.6,
                       [=](double t) { return Bell(firstHz, t) + 0.8 * Bell(secondHz, t - secondAt); });
}

}  // namespace vorn::sounds
