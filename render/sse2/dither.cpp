// The dither's pass in 16-byte vectors (SSE2, which every x86-64 processor
// has), beside the plain one: the same bytes, several times faster.
//
// For each shade the pass makes an eight-byte entry from the ramp (see
// ShadeEntry); a pixel's index is then the entry's index bytes that its
// threshold lets stand, summed, two pixels to a vector. Sixteen pixels of
// background are stored whole.
#include <emmintrin.h>

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "render/dither.h"

namespace {

// For each shade an eight-byte entry: a 1, then the remainders of its ramp
// colour's components, highest first; then its halftone index when no
// component rises, and the steps of that index (mod 256) as the first,
// second and third component by remainder rises too. Every component whose
// remainder stands above the threshold rises one level, so a pixel's index
// is the first index plus the steps of those remainders above its threshold.
// A remainder of 0 never stands above one, and its step is never taken.
// The leading 1 stands above the 0 that the vector pass compares it with,
// which keeps the first index in the sum.
struct ShadeEntry {
    BYTE excess[4];  // 1, then the remainders highest first
    BYTE index[4];   // the index at no rise, then the steps
};

// CubeSteps.entry[cell x 6 + order]: the first index and the three steps of
// an entry on cube cell `cell` whose components rise in the order `order`:
// twice the component (0 red, 1 green, 2 blue) that rises first, plus 1
// where of the other two the higher-numbered rises second. A rise that
// would leave the cube belongs to a remainder of 0 (a component at the top
// level is 255); it and the rises after it get a step of 0.
struct CubeStepTable {
    std::uint32_t entry[216 * 6];
};

constexpr CubeStepTable MakeCubeSteps() {
    CubeStepTable steps{};
    const int stride[3] = {1, 6, 36};
    for (int cell = 0; cell < 216; ++cell) {
        for (int order = 0; order < 6; ++order) {
            const int first = order / 2;
            const int lower = first == 0 ? 1 : 0, upper = first == 2 ? 1 : 2;
            const int component[3] = {first, (order & 1) ? upper : lower, (order & 1) ? lower : upper};
            int level[3] = {cell % 6, cell / 6 % 6, cell / 36};
            int at = cell;
            bool inside = true;
            int index[4] = {CubeToHalftone[cell], 0, 0, 0};
            for (int n = 0; n < 3; ++n) {
                if (level[component[n]] == 5) inside = false;
                if (inside) {
                    ++level[component[n]];
                    at += stride[component[n]];
                }
                index[n + 1] = inside ? CubeToHalftone[at] : index[n];
            }
            std::uint32_t packed = static_cast<std::uint32_t>(index[0]);
            for (int n = 1; n < 4; ++n) packed |= static_cast<std::uint32_t>((index[n] - index[n - 1]) & 0xFF) << (8 * n);
            steps.entry[cell * 6 + order] = packed;
        }
    }
    return steps;
}
constexpr CubeStepTable CubeSteps = MakeCubeSteps();

// ThresholdPatterns.pattern[j][i]: what an entry is compared with at row
// phase j and column phase i mod 8: 0 against its leading 1, the threshold
// against each remainder, and 127 against the index bytes (which no signed
// byte exceeds). Sixteen columns, so that eight phases in a row start at
// any of them.
struct ThresholdPatternTable {
    std::uint64_t pattern[8][16];
};

constexpr ThresholdPatternTable MakeThresholdPatterns() {
    ThresholdPatternTable patterns{};
    for (int j = 0; j < 8; ++j) {
        for (int i = 0; i < 16; ++i) {
            const std::uint64_t t = ThresholdMatrix[i & 7][j];
            patterns.pattern[j][i] = (t << 8) | (t << 16) | (t << 24) | 0x7F7F7F7F00000000ull;
        }
    }
    return patterns;
}
constexpr ThresholdPatternTable ThresholdPatterns = MakeThresholdPatterns();

inline BYTE ThresholdOf(std::uint64_t pattern) { return static_cast<BYTE>(pattern >> 8); }

// One compare-exchange of the sort by remainder over eight shades: the
// pair swaps where the second stands strictly higher.
inline void OrderPair(__m128i& excessA, __m128i& componentA, __m128i& excessB, __m128i& componentB) {
    const __m128i swap = _mm_cmpgt_epi16(excessB, excessA);
    const __m128i high = _mm_max_epi16(excessA, excessB), low = _mm_min_epi16(excessA, excessB);
    const __m128i flip = _mm_and_si128(_mm_xor_si128(componentA, componentB), swap);
    excessA = high;
    excessB = low;
    componentA = _mm_xor_si128(componentA, flip);
    componentB = _mm_xor_si128(componentB, flip);
}

// value x factor for values below 1024 and factors below 64, as the high
// half of (value x 64) x (factor x 1024): two instructions, where the
// compiler would spell out a constant low-half multiply as shifts and adds.
inline __m128i TimesSmall(__m128i value, int factor) {
    return _mm_mulhi_epu16(_mm_slli_epi16(value, 6), _mm_set1_epi16(static_cast<short>(factor << 10)));
}
void BuildEntries(ShadeEntry* __restrict shade, const BYTE* __restrict ramp) {
    // The components by remainder, highest first, and the cube cell below
    // the colour. v div 51 is the high half of v x 1286 for every byte v.
    // Everything fits in 16 bits, eight shades to a vector. The remainders
    // go straight into the entries; their index halves follow from the
    // step table.
    alignas(16) std::uint16_t code[256];
    const __m128i lowByte = _mm_set1_epi16(0x00FF), lowWordByte = _mm_set1_epi32(0xFF);
    const __m128i levelMultiplier = _mm_set1_epi16(1286);
    const __m128i zero = _mm_setzero_si128();
    for (int k = 0; k < 256; k += 8) {
        const __m128i first = _mm_loadu_si128(reinterpret_cast<const __m128i*>(ramp + 4 * k));
        const __m128i second = _mm_loadu_si128(reinterpret_cast<const __m128i*>(ramp + 4 * k + 16));
        // Red and green as one 16-bit lane each shade, sign-extended so that
        // the saturating pack keeps it whole.
        const __m128i redGreen = _mm_packs_epi32(_mm_srai_epi32(_mm_slli_epi32(first, 16), 16),
                                                 _mm_srai_epi32(_mm_slli_epi32(second, 16), 16));
        const __m128i red = _mm_and_si128(redGreen, lowByte);
        const __m128i green = _mm_srli_epi16(redGreen, 8);
        const __m128i blue = _mm_packs_epi32(_mm_and_si128(_mm_srli_epi32(first, 16), lowWordByte),
                                             _mm_and_si128(_mm_srli_epi32(second, 16), lowWordByte));
        const __m128i redLevel = _mm_mulhi_epu16(red, levelMultiplier);
        const __m128i greenLevel = _mm_mulhi_epu16(green, levelMultiplier);
        const __m128i blueLevel = _mm_mulhi_epu16(blue, levelMultiplier);
        __m128i e0 = _mm_sub_epi16(red, TimesSmall(redLevel, 51));
        __m128i e1 = _mm_sub_epi16(green, TimesSmall(greenLevel, 51));
        __m128i e2 = _mm_sub_epi16(blue, TimesSmall(blueLevel, 51));
        __m128i c0 = zero, c1 = _mm_set1_epi16(1), c2 = _mm_set1_epi16(2);
        OrderPair(e0, c0, e1, c1);
        OrderPair(e0, c0, e2, c2);
        OrderPair(e1, c1, e2, c2);
        const __m128i cell =
            _mm_add_epi16(_mm_add_epi16(redLevel, TimesSmall(greenLevel, 6)), TimesSmall(blueLevel, 36));
        const __m128i order = _mm_sub_epi16(_mm_add_epi16(c0, c0), _mm_cmpgt_epi16(c1, c2));
        _mm_store_si128(reinterpret_cast<__m128i*>(code + k), _mm_add_epi16(TimesSmall(cell, 6), order));
        const __m128i low = _mm_or_si128(_mm_set1_epi16(1), _mm_slli_epi16(e0, 8));
        const __m128i high = _mm_or_si128(e1, _mm_slli_epi16(e2, 8));
        const __m128i excessFirst = _mm_unpacklo_epi16(low, high), excessSecond = _mm_unpackhi_epi16(low, high);
        __m128i* entries = reinterpret_cast<__m128i*>(&shade[k]);
        _mm_store_si128(entries, _mm_unpacklo_epi32(excessFirst, zero));
        _mm_store_si128(entries + 1, _mm_unpackhi_epi32(excessFirst, zero));
        _mm_store_si128(entries + 2, _mm_unpacklo_epi32(excessSecond, zero));
        _mm_store_si128(entries + 3, _mm_unpackhi_epi32(excessSecond, zero));
    }
    for (int k = 0; k < 256; ++k) std::memcpy(shade[k].index, &CubeSteps.entry[code[k]], 4);
}

// A pixel's index from its shade's entry, one at a time.
inline BYTE IndexAt(const ShadeEntry& entry, BYTE threshold) {
    unsigned index = entry.index[0];
    index += entry.excess[1] > threshold ? entry.index[1] : 0u;
    index += entry.excess[2] > threshold ? entry.index[2] : 0u;
    index += entry.excess[3] > threshold ? entry.index[3] : 0u;
    return static_cast<BYTE>(index);
}

// Two pixels' indices, each in the low byte of its 64-bit half: the pair's
// entries compared with their threshold patterns, the compare results moved
// onto the index bytes, and the index bytes left standing summed.
inline __m128i PairIndices(const ShadeEntry* __restrict entries, BYTE first, BYTE second, __m128i patterns) {
    __m128i pair = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(&entries[first]));
    pair = _mm_castpd_si128(_mm_loadh_pd(_mm_castsi128_pd(pair), reinterpret_cast<const double*>(&entries[second])));
    const __m128i above = _mm_slli_epi64(_mm_cmpgt_epi8(pair, patterns), 32);
    return _mm_sad_epu8(_mm_and_si128(above, pair), _mm_setzero_si128());
}

