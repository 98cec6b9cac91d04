// The dither pass on x86 processors with AVX-512 BW and VBMI, chosen at run
// time: 64 pixels a vector, every table the pass needs held in registers.
// Each shade is looked up in four 256-byte tables made from the ramp at
// every call (the three remainders of its colour and the cube cell below it,
// themselves looked up per component), each by two two-table byte permutes;
// the remainders are set against the row's thresholds, the rises added to
// the cell by byte shuffles (no compare into a mask register), and the cell
// looked up in the halftone index table the same way. Row ends are masked,
// so no row needs a scalar tail and no byte past a row is read or written.
// Gives the same bytes as the 16-byte passes. Where shade 0 comes out as one
// index at every threshold, a step of shade 0 alone is stored as that index;
// in rows of more than one step, a step whose shades all lie in one half of
// the tables looks them up in that half alone.
#include <cstring>
#include <immintrin.h>

#include "render/byte_permutes.h"
#include "render/dither.h"
#include "render/dither_wide.h"

namespace {

bool Enabled = true;

// What the pass looks up: four tables made from the ramp at every call, and
// the constant tables they are made with (once).
struct WideTables {
    alignas(64) BYTE excess[3][256];  // red, green, blue: the component mod 51
    alignas(64) BYTE cell[256];       // red + 6 x green + 36 x blue level
    alignas(64) BYTE halftone[256];   // CubeToHalftone, padded to four vectors
    alignas(64) BYTE remainder[256];  // ExcessTable
    alignas(64) BYTE levelStep[3][256];  // LevelTable times 1, 6 and 36
    BYTE columns[8][16];              // [j][i]: 1 + the threshold at row phase j, column phase i mod 8
    bool constantsKnown;
};
WideTables Tables = {};

void LoadConstants(WideTables* tables) {
    std::memcpy(tables->halftone, CubeToHalftone, sizeof CubeToHalftone);
    std::memcpy(tables->remainder, ExcessTable, sizeof tables->remainder);
    const int stride[3] = {1, 6, 36};
    for (int c = 0; c < 3; ++c)
        for (int v = 0; v < 256; ++v) tables->levelStep[c][v] = static_cast<BYTE>(stride[c] * LevelTable[v]);
    for (int j = 0; j < 8; ++j)
        for (int i = 0; i < 16; ++i) tables->columns[j][i] = static_cast<BYTE>(ThresholdMatrix[i & 7][j] + 1);
    tables->constantsKnown = true;
}

}  // namespace

#pragma GCC push_options
#pragma GCC target("avx512f,avx512bw,avx512vbmi")

