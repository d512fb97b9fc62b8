/*
 * Rand and Srand share one linear congruential state per thread; Rand returns its bits 16 to 30.
 */
#include "platform/system/Random.h"

#include <cstdint>

namespace platform {
namespace {
thread_local uint32_t t_State = 1;
}

int Rand()
{
    t_State = t_State * 214013u + 2531011u;
    return static_cast<int>((t_State >> 16) & 0x7FFF);
}

void Srand(unsigned seed)
{
    t_State = seed;
}

}  // namespace platform