// Eight pixels' indices, in the low bytes of eight 16-bit lanes (the sums
// fit in 16 bits); patterns[q] holds the threshold patterns of pixels 2q
// and 2q + 1.
inline __m128i EightIndices(const ShadeEntry* __restrict entries, const BYTE* __restrict shades,
                            const __m128i* patterns) {
    const __m128i p0 = PairIndices(entries, shades[0], shades[1], patterns[0]);
    const __m128i p1 = PairIndices(entries, shades[2], shades[3], patterns[1]);
    const __m128i p2 = PairIndices(entries, shades[4], shades[5], patterns[2]);
    const __m128i p3 = PairIndices(entries, shades[6], shades[7], patterns[3]);
    return _mm_and_si128(_mm_packs_epi32(_mm_packs_epi32(p0, p1), _mm_packs_epi32(p2, p3)), _mm_set1_epi16(0x00FF));
}

// Sixteen pixels: eight and eight more, at the same column phases. Where
// background is given (the index of shade 0, the same at every threshold,
// in every byte) the pixels of eight shades 0 take it without a look-up:
// most of a frame's sprite is background.
inline void DitherSixteen(const ShadeEntry* __restrict entries, const BYTE* __restrict shades, BYTE* __restrict out,
                          const __m128i* patterns, const __m128i* background) {
    __m128i* to = reinterpret_cast<__m128i*>(out);
    int zeros = 0;
    if (background != nullptr) {
        const __m128i sixteen = _mm_loadu_si128(reinterpret_cast<const __m128i*>(shades));
        zeros = _mm_movemask_epi8(_mm_cmpeq_epi8(sixteen, _mm_setzero_si128()));
        if (zeros == 0xFFFF) {
            _mm_storeu_si128(to, *background);
            return;
        }
    }
    const auto eight = [&](int half) {
        if (((zeros >> (8 * half)) & 0xFF) == 0xFF) return _mm_unpacklo_epi8(*background, _mm_setzero_si128());
        return EightIndices(entries, shades + 8 * half, patterns);
    };
    _mm_storeu_si128(to, _mm_packus_epi16(eight(0), eight(1)));
}

