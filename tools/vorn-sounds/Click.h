#pragma once
// The demo's button click: 40 ms of 44.1 kHz mono, a bright tick over a short
// knock that starts and ends at silence. The same samples on every run.
#include "tools/vorn-sounds/SoundBuffer.h"

namespace vorn::sounds {

SoundBuffer MakeClick();

}  // namespace vorn::sounds
