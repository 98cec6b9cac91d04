// The colour ramp (shade k is k/255 of a base colour) and the colour cycle
// that moves the base colour in 19 steps to a new random target.
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "render/ramp_wide.h"
#include "render/random.h"
#include "render/renderer.h"

namespace {

constexpr std::int32_t kCycleFrames = 20;

// (component × k) div 255, the product taken wide so that no component
// value can overflow it.
BYTE RampLevel(std::int32_t component, std::int32_t k) {
    return static_cast<BYTE>((static_cast<std::int64_t>(component) * k) / 255);
}

// RampLevels()[c][k] = RampLevel(c, k) for every component c and shade k
// of 0 to 255, made on first use: a ramp of the colour cycle is three of its
// rows.
const BYTE (*RampLevels())[256] {
    static const auto* levels = [] {
        static BYTE table[256][256];
        for (std::int32_t c = 0; c < 256; ++c)
            for (std::int32_t k = 0; k < 256; ++k) table[c][k] = RampLevel(c, k);
        return table;
    }();
    return levels;
}

// One component of the ramp: level[k * 4] = (component x k) div 255 for
// k = 0 to 255. Components of the colour cycle lie in 0 to 255 and take a
// row of the level table; others take the wide products.
void RampComponent(BYTE* __restrict level, std::int32_t component) {
    if (component >= 0 && component <= 255) {
        const BYTE* row = RampLevels()[component];
        for (std::int32_t k = 0; k < 256; ++k) level[k * 4] = row[k];
        return;
    }
    for (std::int32_t k = 0; k < 256; ++k) level[k * 4] = RampLevel(component, k);
}

// n / 19 rounded to the nearest integer, in integers: a whole number of
// nineteenths is never an exact half, so there is no tie to break, and the
// result is the one extended-precision division and rounding give, without
// the x87 unit. It is floor((2n + 19) / 38).
std::int64_t NearestNineteenth(std::int64_t n) {
    const std::int64_t twice = 2 * n + 19;
    const std::int64_t quotient = twice / 38;
    return twice % 38 < 0 ? quotient - 1 : quotient;
}

}  // namespace

void BuildColourRamp(std::int32_t red, std::int32_t green, std::int32_t blue) {
    RendererState& s = Renderer;
    BYTE* table = s.PaletteDevice ? &s.ColourRamp[0][0] : s.ShadeImage + 40;
    // Entries of the ramp are red, green, blue; those of a colour table
    // blue, green, red, and a reserved 0.
    const std::int32_t first = s.PaletteDevice ? red : blue;
    const std::int32_t third = s.PaletteDevice ? blue : red;
    const std::uint32_t probe = 1;
    BYTE lowByte;
    std::memcpy(&lowByte, &probe, 1);
    const bool inRange = red >= 0 && red <= 255 && green >= 0 && green <= 255 && blue >= 0 && blue <= 255;
    if (inRange && lowByte == 1) {
        // Whole entries at once on a little-endian machine, from the rows of
        // the level table, as vector code. The ramp's fourth byte is kept;
        // the colour table's is 0.
        const BYTE* a = RampLevels()[first];
        const BYTE* g = RampLevels()[green];
        const BYTE* c = RampLevels()[third];
        const std::uint32_t keep = s.PaletteDevice ? 0xFF000000u : 0;
        if (BuildRampWide(table, a, g, c, keep != 0)) return;
#if defined(__SSE2__)
        // Sixteen shades a step: the three rows' bytes interleave into
        // four vectors of whole entries.
        const __m128i keepBits = _mm_set1_epi32(static_cast<int>(keep));
        const __m128i zero = _mm_setzero_si128();
        for (int at = 0; at < 256; at += 16) {
            const auto load = [at](const BYTE* row) {
                return _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + at));
            };
            const __m128i first16 = load(a), green16 = load(g), third16 = load(c);
            const __m128i pairs[2] = {_mm_unpacklo_epi8(first16, green16), _mm_unpackhi_epi8(first16, green16)};
            const __m128i thirds[2] = {_mm_unpacklo_epi8(third16, zero), _mm_unpackhi_epi8(third16, zero)};
            __m128i* out = reinterpret_cast<__m128i*>(table + 4 * at);
            for (int half = 0; half < 2; ++half) {
                const __m128i entries[2] = {_mm_unpacklo_epi16(pairs[half], thirds[half]),
                                            _mm_unpackhi_epi16(pairs[half], thirds[half])};
                for (int q = 0; q < 2; ++q) {
                    __m128i* four = out + 2 * half + q;
                    // A colour table's fourth byte is 0: nothing to keep.
                    _mm_storeu_si128(four, keep == 0 ? entries[q]
                                                     : _mm_or_si128(_mm_and_si128(_mm_loadu_si128(four), keepBits),
                                                                    entries[q]));
                }
            }
        }
#else
        std::uint32_t entries[256];
        std::memcpy(entries, table, sizeof entries);
        for (int k = 0; k < 256; ++k) {
            entries[k] = (entries[k] & keep) | a[k] | (std::uint32_t(g[k]) << 8) | (std::uint32_t(c[k]) << 16);
        }
        std::memcpy(table, entries, sizeof entries);
#endif
        return;
    }
    RampComponent(table + 0, first);
    RampComponent(table + 1, green);
    RampComponent(table + 2, third);
    if (!s.PaletteDevice) {
        for (std::int32_t k = 0; k < 256; ++k) table[k * 4 + 3] = 0;
    }
}

void AdvanceColourCycle() {
    RendererState& s = Renderer;
    ++s.CycleCounter;
    if (s.CycleCounter % kCycleFrames != 0) {
        std::int32_t value[3];
        for (int c = 0; c < 3; ++c) {
            const std::int64_t step = (static_cast<std::int64_t>(s.ToColour[c]) - s.FromColour[c]) * s.CycleCounter;
            const std::int64_t nineteenths = 19 * static_cast<std::int64_t>(s.FromColour[c]) + step;
            value[c] = static_cast<std::int32_t>(NearestNineteenth(nineteenths));
        }
        BuildColourRamp(value[0], value[1], value[2]);
        return;
    }
    for (int c = 0; c < 3; ++c) s.FromColour[c] = s.ToColour[c];
    for (int c = 0; c < 3; ++c) s.ToColour[c] = static_cast<std::int32_t>(RandomBelow(200)) + 50;
    s.CycleCounter = 0;
}
