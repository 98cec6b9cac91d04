// Ordered dither of the sprite into the halftone palette, for 256-colour
// palette displays: each pixel's ramp colour goes to a cell of the palette's
// 6 x 6 x 6 colour cube, every component rounded up or down against one
// threshold of an 8 x 8 pattern that is anchored to the window.
#include "render/dither.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <utility>

#include "render/renderer.h"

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
const BYTE ThresholdMatrix[8][8] = {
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
const BYTE CubeToHalftone[216] = {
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

// For each shade: the remainders of its ramp colour's components, highest
// first, and the halftone index it takes when none, one, two or all three
// of them stand above the threshold. For one shade the index is a step
// function of the threshold: every component whose remainder stands above
// it rises one level. The entries of all shades are worked out at once,
// whenever the ramp has changed since they were.
//
// A large sprite has many pixels of each shade; there each entry is also
// spread into a row of its index at every threshold, so that each pixel
// costs a single look-up.
constexpr int kRowBytes = 64;  // thresholds 0 to 50, and room to fill whole vectors
constexpr std::int32_t kRowsFromPixels = 16384;

struct ShadeEntry {
    BYTE excess[4];  // highest first; the fourth is unused
    BYTE index[4];   // by the number of components that rise
};

struct ShadeEntries {
    ShadeEntry shade[256];
    BYTE row[256][kRowBytes];
    BYTE ramp[256][4];  // the ramp the entries were made from
    bool entriesBuilt;
    bool rowsBuilt;
};
ShadeEntries Entries = {};

// One compare-exchange of the sort by remainder: the pair swaps where the
// second stands strictly higher. Branch-free, so that the loop over the
// shades runs as vector code.
inline void OrderPair(std::int16_t& excessA, std::int16_t& stepA, std::int16_t& excessB, std::int16_t& stepB) {
    const bool swap = excessB > excessA;
    const std::int16_t highExcess = swap ? excessB : excessA, lowExcess = swap ? excessA : excessB;
    const std::int16_t highStep = swap ? stepB : stepA, lowStep = swap ? stepA : stepB;
    excessA = highExcess;
    excessB = lowExcess;
    stepA = highStep;
    stepB = lowStep;
}

void BuildEntries(ShadeEntries* __restrict entries, const BYTE* __restrict ramp) {
    // The components by remainder, highest first, each with its step in the
    // cube (one for red, six for green, 36 for blue). v div 51 is the high
    // half of v x 1286 for every byte v. Everything fits in 16 bits, whose
    // vector lanes hold twice as many shades as 32-bit ones and multiply
    // without widening.
    std::int16_t cube[4][256], excess[3][256];
    for (int k = 0; k < 256; ++k) {
        const std::uint16_t red = ramp[4 * k], green = ramp[4 * k + 1], blue = ramp[4 * k + 2];
        const std::uint16_t redLevel = static_cast<std::uint16_t>((std::uint32_t(red) * 1286u) >> 16),
                            greenLevel = static_cast<std::uint16_t>((std::uint32_t(green) * 1286u) >> 16),
                            blueLevel = static_cast<std::uint16_t>((std::uint32_t(blue) * 1286u) >> 16);
        std::int16_t e0 = static_cast<std::int16_t>(red - 51 * redLevel),
                     e1 = static_cast<std::int16_t>(green - 51 * greenLevel),
                     e2 = static_cast<std::int16_t>(blue - 51 * blueLevel);
        std::int16_t s0 = 1, s1 = 6, s2 = 36;
        OrderPair(e0, s0, e1, s1);
        OrderPair(e0, s0, e2, s2);
        OrderPair(e1, s1, e2, s2);
        // The cube cells of none, one, two and all three rising. Only a
        // component with a remainder above 0 ever rises (a value at level 5
        // is 255, whose remainder is 0), so only those steps are taken and
        // the cell stays within the cube.
        const std::int16_t none = static_cast<std::int16_t>(redLevel + 6 * greenLevel + 36 * blueLevel);
        const std::int16_t one = e0 > 0 ? static_cast<std::int16_t>(none + s0) : none;
        const std::int16_t two = e1 > 0 ? static_cast<std::int16_t>(one + s1) : one;
        cube[0][k] = none;
        cube[1][k] = one;
        cube[2][k] = two;
        cube[3][k] = e2 > 0 ? static_cast<std::int16_t>(two + s2) : two;
        excess[0][k] = e0;
        excess[1][k] = e1;
        excess[2][k] = e2;
    }
    for (int k = 0; k < 256; ++k) {
        ShadeEntry& entry = entries->shade[k];
        for (int n = 0; n < 4; ++n) entry.index[n] = CubeToHalftone[cube[n][k]];
        entry.excess[0] = static_cast<BYTE>(excess[0][k]);
        entry.excess[1] = static_cast<BYTE>(excess[1][k]);
        entry.excess[2] = static_cast<BYTE>(excess[2][k]);
        entry.excess[3] = 0;
    }
}

inline BYTE IndexAt(const ShadeEntry& entry, BYTE threshold) {
    const int rises = (threshold < entry.excess[0]) + (threshold < entry.excess[1]) + (threshold < entry.excess[2]);
    return entry.index[rises];
}

// Every shade's row from its entry: branch-free, as vector code.
void BuildRows(ShadeEntries* __restrict entries) {
    for (int shade = 0; shade < 256; ++shade) {
        const ShadeEntry& entry = entries->shade[shade];
        const BYTE e0 = entry.excess[0], e1 = entry.excess[1], e2 = entry.excess[2];
        const BYTE none = entry.index[0], one = entry.index[1], two = entry.index[2], all = entry.index[3];
        BYTE* __restrict row = entries->row[shade];
        for (int t = 0; t < kRowBytes; ++t) {
            const BYTE threshold = static_cast<BYTE>(t);
            const BYTE low = threshold < e0 ? one : none;
            const BYTE middle = threshold < e1 ? two : low;
            row[t] = threshold < e2 ? all : middle;
        }
    }
}

// One stored row; phase[k] is the threshold of the columns c with c mod 8 = k,
// and indexOf(shade, threshold) gives a pixel's halftone index. Runs of eight
// background pixels of a flat background colour are written whole.
template <typename IndexOf>
void DitherRow(const BYTE* __restrict shades, BYTE* __restrict out, std::int32_t width, const BYTE* __restrict phase,
               bool flatBackground, std::uint64_t backgroundRun, IndexOf indexOf) {
    std::int32_t c = 0;
    for (; c + 8 <= width; c += 8) {
        std::uint64_t run;
        std::memcpy(&run, shades + c, sizeof run);
        if (run == 0 && flatBackground) {
            std::memcpy(out + c, &backgroundRun, sizeof backgroundRun);
            continue;
        }
        for (int k = 0; k < 8; ++k) out[c + k] = indexOf(shades[c + k], phase[k]);
    }
    for (; c < width; ++c) out[c] = indexOf(shades[c], phase[c & 7]);
}

}  // namespace

void DitherToHalftone(std::int32_t x, std::int32_t y) {
    RendererState& s = Renderer;
    DibSurface* source = s.ShadeImage;
    DibSurface* target = s.DitherImage;
    const std::int32_t width = DibWidth(source);
    const std::int32_t height = DibHeight(source);
    const BYTE* ramp = &s.ColourRamp[0][0];
    ShadeEntries* entries = &Entries;
    if (!entries->entriesBuilt || std::memcmp(entries->ramp, ramp, sizeof entries->ramp) != 0) {
        BuildEntries(entries, ramp);
        std::memcpy(entries->ramp, ramp, sizeof entries->ramp);
        entries->entriesBuilt = true;
        entries->rowsBuilt = false;
    }
    // Shade 0, the sprite's background, is most of every frame. When its
    // colour sits exactly on cube levels (black always does), its index is
    // the same at every threshold.
    const ShadeEntry& background = entries->shade[0];
    const bool flatBackground = background.excess[0] == 0;
    const std::uint64_t backgroundRun = 0x0101010101010101ull * background.index[0];
    const bool byRows = static_cast<std::int64_t>(width) * height >= kRowsFromPixels;
    if (byRows && !entries->rowsBuilt) {
        BuildRows(entries);
        entries->rowsBuilt = true;
    }
    // Phases are taken modulo 8 by masking the two's-complement sum, which
    // is the floor remainder also left of the window. The sums wrap in
    // unsigned arithmetic, where the low three bits are still right.
    const std::uint32_t columnBase = static_cast<std::uint32_t>(x);
    const std::uint32_t rowBase = static_cast<std::uint32_t>(y) + static_cast<std::uint32_t>(s.SurfaceHeight);
    // Both surfaces are 8-bit and of one size: rows of the width rounded up
    // to whole 32-bit words, as PixelAddress counts them.
    const std::ptrdiff_t stride = (static_cast<std::ptrdiff_t>(width) + 3) / 4 * 4;
    const BYTE* sourceBits = SurfaceBits(source);
    BYTE* targetBits = SurfaceBits(target);
    for (std::int32_t row = 0; row < height; ++row) {
        const BYTE* shades = sourceBits + stride * row;
        BYTE* out = targetBits + stride * row;
        const std::uint32_t j = (rowBase + static_cast<std::uint32_t>(row)) & 7u;
        // The thresholds of this row's eight column phases.
        BYTE phase[8];
        for (std::uint32_t k = 0; k < 8; ++k) phase[k] = ThresholdMatrix[(columnBase + k) & 7u][j];
        if (byRows) {
            // Large sprites: every shade's row of all thresholds, built once.
            const BYTE(*__restrict rows)[kRowBytes] = entries->row;
            DitherRow(shades, out, width, phase, flatBackground, backgroundRun,
                      [rows](BYTE shade, BYTE threshold) { return rows[shade][threshold]; });
        } else {
            const ShadeEntry* __restrict shade = entries->shade;
            DitherRow(shades, out, width, phase, flatBackground, backgroundRun,
                      [shade](BYTE s, BYTE threshold) { return IndexAt(shade[s], threshold); });
        }
    }
}
