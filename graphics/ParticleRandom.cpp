/*
 * Holds the particle generator's one state; each draw multiplies it, wrapping modulo 2^32, and
 * returns bits 16 to 30, 0 to 32767.
 */
#include "graphics/ParticleRandom.h"

namespace vorn::graphics {

namespace {

uint32_t g_State = ParticleRandom::kSeed;

}  // namespace

uint32_t ParticleRandom::NextValue()
{
    g_State *= 16807u;
    return (g_State >> 16) & 0x7fffu;
}

float ParticleRandom::Next()
{
    return static_cast<float>(NextValue()) / 32767.0f;
}

uint32_t ParticleRandom::GetState()
{
    return g_State;
}

void ParticleRandom::SetState(uint32_t state)
{
    g_State = state;
}

}  // namespace vorn::graphics
