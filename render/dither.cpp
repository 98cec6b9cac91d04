// Ordered dither of the sprite into the halftone palette, for 256-colour
// palette displays: each pixel's ramp colour goes to a cell of the palette's
// 6 x 6 x 6 colour cube, every component rounded up or down against one
// threshold of an 8 x 8 pattern that is anchored to the window.
#include "render/dither.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "render/dither_wide.h"
#include "render/renderer.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// LevelTable[v] = v div 51: the cube level (0 to 5) below a component value.
const BYTE LevelTable[256] = {
      0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,
      0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,
      0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,
      0,   0,   0,   1,   1,   1,   1,   1,   1,   1,   1,   1,   1,   1,   1,   1,
      1,   1,   1,   1,   1,   1,   1,   1,   1,   1,   1,   1,   1,   1,   1,   1,
      1,   1,   1,   1,   1,   1,   1,   1,   1,   1,   1,   1,   1,   1,   1,   1,
      1,   1,   1,   1,   1,   1,   2,   2,   2,   2,   2,   2,   2,   2,   2,   2,
      2,   2,   2,   2,   2,   2,   2,   2,   2,   2,   2,   2,   2,   2,   2,   2,
      2,   2,   2,   2,   2,   2,   2,   2,   2,   2,   2,   2,   2,   2,   2,   2,
      2,   2,   2,   2,   2,   2,   2,   2,   2,   3,   3,   3,   3,   3,   3,   3,
      3,   3,   3,   3,   3,   3,   3,   3,   3,   3,   3,   3,   3,   3,   3,   3,
      3,   3,   3,   3,   3,   3,   3,   3,   3,   3,   3,   3,   3,   3,   3,   3,
      3,   3,   3,   3,   3,   3,   3,   3,   3,   3,   3,   3,   4,   4,   4,   4,
      4,   4,   4,   4,   4,   4,   4,   4,   4,   4,   4,   4,   4,   4,   4,   4,
      4,   4,   4,   4,   4,   4,   4,   4,   4,   4,   4,   4,   4,   4,   4,   4,
      4,   4,   4,   4,   4,   4,   4,   4,   4,   4,   4,   4,   4,   4,   4,   5,
};

// ExcessTable[v] = v mod 51: how far a component stands above its level.
const BYTE ExcessTable[256] = {
      0,   1,   2,   3,   4,   5,   6,   7,   8,   9,  10,  11,  12,  13,  14,  15,
     16,  17,  18,  19,  20,  21,  22,  23,  24,  25,  26,  27,  28,  29,  30,  31,
     32,  33,  34,  35,  36,  37,  38,  39,  40,  41,  42,  43,  44,  45,  46,  47,
     48,  49,  50,   0,   1,   2,   3,   4,   5,   6,   7,   8,   9,  10,  11,  12,
     13,  14,  15,  16,  17,  18,  19,  20,  21,  22,  23,  24,  25,  26,  27,  28,
     29,  30,  31,  32,  33,  34,  35,  36,  37,  38,  39,  40,  41,  42,  43,  44,
     45,  46,  47,  48,  49,  50,   0,   1,   2,   3,   4,   5,   6,   7,   8,   9,
     10,  11,  12,  13,  14,  15,  16,  17,  18,  19,  20,  21,  22,  23,  24,  25,
     26,  27,  28,  29,  30,  31,  32,  33,  34,  35,  36,  37,  38,  39,  40,  41,
     42,  43,  44,  45,  46,  47,  48,  49,  50,   0,   1,   2,   3,   4,   5,   6,
      7,   8,   9,  10,  11,  12,  13,  14,  15,  16,  17,  18,  19,  20,  21,  22,
     23,  24,  25,  26,  27,  28,  29,  30,  31,  32,  33,  34,  35,  36,  37,  38,
     39,  40,  41,  42,  43,  44,  45,  46,  47,  48,  49,  50,   0,   1,   2,   3,
      4,   5,   6,   7,   8,   9,  10,  11,  12,  13,  14,  15,  16,  17,  18,  19,
     20,  21,  22,  23,  24,  25,  26,  27,  28,  29,  30,  31,  32,  33,  34,  35,
     36,  37,  38,  39,  40,  41,  42,  43,  44,  45,  46,  47,  48,  49,  50,   0,
};

