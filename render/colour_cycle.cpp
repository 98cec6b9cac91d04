// The colour ramp (shade k is k/255 of a base colour) and the colour cycle
// that moves the base colour in 19 steps to a new random target.
#include <cmath>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "render/random.h"
#include "render/renderer.h"

namespace {

constexpr std::int32_t kCycleFrames = 20;

// (component × k) div 255, the product taken wide so that no component
// value can overflow it.
BYTE RampLevel(std::int32_t component, std::int32_t k) {
    return static_cast<BYTE>((static_cast<std::int64_t>(component) * k) / 255);
}

}  // namespace

namespace {

// One component of the ramp: level[k * 4] = (component x k) div 255 for
// k = 0 to 255. Components of the colour cycle lie in 0 to 255: their
// products stay below 65026, where p div 255 = (p x 0x8081) >> 23 exactly
// within 32 bits, and the loop runs as vector code. Others take the wide
// products.
void RampComponent(BYTE* __restrict level, std::int32_t component) {
    if (component >= 0 && component <= 255) {
        const std::uint32_t c = static_cast<std::uint32_t>(component);
        for (std::uint32_t k = 0; k < 256; ++k) level[k * 4] = static_cast<BYTE>((c * k * 0x8081u) >> 23);
        return;
    }
    for (std::int32_t k = 0; k < 256; ++k) level[k * 4] = RampLevel(component, k);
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
        // Whole entries at once on a little-endian machine, as vector code.
        // The ramp's fourth byte is kept; the colour table's is 0.
        // The products stay below 65026, where p div 255 = (p + 1 + (p >>
        // 8)) >> 8 without leaving 16 bits: the levels are worked out in
        // 16-bit lanes, eight to a vector even without a 32-bit multiply.
        const std::uint16_t a = static_cast<std::uint16_t>(first), g = static_cast<std::uint16_t>(green),
                            c = static_cast<std::uint16_t>(third);
        const std::uint32_t keep = s.PaletteDevice ? 0xFF000000u : 0;
#if defined(__SSE2__)
        // Eight shades a vector; each level pair (first | green << 8) and
        // the third level interleave into four whole entries at a time.
        const __m128i keepBits = _mm_set1_epi32(static_cast<int>(keep));
        const __m128i one = _mm_set1_epi16(1);
        const __m128i ca = _mm_set1_epi16(static_cast<short>(a)), cg = _mm_set1_epi16(static_cast<short>(g)),
                      cc = _mm_set1_epi16(static_cast<short>(c));
        const auto level = [one](__m128i product) {
            return _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(product, one), _mm_srli_epi16(product, 8)), 8);
        };
        __m128i k = _mm_setr_epi16(0, 1, 2, 3, 4, 5, 6, 7);
        for (int at = 0; at < 256; at += 8) {
            const __m128i pair =
                _mm_or_si128(level(_mm_mullo_epi16(k, ca)), _mm_slli_epi16(level(_mm_mullo_epi16(k, cg)), 8));
            const __m128i third = level(_mm_mullo_epi16(k, cc));
            __m128i* out = reinterpret_cast<__m128i*>(table + 4 * at);
            const __m128i low = _mm_and_si128(_mm_loadu_si128(out), keepBits);
            const __m128i high = _mm_and_si128(_mm_loadu_si128(out + 1), keepBits);
            _mm_storeu_si128(out, _mm_or_si128(low, _mm_unpacklo_epi16(pair, third)));
            _mm_storeu_si128(out + 1, _mm_or_si128(high, _mm_unpackhi_epi16(pair, third)));
            k = _mm_add_epi16(k, _mm_set1_epi16(8));
        }
#else
        std::uint16_t levels[3][256];
        for (std::uint16_t k = 0; k < 256; ++k) {
            const std::uint16_t pa = static_cast<std::uint16_t>(a * k), pg = static_cast<std::uint16_t>(g * k),
                                pc = static_cast<std::uint16_t>(c * k);
            levels[0][k] = static_cast<std::uint16_t>(static_cast<std::uint16_t>(pa + 1 + (pa >> 8)) >> 8);
            levels[1][k] = static_cast<std::uint16_t>(static_cast<std::uint16_t>(pg + 1 + (pg >> 8)) >> 8);
            levels[2][k] = static_cast<std::uint16_t>(static_cast<std::uint16_t>(pc + 1 + (pc >> 8)) >> 8);
        }
        std::uint32_t entries[256];
        std::memcpy(entries, table, sizeof entries);
        for (int k = 0; k < 256; ++k) {
            entries[k] = (entries[k] & keep) | levels[0][k] | (std::uint32_t(levels[1][k]) << 8) |
                         (std::uint32_t(levels[2][k]) << 16);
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
            // Rounded to nearest, ties to even (rint: see frame.cpp).
            value[c] = static_cast<std::int32_t>(
                std::rint(static_cast<long double>(s.FromColour[c]) + static_cast<long double>(step) / 19));
        }
        BuildColourRamp(value[0], value[1], value[2]);
        return;
    }
    for (int c = 0; c < 3; ++c) s.FromColour[c] = s.ToColour[c];
    for (int c = 0; c < 3; ++c) s.ToColour[c] = static_cast<std::int32_t>(RandomBelow(200)) + 50;
    s.CycleCounter = 0;
}
