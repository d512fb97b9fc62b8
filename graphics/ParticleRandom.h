#pragma once
#include <cstdint>

namespace vorn::graphics {

// The generator every random quantity of every particle comes from: one
// process-wide multiplicative congruential state, so the same sequence of
// emissions gives the same particles. Main thread only; not guarded.
class ParticleRandom {
public:
    static constexpr uint32_t kSeed = 7;

    // One draw as a float in 0..1.
    static float Next();
    // One draw as the raw 15-bit value.
    static uint32_t NextValue();
    static uint32_t GetState();
    static void SetState(uint32_t state);
};

}  // namespace vorn::graphics