// GreenStride[level] = 6 x level, BlueStride[level] = 36 x level: the cube
// index is red level + 6 x green level + 36 x blue level.
const BYTE GreenStride[6] = {0, 6, 12, 18, 24, 30};
const BYTE BlueStride[6] = {0, 36, 72, 108, 144, 180};

// ThresholdMatrix[i][j] = floor(51 x Bayer[j][i] / 64) of the 8 x 8 Bayer
// index matrix (0 to 63); i is the window column phase, j the stored-row phase.
constexpr BYTE ThresholdMatrix[8][8] = {
    { 0, 38,  9, 47,  2, 40, 11, 50},
    {25, 12, 35, 22, 27, 15, 37, 24},
    { 6, 44,  3, 41,  8, 47,  5, 43},
    {31, 19, 28, 15, 34, 21, 31, 18},
    { 1, 39, 11, 49,  0, 39, 10, 48},
    {27, 14, 36, 23, 26, 13, 35, 23},
    { 7, 46,  4, 43,  7, 45,  3, 42},
    {33, 20, 30, 17, 32, 19, 29, 16},
};

// CubeToHalftone[red + 6 x green + 36 x blue level]: the index of that cube
// colour in the halftone palette of a 256-colour display (its 6 x 6 x 6 cube
// part, with the pure and full-level colours at the fixed entries 249 to 255).
constexpr BYTE CubeToHalftone[216] = {
      0,  29,  30,  31,  32, 249,
     33,  34,  35,  36,  37,  38,
     39,  40,  41,  42,  43,  44,
     45,  46,  47,  48,  49,  50,
     51,  52,  53,  54,  55,  56,
    250, 250,  57,  58,  59, 251,
     60,  61,  62,  63,  64,  65,
     66,  67,  68,  69,  70,  71,
     72,  73,  74,  75,  76,  77,
     78,  79,  80,  81,  82,  83,
     84,  85,  86,  87,  88,  89,
    250,  90,  91,  92,  93,  94,
     95,  96,  97,  98,  99, 100,
    101, 102, 103, 104, 105, 106,
    107, 108, 109, 110, 111, 227,
    112, 113, 114, 115, 116, 117,
    118, 119, 151, 120, 121, 122,
    123, 124, 228, 125, 126, 229,
    133, 162, 135, 131, 132, 137,
    166, 134, 140, 130, 136, 143,
    138, 139, 174, 141, 142, 177,
    129, 144, 145, 146, 147, 148,
    149, 150, 157, 152, 153, 154,
    155, 156, 192, 158, 159, 160,
    161, 196, 163, 164, 165, 127,
    199, 167, 168, 169, 170, 171,
    172, 173, 207, 175, 176, 210,
    178, 179, 180, 181, 182, 183,
    184, 185, 186, 187, 188, 189,
    190, 191, 224, 193, 194, 195,
    252, 252, 197, 198, 128, 253,
    252, 200, 201, 202, 203, 204,
    205, 206, 230, 208, 209, 231,
    211, 212, 213, 214, 215, 216,
    217, 218, 219, 220, 221, 222,
    254, 223, 232, 225, 226, 255,
};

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

constexpr int kThresholds = 51;  // thresholds 0 to 50
static_assert(kThresholds % 3 == 0, "the table is built three thresholds at a time");

// A large sprite has many pixels of each shade; there the index of every
// shade at every threshold is worked out once per ramp, so that each pixel
// costs a single look-up. The table takes about as many instructions to
// build as it saves on 11000 pixels of a sprite cut by earlier positions
// (a sphere radius of about 52) when the ramp changes every frame.
constexpr std::int32_t kTableFromPixels = 11000;

struct DitherTables {
    alignas(16) ShadeEntry shade[256];
    alignas(16) BYTE table[kThresholds][256];  // [threshold][shade]: halftone index
    BYTE ramp[256][4];  // the ramp the entries were made from
    bool entriesBuilt;
    bool tableBuilt;
};
DitherTables Tables = {};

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

