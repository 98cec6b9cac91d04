// The program's one random generator, shared by the renderer and the
// screen clear: a 32-bit linear congruential state seeded from the clock.
#ifndef TESSIVANE_RENDER_RANDOM_H
#define TESSIVANE_RENDER_RANDOM_H

#include <cstdint>

extern std::uint32_t RandomState;

// ((hour × 60 + minute) × 60 + second) × 1000 + milliseconds of the UTC
// clock: the seed of a run.
std::uint32_t ClockSeed();
void SeedRandom(std::uint32_t seed);
// The high 32 bits of the new state times bound; 0 for a bound of 0.
std::uint32_t RandomBelow(std::uint32_t bound);
// The new state divided by 2^32, in [0, 1).
long double RandomReal();

#endif
