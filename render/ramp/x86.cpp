// The colour ramp's entries on x86 processors with AVX-512 BW and VBMI,
// chosen at run time: 64 shades a step. Two byte permutes make each vector
// of sixteen entries from the three rows of levels, the first over the
// first and green rows, the second putting the third row's bytes in; a
// store masked to the entries' first three bytes keeps their fourth.
#include <cstdint>
#include <immintrin.h>

#include "render/byte_permutes.h"
#include "render/ramp_wide.h"

namespace {

bool Enabled = true;

// For the q-th vector of sixteen entries of a step: the byte each entry
// byte takes, first and green rows as one table of 128 bytes (green from
// 64 on), and the third row's byte.
struct EntryPicks {
    BYTE firstGreen[4][64];
    BYTE third[4][64];
    constexpr EntryPicks() : firstGreen(), third() {
        for (int q = 0; q < 4; ++q)
            for (int i = 0; i < 16; ++i) {
                const int shade = 16 * q + i;
                firstGreen[q][4 * i] = static_cast<BYTE>(shade);
                firstGreen[q][4 * i + 1] = static_cast<BYTE>(64 + shade);
                third[q][4 * i + 2] = static_cast<BYTE>(shade);
            }
    }
};

}  // namespace

#pragma GCC push_options
#pragma GCC target("avx512f,avx512bw,avx512vbmi")

namespace {

void BuildEntries(BYTE* __restrict entries, const BYTE* __restrict first, const BYTE* __restrict green,
                  const BYTE* __restrict third, bool keepFourth) {
    alignas(64) static const EntryPicks picks;
    // Bytes 0 and 1 of every entry, byte 2, bytes 0 to 2.
    const __mmask64 lowTwo = 0x3333333333333333ull, thirdByte = 0x4444444444444444ull;
    const __mmask64 colourBytes = 0x7777777777777777ull;
    for (int at = 0; at < 256; at += 64) {
        const __m512i a = _mm512_loadu_si512(first + at), g = _mm512_loadu_si512(green + at),
                      c = _mm512_loadu_si512(third + at);
        for (int q = 0; q < 4; ++q) {
            __m512i four =
                _mm512_maskz_permutex2var_epi8(lowTwo, a, _mm512_load_si512(picks.firstGreen[q]), g);
            four = _mm512_mask_permutexvar_epi8(four, thirdByte, _mm512_load_si512(picks.third[q]), c);
            BYTE* to = entries + 4 * (at + 16 * q);
            if (keepFourth) {
                _mm512_mask_storeu_epi8(to, colourBytes, four);
            } else {
                _mm512_storeu_si512(to, four);
            }
        }
    }
}

}  // namespace

#pragma GCC pop_options

bool WideRampAvailable() { return HasWideBytePermutes(); }

void SetWideRamp(bool enabled) { Enabled = enabled; }

bool BuildRampWide(BYTE* entries, const BYTE* first, const BYTE* green, const BYTE* third, bool keepFourth) {
    if (!Enabled || !WideRampAvailable()) return false;
    BuildEntries(entries, first, green, third, keepFourth);
    return true;
}