#if defined(__SSE2__)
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
#else
inline void OrderPair(std::int16_t& excessA, std::int16_t& componentA, std::int16_t& excessB,
                      std::int16_t& componentB) {
    const bool swap = excessB > excessA;
    const std::int16_t highExcess = swap ? excessB : excessA, lowExcess = swap ? excessA : excessB;
    const std::int16_t highComponent = swap ? componentB : componentA, lowComponent = swap ? componentA : componentB;
    excessA = highExcess;
    excessB = lowExcess;
    componentA = highComponent;
    componentB = lowComponent;
}
#endif

#if defined(__SSE2__)
// value x factor for values below 1024 and factors below 64, as the high
// half of (value x 64) x (factor x 1024): two instructions, where the
// compiler would spell out a constant low-half multiply as shifts and adds.
inline __m128i TimesSmall(__m128i value, int factor) {
    return _mm_mulhi_epu16(_mm_slli_epi16(value, 6), _mm_set1_epi16(static_cast<short>(factor << 10)));
}
#endif

void BuildEntries(DitherTables* __restrict tables, const BYTE* __restrict ramp) {
    // The components by remainder, highest first, and the cube cell below
    // the colour. v div 51 is the high half of v x 1286 for every byte v.
    // Everything fits in 16 bits, eight shades to a vector. The remainders
    // go straight into the entries; their index halves follow from the
    // step table.
    alignas(16) std::uint16_t code[256];
#if defined(__SSE2__)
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
        __m128i* entries = reinterpret_cast<__m128i*>(&tables->shade[k]);
        _mm_store_si128(entries, _mm_unpacklo_epi32(excessFirst, zero));
        _mm_store_si128(entries + 1, _mm_unpackhi_epi32(excessFirst, zero));
        _mm_store_si128(entries + 2, _mm_unpacklo_epi32(excessSecond, zero));
        _mm_store_si128(entries + 3, _mm_unpackhi_epi32(excessSecond, zero));
    }
#else
    for (int k = 0; k < 256; ++k) {
        const std::uint16_t red = ramp[4 * k], green = ramp[4 * k + 1], blue = ramp[4 * k + 2];
        const std::uint16_t redLevel = static_cast<std::uint16_t>((std::uint32_t(red) * 1286u) >> 16),
                            greenLevel = static_cast<std::uint16_t>((std::uint32_t(green) * 1286u) >> 16),
                            blueLevel = static_cast<std::uint16_t>((std::uint32_t(blue) * 1286u) >> 16);
        std::int16_t e0 = static_cast<std::int16_t>(red - 51 * redLevel),
                     e1 = static_cast<std::int16_t>(green - 51 * greenLevel),
                     e2 = static_cast<std::int16_t>(blue - 51 * blueLevel);
        std::int16_t c0 = 0, c1 = 1, c2 = 2;
        OrderPair(e0, c0, e1, c1);
        OrderPair(e0, c0, e2, c2);
        OrderPair(e1, c1, e2, c2);
        const std::uint16_t cell = static_cast<std::uint16_t>(redLevel + 6 * greenLevel + 36 * blueLevel);
        code[k] = static_cast<std::uint16_t>(cell * 6 + 2 * c0 + (c1 > c2 ? 1 : 0));
        ShadeEntry& entry = tables->shade[k];
        entry.excess[0] = 1;
        entry.excess[1] = static_cast<BYTE>(e0);
        entry.excess[2] = static_cast<BYTE>(e1);
        entry.excess[3] = static_cast<BYTE>(e2);
    }
#endif
    for (int k = 0; k < 256; ++k) std::memcpy(tables->shade[k].index, &CubeSteps.entry[code[k]], 4);
}

// A pixel's index from its shade's entry, one at a time.
inline BYTE IndexAt(const ShadeEntry& entry, BYTE threshold) {
    unsigned index = entry.index[0];
    index += entry.excess[1] > threshold ? entry.index[1] : 0u;
    index += entry.excess[2] > threshold ? entry.index[2] : 0u;
    index += entry.excess[3] > threshold ? entry.index[3] : 0u;
    return static_cast<BYTE>(index);
}

