// The program's random generator: its state and its one step.
#include "render/random.h"

#include "winapi/win32.h"

std::uint32_t RandomState;

namespace {

std::uint32_t NextState() {
    RandomState = RandomState * 134775813u + 1u;
    return RandomState;
}

}  // namespace

std::uint32_t ClockSeed() {
    SYSTEMTIME now;
    GetSystemTime(&now);
    return ((static_cast<std::uint32_t>(now.wHour) * 60u + now.wMinute) * 60u + now.wSecond) * 1000u +
           now.wMilliseconds;
}

void SeedRandom(std::uint32_t seed) { RandomState = seed; }

std::uint32_t RandomBelow(std::uint32_t bound) {
    return static_cast<std::uint32_t>((static_cast<std::uint64_t>(NextState()) * bound) >> 32);
}

long double RandomReal() { return static_cast<long double>(NextState()) / 4294967296.0L; }
