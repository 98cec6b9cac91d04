// The true-colour rows of the unstretched 8-bit blits in 16-byte vectors
// (SSE2, which every x86-64 processor has), beside the plain ones: the same
// pixels in fewer instructions. Built for x86-64 only.
//
// A row goes sixteen source bytes at a time, in fours. Fours of the index
// whose value leaves the pixels as they are (a mask's white, an image's
// black) are passed over. A group of one index takes one look-up, and is
// stored without reading the pixels where its value decides them alone (a
// mask's black). A mask's group of black and white alone ANDs the pixels
// with its bytes widened to pixels, with no look-up. Any other four
// gathers its four values. Like the plain rows these rely on the
// framebuffer's pixels holding no bits above 0x00FFFFFF.
#include <emmintrin.h>

#include <cstdint>

#include "winapi/core/blit_rows.h"

namespace w32 {

namespace {

constexpr std::uint32_t kWhite = 0xFFFFFF;

// The operations on four pixels at once and on one. kNeutral: the index
// whose value, when it Keeps the pixels, lets its fours be passed over;
// Decides: the value makes the result whatever the pixel was; kRuns:
// groups of one index are worth looking for.
struct Copy {
    static constexpr bool kReadsPixels = false;
    static constexpr bool kMask = false;
    static constexpr int kNeutral = 0;  // never passed over: every value is written
    static constexpr bool kRuns = true;
    static __m128i Apply(__m128i, __m128i s) { return s; }
    static std::uint32_t Apply(std::uint32_t, std::uint32_t s) { return s; }
    static bool Keeps(std::uint32_t) { return false; }
    static bool Decides(std::uint32_t) { return true; }
};
struct And {
    static constexpr bool kReadsPixels = true;
    static constexpr bool kMask = true;   // drawn with masks of black and white
    static constexpr int kNeutral = 255;  // a mask's white
    static constexpr bool kRuns = true;   // a mask's black
    static __m128i Apply(__m128i d, __m128i s) { return _mm_and_si128(d, s); }
    static std::uint32_t Apply(std::uint32_t d, std::uint32_t s) { return d & s; }
    static bool Keeps(std::uint32_t s) { return s == kWhite; }
    static bool Decides(std::uint32_t s) { return s == 0; }
};
struct Or {
    static constexpr bool kReadsPixels = true;
    static constexpr bool kMask = false;
    static constexpr int kNeutral = 0;  // an image's black
    static constexpr bool kRuns = false;  // an image's shades seldom fill a group
    static __m128i Apply(__m128i d, __m128i s) { return _mm_or_si128(d, s); }
    static std::uint32_t Apply(std::uint32_t d, std::uint32_t s) { return d | s; }
    static bool Keeps(std::uint32_t s) { return s == 0; }
    static bool Decides(std::uint32_t s) { return s == kWhite; }
};

template <typename Op>
[[gnu::always_inline]] inline void Put4(std::uint32_t* out, __m128i value) {
    auto* at = reinterpret_cast<__m128i*>(out);
    if (Op::kReadsPixels) value = Op::Apply(_mm_loadu_si128(at), value);
    _mm_storeu_si128(at, value);
}

// The values of four source bytes in one vector.
[[gnu::always_inline]] inline __m128i Gather4(const std::uint8_t* source, const std::uint32_t* table) {
    const __m128i a = _mm_cvtsi32_si128(static_cast<int>(table[source[0]]));
    const __m128i b = _mm_cvtsi32_si128(static_cast<int>(table[source[1]]));
    const __m128i c = _mm_cvtsi32_si128(static_cast<int>(table[source[2]]));
    const __m128i d = _mm_cvtsi32_si128(static_cast<int>(table[source[3]]));
    return _mm_unpacklo_epi64(_mm_unpacklo_epi32(a, b), _mm_unpacklo_epi32(c, d));
}

// A row's sixteen pixels (quads 4), or its last eight (quads 2), their
// source bytes in the low bytes of s. skipNeutral: the value of
// Op::kNeutral (each byte of neutral) Keeps the pixels. blackWhite: a
// mask's table, index 0 black and index 255 white.
template <typename Op, int quads, bool skipNeutral, bool blackWhite>
[[gnu::always_inline]] inline void Group(std::uint32_t* out, const std::uint8_t* source, __m128i s,
                                         const std::uint32_t* table, __m128i neutral) {
    constexpr int kBytes = 4 * quads;
    constexpr int kAll = (1 << kBytes) - 1;
    constexpr int kAllQuads = (1 << quads) - 1;
    auto* at = reinterpret_cast<__m128i*>(out);
    const __m128i zero = _mm_setzero_si128();
    const __m128i ones = _mm_set1_epi8(-1);
    if (Op::kMask && blackWhite) {
        int white = _mm_movemask_epi8(_mm_cmpeq_epi8(s, ones));
        int black = _mm_movemask_epi8(_mm_cmpeq_epi8(s, zero));
        if (quads != 4) white &= kAll, black &= kAll;
        if ((white | black) == kAll) {
            if (white == kAll) return;
            if (black == kAll) {
                _mm_storeu_si128(at, zero);
                _mm_storeu_si128(at + 1, zero);
                if (quads == 4) {
                    _mm_storeu_si128(at + 2, zero);
                    _mm_storeu_si128(at + 3, zero);
                }
                return;
            }
            // Byte b becomes the pixel b b b 0: black or white.
            const __m128i twice = _mm_unpacklo_epi8(s, s), once = _mm_unpacklo_epi8(s, zero);
            Put4<Op>(out, _mm_unpacklo_epi16(twice, once));
            Put4<Op>(out + 4, _mm_unpackhi_epi16(twice, once));
            if (quads == 4) {
                const __m128i twiceHigh = _mm_unpackhi_epi8(s, s), onceHigh = _mm_unpackhi_epi8(s, zero);
                Put4<Op>(out + 8, _mm_unpacklo_epi16(twiceHigh, onceHigh));
                Put4<Op>(out + 12, _mm_unpackhi_epi16(twiceHigh, onceHigh));
            }
            return;
        }
    }
    // Bit q: four q is the neutral index throughout.
    int passed = 0;
    if (skipNeutral) {
        const __m128i fours = _mm_cmpeq_epi32(_mm_cmpeq_epi8(s, neutral), ones);
        passed = _mm_movemask_ps(_mm_castsi128_ps(fours));
        if (quads != 4) passed &= kAllQuads;
        if (passed == kAllQuads) return;
    }
    if (Op::kRuns) {
        // One index throughout: each byte equals the next, but for the
        // last, which meets the zero shifted in.
        int same = _mm_movemask_epi8(_mm_cmpeq_epi8(s, _mm_srli_si128(s, 1))) | (1 << (kBytes - 1));
        if (quads != 4) same &= kAll;
        if (same == kAll) {
            const std::uint32_t value = table[source[0]];
            if (Op::Keeps(value)) return;
            const __m128i v = _mm_set1_epi32(static_cast<int>(value));
            if (Op::Decides(value)) {
                _mm_storeu_si128(at, v);
                _mm_storeu_si128(at + 1, v);
                if (quads == 4) {
                    _mm_storeu_si128(at + 2, v);
                    _mm_storeu_si128(at + 3, v);
                }
            } else {
                Put4<Op>(out, v);
                Put4<Op>(out + 4, v);
                if (quads == 4) {
                    Put4<Op>(out + 8, v);
                    Put4<Op>(out + 12, v);
                }
            }
            return;
        }
    }
    if (passed == 0) {
        Put4<Op>(out, Gather4(source, table));
        Put4<Op>(out + 4, Gather4(source + 4, table));
        if (quads == 4) {
            Put4<Op>(out + 8, Gather4(source + 8, table));
            Put4<Op>(out + 12, Gather4(source + 12, table));
        }
        return;
    }
    // A sprite's edge crosses the group.
    if (!(passed & 1)) Put4<Op>(out, Gather4(source, table));
    if (!(passed & 2)) Put4<Op>(out + 4, Gather4(source + 4, table));
    if (quads == 4) {
        if (!(passed & 4)) Put4<Op>(out + 8, Gather4(source + 8, table));
        if (!(passed & 8)) Put4<Op>(out + 12, Gather4(source + 12, table));
    }
}

template <typename Op, bool skipNeutral, bool blackWhite>
void RowWith(std::uint32_t* __restrict out, const std::uint8_t* __restrict source, std::int32_t count,
             const std::uint32_t* __restrict table) {
    const __m128i neutral = _mm_set1_epi8(static_cast<char>(Op::kNeutral));
    std::int32_t x = 0;
    for (; x + 16 <= count; x += 16) {
        const __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(source + x));
        Group<Op, 4, skipNeutral, blackWhite>(out + x, source + x, s, table, neutral);
    }
    if (x + 8 <= count) {
        const __m128i s = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(source + x));
        Group<Op, 2, skipNeutral, blackWhite>(out + x, source + x, s, table, neutral);
        x += 8;
    }
    if (x + 4 <= count) {
        Put4<Op>(out + x, Gather4(source + x, table));
        x += 4;
    }
    for (; x < count; ++x) out[x] = Op::Apply(out[x], table[source[x]]);
}