// Every shade's index at every threshold. Sixteen shades at a time: their
// entries turned into one vector per entry byte, then each threshold's
// indices in a few byte operations.
void BuildTable(DitherTables* __restrict tables) {
#if defined(__SSE2__)
    for (int group = 0; group < 256; group += 16) {
        // Sixteen entries of eight bytes, two to a vector: four rounds of
        // interleaving the vector halves turn them into eight vectors of
        // sixteen, one for each entry byte.
        __m128i v[8];
        for (int p = 0; p < 8; ++p) v[p] = _mm_load_si128(reinterpret_cast<const __m128i*>(&tables->shade[group + 2 * p]));
        for (int round = 0; round < 4; ++round) {
            __m128i w[8];
            for (int p = 0; p < 4; ++p) {
                w[2 * p] = _mm_unpacklo_epi8(v[p], v[p + 4]);
                w[2 * p + 1] = _mm_unpackhi_epi8(v[p], v[p + 4]);
            }
            for (int p = 0; p < 8; ++p) v[p] = w[p];
        }
        const __m128i e0 = v[1], e1 = v[2], e2 = v[3];
        const __m128i none = v[4], step1 = v[5], step2 = v[6], step3 = v[7];
        auto indicesAt = [&](__m128i threshold) {
            __m128i index = _mm_add_epi8(none, _mm_and_si128(_mm_cmpgt_epi8(e0, threshold), step1));
            index = _mm_add_epi8(index, _mm_and_si128(_mm_cmpgt_epi8(e1, threshold), step2));
            return _mm_add_epi8(index, _mm_and_si128(_mm_cmpgt_epi8(e2, threshold), step3));
        };
        // Three thresholds to a loop step (51 is 3 x 17).
        const __m128i one = _mm_set1_epi8(1);
        __m128i threshold = _mm_setzero_si128();
        for (int t = 0; t < kThresholds; t += 3) {
            const __m128i second = _mm_add_epi8(threshold, one), third = _mm_add_epi8(second, one);
            _mm_store_si128(reinterpret_cast<__m128i*>(&tables->table[t][group]), indicesAt(threshold));
            _mm_store_si128(reinterpret_cast<__m128i*>(&tables->table[t + 1][group]), indicesAt(second));
            _mm_store_si128(reinterpret_cast<__m128i*>(&tables->table[t + 2][group]), indicesAt(third));
            threshold = _mm_add_epi8(third, one);
        }
    }
#else
    for (int t = 0; t < kThresholds; ++t)
        for (int k = 0; k < 256; ++k) tables->table[t][k] = IndexAt(tables->shade[k], static_cast<BYTE>(t));
#endif
}

#if defined(__SSE2__)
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

// Sixteen pixels: eight and eight more, at the same column phases.
inline void DitherSixteen(const ShadeEntry* __restrict entries, const BYTE* __restrict shades, BYTE* __restrict out,
                          const __m128i* patterns) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_packus_epi16(EightIndices(entries, shades, patterns),
                                                                       EightIndices(entries, shades + 8, patterns)));
}

inline void DitherEight(const ShadeEntry* __restrict entries, const BYTE* __restrict shades, BYTE* __restrict out,
                        const __m128i* patterns) {
    const __m128i indices = EightIndices(entries, shades, patterns);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(out), _mm_packus_epi16(indices, indices));
}

inline void LoadPatterns(const std::uint64_t* from, __m128i* patterns) {
    for (int q = 0; q < 4; ++q) patterns[q] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + 2 * q));
}
#endif