namespace {

// A 256-byte table in four vectors: its lower half in the first two, its
// upper half in the other two. They are named members, not an array, so
// that the compiler keeps all five tables in registers through the loop
// instead of reloading them from the stack at every look-up.
struct Table {
    __m512i low0, low1, high0, high1;
};

inline Table LoadTable(const BYTE* bytes) {
    Table table;
    table.low0 = _mm512_load_si512(bytes);
    table.low1 = _mm512_load_si512(bytes + 64);
    table.high0 = _mm512_load_si512(bytes + 128);
    table.high1 = _mm512_load_si512(bytes + 192);
    return table;
}

// table[index] for 64 indices: the lanes whose index has its top bit set
// take the upper half of the table, by one permute over two vectors (which
// reads the index's low seven bits) that leaves the other lanes' indices
// as they are, and those take the lower half by a second one, with no
// blend between.
inline __m512i LookUp(const Table& table, __m512i index, __mmask64 upper) {
    const __m512i high = _mm512_mask2_permutex2var_epi8(table.high0, index, upper, table.high1);
    return _mm512_mask2_permutex2var_epi8(table.low0, high, _knot_mask64(upper), table.low1);
}

// The red, green and blue bytes of 64 ramp entries (four vectors of
// entries, red first): two byte permutes over each pair of vectors gather
// the pair's reds and greens, and its blues, into vector halves, which two
// quarter shuffles then join.
struct Planes {
    __m512i red, green, blue;
};

inline Planes SplitEntries(const BYTE* entries) {
    // Byte i of the first pick is the red (i below 32) or the green (i of 32
    // on) of entry i mod 32 of the pair; of the second, the blue.
    alignas(64) static const struct Picks {
        BYTE redGreen[64], blue[64];
        constexpr Picks() : redGreen(), blue() {
            for (int i = 0; i < 64; ++i) {
                redGreen[i] = static_cast<BYTE>(4 * (i % 32) + i / 32);
                blue[i] = static_cast<BYTE>(4 * (i % 32) + 2);
            }
        }
    } picks;
    const __m512i redGreen = _mm512_load_si512(picks.redGreen), blue = _mm512_load_si512(picks.blue);
    const __m512i q0 = _mm512_loadu_si512(entries), q1 = _mm512_loadu_si512(entries + 64);
    const __m512i q2 = _mm512_loadu_si512(entries + 128), q3 = _mm512_loadu_si512(entries + 192);
    const __m512i first = _mm512_permutex2var_epi8(q0, redGreen, q1);
    const __m512i second = _mm512_permutex2var_epi8(q2, redGreen, q3);
    const __m512i firstBlue = _mm512_permutex2var_epi8(q0, blue, q1);
    const __m512i secondBlue = _mm512_permutex2var_epi8(q2, blue, q3);
    // Quarters 0 and 1 of each (0x44), or 2 and 3 (0xEE).
    return {_mm512_shuffle_i64x2(first, second, 0x44), _mm512_shuffle_i64x2(first, second, 0xEE),
            _mm512_shuffle_i64x2(firstBlue, secondBlue, 0x44)};
}

// The ramp's tables, 64 shades a step: each component's remainder and its
// level's share of the cube cell looked up in the constant tables.
void BuildRampTables(WideTables* __restrict tables, const BYTE* __restrict ramp) {
    const Table remainder = LoadTable(tables->remainder);
    const Table red = LoadTable(tables->levelStep[0]), green = LoadTable(tables->levelStep[1]),
                blue = LoadTable(tables->levelStep[2]);
    for (int k = 0; k < 256; k += 64) {
        const Planes planes = SplitEntries(ramp + 4 * k);
        const __mmask64 redHigh = _mm512_movepi8_mask(planes.red), greenHigh = _mm512_movepi8_mask(planes.green),
                        blueHigh = _mm512_movepi8_mask(planes.blue);
        _mm512_store_si512(&tables->excess[0][k], LookUp(remainder, planes.red, redHigh));
        _mm512_store_si512(&tables->excess[1][k], LookUp(remainder, planes.green, greenHigh));
        _mm512_store_si512(&tables->excess[2][k], LookUp(remainder, planes.blue, blueHigh));
        const __m512i cell = _mm512_add_epi8(_mm512_add_epi8(LookUp(red, planes.red, redHigh),
                                                             LookUp(green, planes.green, greenHigh)),
                                             LookUp(blue, planes.blue, blueHigh));
        _mm512_store_si512(&tables->cell[k], cell);
    }
}

// The five tables a pass looks shades up in, in registers.
struct PassTables {
    Table red, green, blue, cell, halftone;
};

inline PassTables LoadPassTables(const WideTables& tables) {
    return {LoadTable(tables.excess[0]), LoadTable(tables.excess[1]), LoadTable(tables.excess[2]),
            LoadTable(tables.cell), LoadTable(tables.halftone)};
}

// A row phase's thresholds plus one along 64 columns, eight bytes
// repeated, from the column table at column 0's phase: a vector starts on
// a multiple of 64, so at the same column phase as column 0.
inline __m512i RowThresholds(const BYTE* columns, std::uint32_t rowPhase) {
    std::uint64_t eight;
    std::memcpy(&eight, columns + 16 * (rowPhase & 7u), sizeof eight);
    return _mm512_set1_epi64(static_cast<long long>(eight));
}

// Where shade 0 has no remainder (the ramp starts on cube levels, as black
// does) it gives one index at every threshold, the background's: a step of
// shade 0 alone is that index throughout.
inline bool FlatBackground(const WideTables& tables) {
    return (tables.excess[0][0] | tables.excess[1][0] | tables.excess[2][0]) == 0;
}

inline __m512i Background(const WideTables& tables) {
    return _mm512_set1_epi8(static_cast<char>(tables.halftone[tables.cell[0]]));
}

// The step a component's remainders add to their cube cells: the stride
// where a remainder stands above its threshold, 0 elsewhere. Both lie in 0
// to 50, so remainder - (threshold + 1) is negative, its top bit set,
// exactly where it does not, and a byte shuffle of the stride by that
// difference clears those lanes. A compare into a mask register and an add
// under it cost more here than the subtraction and the shuffle.
inline __m512i Rise(__m512i remainders, __m512i thresholdPlusOne, __m512i stride) {
    return _mm512_shuffle_epi8(stride, _mm512_sub_epi8(remainders, thresholdPlusOne));
}

// The halftone indices of 64 shades at a row's thresholds (given plus
// one), each shade table looked up by lookUp. A remainder of 0 never
// rises, so a component at the top level (255) never leaves the cube.
template <typename LookUpShades>
inline __m512i DitherVector(const PassTables& tables, __m512i thresholdPlusOne, LookUpShades lookUp) {
    const __m512i one = _mm512_set1_epi8(1), six = _mm512_set1_epi8(6), thirtySix = _mm512_set1_epi8(36);
    __m512i cube = lookUp(tables.cell);
    cube = _mm512_add_epi8(cube, Rise(lookUp(tables.red), thresholdPlusOne, one));
    cube = _mm512_add_epi8(cube, Rise(lookUp(tables.green), thresholdPlusOne, six));
    cube = _mm512_add_epi8(cube, Rise(lookUp(tables.blue), thresholdPlusOne, thirtySix));
    return LookUp(tables.halftone, cube, _mm512_movepi8_mask(cube));
}

void DitherRows(const WideTables& tables, const BYTE* __restrict shades, BYTE* __restrict out, std::int32_t width,
                std::int32_t height, std::ptrdiff_t stride, std::uint32_t columnBase, std::uint32_t rowBase) {
    const PassTables passTables = LoadPassTables(tables);
    const BYTE* columns = &tables.columns[0][columnBase & 7u];
    const bool flat = FlatBackground(tables);
    const __m512i background = Background(tables);
    // The whole steps of every row, and the lanes of the step after them.
    const std::int32_t whole = width / 64 * 64;
    const __mmask64 lastLive = (1ull << (width - whole)) - 1;
    const bool oneStep = width <= 64;
    for (std::int32_t row = 0; row < height; ++row) {
        const __m512i thresholdPlusOne = RowThresholds(columns, rowBase + static_cast<std::uint32_t>(row));
        const BYTE* in = shades + stride * row;
        BYTE* to = out + stride * row;
        const auto step = [&](std::int32_t c, __mmask64 live) {
            const __m512i shade = _mm512_maskz_loadu_epi8(live, in + c);
            if (flat && _mm512_test_epi8_mask(shade, shade) == 0) {
                _mm512_mask_storeu_epi8(to + c, live, background);
                return;
            }
            const __mmask64 upper = _mm512_movepi8_mask(shade);
            const auto dither = [&](auto lookUp) {
                _mm512_mask_storeu_epi8(to + c, live, DitherVector(passTables, thresholdPlusOne, lookUp));
            };
            // Shades all in one half of the tables take that half's permute
            // alone (lanes past the row's end hold 0 and are never stored).
            // Rows of one step, a small sphere's, almost always span both
            // halves, and which of them a row takes goes by the earlier
            // spheres that hide it: they take both halves' permutes with no
            // branch to mispredict.
            if (oneStep) {
                dither([&](const Table& table) { return LookUp(table, shade, upper); });
            } else if (upper == 0) {
                dither([&](const Table& table) { return _mm512_permutex2var_epi8(table.low0, shade, table.low1); });
            } else if ((upper & live) == live) {
                dither([&](const Table& table) { return _mm512_permutex2var_epi8(table.high0, shade, table.high1); });
            } else {
                dither([&](const Table& table) { return LookUp(table, shade, upper); });
            }
        };
        for (std::int32_t c = 0; c < whole; c += 64) step(c, ~0ull);
        if (whole < width) step(whole, lastLive);
    }
}

// The composition's rows of one step and their dither at once (see
// ComposeDitherWide): each row's shades are dithered while still in a
// register, with no branch on them; a row with no cell taken is the
// background where that is one index.
void ComposeDitherRows(const WideTables& tables, const BYTE* __restrict lines, std::ptrdiff_t lineStride,
                       const std::uint64_t* __restrict lanes, BYTE* __restrict mask, BYTE* __restrict out,
                       std::int32_t w, std::int32_t h, std::uint32_t columnBase, std::uint32_t rowBase) {
    const PassTables passTables = LoadPassTables(tables);
    const BYTE* columns = &tables.columns[0][columnBase & 7u];
    const __mmask64 live = w >= 64 ? ~__mmask64(0) : (__mmask64(1) << w) - 1;
    const bool flat = FlatBackground(tables);
    const __m512i background = Background(tables);
    // Stored rows first to end - 1, each row's two stores made by store.
    const auto rows = [&](std::int32_t first, std::int32_t end, auto store) {
        for (std::int32_t row = first; row < end; ++row) {
            // Stored row `row` is sprite row y.
            const std::int32_t y = h - 1 - row;
            const __mmask64 drawn = lanes[y];
            const __m512i shades = _mm512_maskz_loadu_epi8(drawn, lines + lineStride * y);
            const std::ptrdiff_t at = static_cast<std::ptrdiff_t>(row) * w;
            store(mask + at, _mm512_movm_epi8(_knot_mask64(drawn)));
            if (flat && drawn == 0) {
                store(out + at, background);
                continue;
            }
            const __mmask64 upper = _mm512_movepi8_mask(shades);
            const __m512i thresholdPlusOne = RowThresholds(columns, rowBase + static_cast<std::uint32_t>(row));
            store(out + at, DitherVector(passTables, thresholdPlusOne, [&](const Table& table) {
                      return LookUp(table, shades, upper);
                  }));
        }
    };
    // Rows go in address order, so the rows with room take whole stores
    // (which cost less than masked ones), the rest stop at their ends.
    const std::int32_t wholeRows = WholeStepRows(w, h);
    rows(0, wholeRows, [](BYTE* to, __m512i bytes) { _mm512_storeu_si512(to, bytes); });
    rows(wholeRows, h, [live](BYTE* to, __m512i bytes) { _mm512_mask_storeu_epi8(to, live, bytes); });
}

}  // namespace