inline void DitherEight(const ShadeEntry* __restrict entries, const BYTE* __restrict shades, BYTE* __restrict out,
                        const __m128i* patterns) {
    const __m128i indices = EightIndices(entries, shades, patterns);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(out), _mm_packus_epi16(indices, indices));
}

inline void LoadPatterns(const std::uint64_t* from, __m128i* patterns) {
    for (int q = 0; q < 4; ++q) patterns[q] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + 2 * q));
}
// One stored row of width pixels from the entries, by vectors where the row
// is at least sixteen wide; rowPatterns are the row's threshold patterns by
// column phase, columnBase the column phase of column 0, background as for
// DitherSixteen. Pixels are pure functions of shade and position, so a last
// group of sixteen or eight may be laid over columns already written.
void DitherRow(const ShadeEntry* __restrict entries, const BYTE* __restrict shades, BYTE* __restrict out,
               std::int32_t width, const std::uint64_t* rowPatterns, std::uint32_t columnBase,
               const __m128i* background) {
    const std::int32_t end = width;
    if (width >= 16) {
        std::int32_t c = 0;
        __m128i patterns[4];
        LoadPatterns(rowPatterns + ((columnBase + static_cast<std::uint32_t>(c)) & 7u), patterns);
        for (; c + 16 <= end; c += 16) DitherSixteen(entries, shades + c, out + c, patterns, background);
        if (end - c > 8) {
            const std::int32_t last = end >= 16 ? end - 16 : 0;
            LoadPatterns(rowPatterns + ((columnBase + static_cast<std::uint32_t>(last)) & 7u), patterns);
            DitherSixteen(entries, shades + last, out + last, patterns, background);
        } else if (end > c) {
            const std::int32_t last = end >= 8 ? end - 8 : 0;
            LoadPatterns(rowPatterns + ((columnBase + static_cast<std::uint32_t>(last)) & 7u), patterns);
            DitherEight(entries, shades + last, out + last, patterns);
        }
        return;
    }
    for (std::int32_t c = 0; c < end; ++c)
        out[c] = IndexAt(entries[shades[c]], ThresholdOf(rowPatterns[(columnBase + static_cast<std::uint32_t>(c)) & 7u]));
}

void DitherRowsSse2(const DitherJob& job) {
    alignas(16) ShadeEntry entries[256];
    BuildEntries(entries, &job.Ramp[0][0]);
    // When the background colour sits exactly on cube levels (black always
    // does), its index is the same at every threshold.
    const ShadeEntry& background = entries[0];
    const __m128i backgroundRun = _mm_set1_epi8(static_cast<char>(background.index[0]));
    const __m128i* flat = background.excess[1] == 0 ? &backgroundRun : nullptr;
    for (std::int32_t row = 0; row < job.Height; ++row) {
        DitherRow(entries, job.Shades + job.Stride * row, job.Out + job.Stride * row, job.Width,
                  ThresholdPatterns.pattern[(job.RowBase + static_cast<std::uint32_t>(row)) & 7u], job.ColumnBase,
                  flat);
    }
}

}  // namespace

const DitherForm DitherFormList[] = {{"sse2", DitherRowsSse2}, {"plain", DitherRowsPlain}};
const int DitherFormCount = 2;
