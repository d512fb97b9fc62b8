/*
 * Samples the wave at each frame's time and applies the linear fades to the start and end. It then
 * normalises the whole buffer by its loudest absolute sample and stores it as mono floats at
 * kOneShotRate.
 */
#include "tools/vorn-sounds/OneShot.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace vorn::sounds {

SoundBuffer MakeOneShot(size_t frames, size_t attack, size_t fade, double gain,
                        const std::function<double(double t)>& wave)
{
    std::vector<double> values(frames);
    for (size_t i = 0; i < frames; ++i) {
        double value = wave(double(i) / kOneShotRate);
        // Starts and ends at silence, so it never pops.
        if (i < attack) value *= double(i) / double(attack);
        // The factor is (fade-2)/fade on the first faded frame and exactly 0 on the last, i =
        // frames-1.
        if (i + fade > frames) value *= double(frames - 1 - i) / double(fade);
        values[i] = value;
    }
    double peak = 0.0;
    for (double value : values) peak = std::max(peak, std::fabs(value));
    SoundBuffer sound;
    sound.rate = kOneShotRate;
    sound.channels = 1;
    // Dividing by the peak makes the loudest sample's magnitude exactly gain.
    for (double value : values) sound.samples.push_back(float(value * gain / peak));
    return sound;
}

}  // namespace vorn::sounds
