#pragma once
// rand / srand as scripts have always seen them: a 15-bit linear congruential
// generator, one state per thread, seeded with 1 until srand is called.
namespace platform {

constexpr int kRandMax = 0x7FFF;

int Rand();
void Srand(unsigned seed);

}  // namespace platform