#pragma GCC pop_options

bool WideDitherAvailable() { return HasWideBytePermutes(); }

void SetWideDither(bool enabled) { Enabled = enabled; }

namespace {

// The tables for a pass through this ramp. The ramp changes in almost
// every frame, and its tables take less to make than the ramp does to
// compare with the last one.
const WideTables& TablesFor(const BYTE (*ramp)[4]) {
    WideTables* tables = &Tables;
    if (!tables->constantsKnown) LoadConstants(tables);
    BuildRampTables(tables, &ramp[0][0]);
    return *tables;
}

}  // namespace

bool DitherWide(const BYTE (*ramp)[4], const BYTE* shades, BYTE* out, std::int32_t width, std::int32_t height,
                std::ptrdiff_t stride, std::uint32_t columnBase, std::uint32_t rowBase) {
    if (!Enabled || !WideDitherAvailable()) return false;
    DitherRows(TablesFor(ramp), shades, out, width, height, stride, columnBase, rowBase);
    return true;
}

bool ComposeDitherWide(const BYTE (*ramp)[4], const BYTE* lines, std::ptrdiff_t lineStride,
                       const std::uint64_t* lanes, BYTE* mask, BYTE* out, std::int32_t w, std::int32_t h,
                       std::uint32_t columnBase, std::uint32_t rowBase) {
    if (!Enabled || !WideDitherAvailable() || w > 64) return false;
    ComposeDitherRows(TablesFor(ramp), lines, lineStride, lanes, mask, out, w, h, columnBase, rowBase);
    return true;
}
