#pragma once
#include <cstdint>

namespace platform {

// Pins the calling thread to the lowest processor the process may use, as
// the engine asks of its main thread, and remembers the set it had.
void PinToLowestProcessor();
// Gives the calling thread the whole set the process had before pinning
// (threads inherit their creator's set): engine threads call it first.
void UseAllowedProcessors();
// How many processors the process may use: the set it had before pinning,
// else the calling thread's; at least 1.
uint32_t AllowedProcessorCount();
// Moves every thread of the process to the first count processors of the set
// it first had, which then stands for the set it may use: a benchmark measures
// a machine of fewer cores this way. A count of at least that set's size gives
// all of it back. False when a thread could not be moved.
bool LimitProcessors(uint32_t count);

}  // namespace platform
