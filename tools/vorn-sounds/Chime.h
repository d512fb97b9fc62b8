#pragma once
// The demo's window chimes: two soft bell notes, 250 ms of 44.1 kHz mono, the
// second note entering at 70 ms over the first one's ring. A dialog opens with
// the rising pair and closes with the falling one. The same samples on every run.
#include "tools/vorn-sounds/SoundBuffer.h"

namespace vorn::sounds {

SoundBuffer MakeChime(double firstHz, double secondHz);

}  // namespace vorn::sounds