// Columns first to end of one stored row from the entries, by vectors where
// the row is at least sixteen wide; rowPatterns are the row's threshold
// patterns by column phase, columnBase the column phase of column 0.
// Pixels are pure functions of shade and position, so a last group of
// sixteen or eight may be laid over columns already written.
void DitherSpan(const ShadeEntry* __restrict entries, const BYTE* __restrict shades, BYTE* __restrict out,
                std::int32_t first, std::int32_t end, std::int32_t width, const std::uint64_t* rowPatterns,
                std::uint32_t columnBase) {
    if (first >= end) return;
#if defined(__SSE2__)
    if (width >= 16) {
        std::int32_t c = first;
        __m128i patterns[4];
        LoadPatterns(rowPatterns + ((columnBase + static_cast<std::uint32_t>(c)) & 7u), patterns);
        for (; c + 16 <= end; c += 16) DitherSixteen(entries, shades + c, out + c, patterns);
        if (end - c > 8) {
            const std::int32_t last = end >= 16 ? end - 16 : 0;
            LoadPatterns(rowPatterns + ((columnBase + static_cast<std::uint32_t>(last)) & 7u), patterns);
            DitherSixteen(entries, shades + last, out + last, patterns);
        } else if (end > c) {
            const std::int32_t last = end >= 8 ? end - 8 : 0;
            LoadPatterns(rowPatterns + ((columnBase + static_cast<std::uint32_t>(last)) & 7u), patterns);
            DitherEight(entries, shades + last, out + last, patterns);
        }
        return;
    }
#else
    (void)width;
#endif
    for (std::int32_t c = first; c < end; ++c)
        out[c] = IndexAt(entries[shades[c]], ThresholdOf(rowPatterns[(columnBase + static_cast<std::uint32_t>(c)) & 7u]));
}

// Columns first to end of one stored row from the table; tables[k] is the
// table row of the threshold of columns c with c mod 8 = k. first is a
// multiple of 8. The pointers are not marked as not aliasing, which keeps
// the compiler from gathering the eight byte stores into one word by shifts.
// The eight look-ups of a group are written out, each table row in a
// register of its own: as a loop over the eight rows the span takes a few
// per cent more instructions.
void LookUpSpan(const BYTE* const* tables, const BYTE* shades, BYTE* out, std::int32_t first, std::int32_t end) {
    const BYTE* t0 = tables[0];
    const BYTE* t1 = tables[1];
    const BYTE* t2 = tables[2];
    const BYTE* t3 = tables[3];
    const BYTE* t4 = tables[4];
    const BYTE* t5 = tables[5];
    const BYTE* t6 = tables[6];
    const BYTE* t7 = tables[7];
    const auto eight = [&](std::int32_t at) {
        out[at] = t0[shades[at]];
        out[at + 1] = t1[shades[at + 1]];
        out[at + 2] = t2[shades[at + 2]];
        out[at + 3] = t3[shades[at + 3]];
        out[at + 4] = t4[shades[at + 4]];
        out[at + 5] = t5[shades[at + 5]];
        out[at + 6] = t6[shades[at + 6]];
        out[at + 7] = t7[shades[at + 7]];
    };
    std::int32_t c = first;
    for (; c + 16 <= end; c += 16) {
        eight(c);
        eight(c + 8);
    }
    if (c + 8 <= end) {
        eight(c);
        c += 8;
    }
    for (; c < end; ++c) out[c] = tables[c & 7][shades[c]];
}

// Shade 0, the sprite's background, is most of every frame. Where its index
// is the same at every threshold, the runs of background pixels at either
// end of a row are written whole, sixteen and then eight at a time, and the
// columns between are left.
inline std::uint64_t EightShades(const BYTE* shades) {
    std::uint64_t run;
    std::memcpy(&run, shades, sizeof run);
    return run;
}

inline void TrimBackground(const BYTE* __restrict shades, BYTE* __restrict out, std::int32_t width,
                           std::uint64_t backgroundRun, std::int32_t& first, std::int32_t& end) {
    std::int32_t c = 0;
    for (; c + 16 <= width; c += 16) {
        if ((EightShades(shades + c) | EightShades(shades + c + 8)) != 0) break;
        std::memcpy(out + c, &backgroundRun, sizeof backgroundRun);
        std::memcpy(out + c + 8, &backgroundRun, sizeof backgroundRun);
    }
    if (c + 8 <= width && EightShades(shades + c) == 0) {
        std::memcpy(out + c, &backgroundRun, sizeof backgroundRun);
        c += 8;
    }
    std::int32_t e = width;
    for (; e - 16 >= c; e -= 16) {
        if ((EightShades(shades + e - 16) | EightShades(shades + e - 8)) != 0) break;
        std::memcpy(out + e - 16, &backgroundRun, sizeof backgroundRun);
        std::memcpy(out + e - 8, &backgroundRun, sizeof backgroundRun);
    }
    if (e - 8 >= c && EightShades(shades + e - 8) == 0) {
        std::memcpy(out + e - 8, &backgroundRun, sizeof backgroundRun);
        e -= 8;
    }
    first = c;
    end = e;
}

}  // namespace

