#pragma once

namespace platform {

// Pins the calling thread to the lowest processor the process may use, as
// the engine asks of its main thread, and remembers the set it had.
void PinToLowestProcessor();
// Gives the calling thread the whole set the process had before pinning
// (threads inherit their creator's set): engine threads call it first.
void UseAllowedProcessors();

}  // namespace platform
