#pragma once
// The demo's music: four bars of a gentle chord progression in D major (a
// soft pad over a quiet bass, a plucked melody with echoes), 12 seconds of
// 44.1 kHz stereo. Every voice and echo that rings past the end carries on at
// the start, so the loop point is seamless. The same samples on every run.
#include "tools/vorn-sounds/SoundBuffer.h"

namespace vorn::sounds {

SoundBuffer ComposeMusicLoop();

}  // namespace vorn::sounds