DitherPhase DitherPhaseAt(std::int32_t x, std::int32_t y) {
    // Phases are taken modulo 8 by masking the two's-complement sum, which
    // is the floor remainder also left of the window. The sums wrap in
    // unsigned arithmetic, where the low three bits are still right.
    return {static_cast<std::uint32_t>(x),
            static_cast<std::uint32_t>(y) + static_cast<std::uint32_t>(Renderer.SurfaceHeight)};
}

void DitherToHalftone(std::int32_t x, std::int32_t y) {
    SettleShadeImage();
    RendererState& s = Renderer;
    DibSurface* source = s.ShadeImage;
    DibSurface* target = s.DitherImage;
    const std::int32_t width = DibWidth(source);
    const std::int32_t height = DibHeight(source);
    const DitherPhase phase = DitherPhaseAt(x, y);
    const std::uint32_t columnBase = phase.columnBase;
    const std::uint32_t rowBase = phase.rowBase;
    // Both surfaces are 8-bit and of one size: rows of the width rounded up
    // to whole 32-bit words, as PixelAddress counts them.
    const std::ptrdiff_t stride = (static_cast<std::ptrdiff_t>(width) + 3) / 4 * 4;
    const BYTE* sourceBits = SurfaceBits(source);
    BYTE* targetBits = SurfaceBits(target);
    if (DitherWide(s.ColourRamp, sourceBits, targetBits, width, height, stride, columnBase, rowBase)) return;

    const BYTE* ramp = &s.ColourRamp[0][0];
    DitherTables* tables = &Tables;
    if (!tables->entriesBuilt || std::memcmp(tables->ramp, ramp, sizeof tables->ramp) != 0) {
        BuildEntries(tables, ramp);
        std::memcpy(tables->ramp, ramp, sizeof tables->ramp);
        tables->entriesBuilt = true;
        tables->tableBuilt = false;
    }
    // When the background colour sits exactly on cube levels (black always
    // does), its index is the same at every threshold.
    const ShadeEntry& background = tables->shade[0];
    const bool flatBackground = background.excess[1] == 0;
    const std::uint64_t backgroundRun = 0x0101010101010101ull * background.index[0];
    const bool byTable = static_cast<std::int64_t>(width) * height >= kTableFromPixels;
    if (byTable && !tables->tableBuilt) {
        BuildTable(tables);
        tables->tableBuilt = true;
    }
    if (byTable) {
        // The table row of each row phase's and column position's threshold.
        const BYTE* rowTables[8][8];
        for (std::uint32_t j = 0; j < 8; ++j)
            for (std::uint32_t k = 0; k < 8; ++k) rowTables[j][k] = tables->table[ThresholdMatrix[(columnBase + k) & 7u][j]];
        for (std::int32_t row = 0; row < height; ++row) {
            const BYTE* shades = sourceBits + stride * row;
            BYTE* out = targetBits + stride * row;
            std::int32_t first = 0, end = width;
            if (flatBackground) TrimBackground(shades, out, width, backgroundRun, first, end);
            LookUpSpan(rowTables[(rowBase + static_cast<std::uint32_t>(row)) & 7u], shades, out, first, end);
        }
    } else {
        const ShadeEntry* entries = tables->shade;
        for (std::int32_t row = 0; row < height; ++row) {
            const BYTE* shades = sourceBits + stride * row;
            BYTE* out = targetBits + stride * row;
            std::int32_t first = 0, end = width;
            if (flatBackground) TrimBackground(shades, out, width, backgroundRun, first, end);
            DitherSpan(entries, shades, out, first, end, width,
                       ThresholdPatterns.pattern[(rowBase + static_cast<std::uint32_t>(row)) & 7u], columnBase);
        }
    }
}