// The row by the checks its table allows, each a loop of its own.
template <typename Op>
void Row(std::uint32_t* out, const std::uint8_t* source, std::int32_t count, const std::uint32_t* table) {
    if constexpr (Op::kMask) {
        if (table[0] == 0 && table[255] == kWhite) return RowWith<Op, true, true>(out, source, count, table);
    }
    if constexpr (Op::kReadsPixels) {
        if (Op::Keeps(table[Op::kNeutral])) return RowWith<Op, true, false>(out, source, count, table);
    }
    RowWith<Op, false, false>(out, source, count, table);
}

void CopyRgbRowSse2(std::uint32_t* out, const std::uint8_t* source, std::int32_t count, const std::uint32_t* table) {
    Row<Copy>(out, source, count, table);
}

void AndRgbRowSse2(std::uint32_t* out, const std::uint8_t* source, std::int32_t count, const std::uint32_t* table) {
    Row<And>(out, source, count, table);
}

void OrRgbRowSse2(std::uint32_t* out, const std::uint8_t* source, std::int32_t count, const std::uint32_t* table) {
    Row<Or>(out, source, count, table);
}

}  // namespace

const RgbRowForm RgbRowFormList[] = {{"sse2", CopyRgbRowSse2, AndRgbRowSse2, OrRgbRowSse2},
                                     {"plain", CopyRgbRowPlain, AndRgbRowPlain, OrRgbRowPlain}};
const int RgbRowFormCount = 2;

}  // namespace w32
