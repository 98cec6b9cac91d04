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

// For each shade the current frame has met: the remainders of its ramp
// colour's components, highest first, and the halftone index it takes when
// none, one, two or all three of them stand above the threshold. For one
// shade the index is a step function of the threshold: every component
// whose remainder stands above it rises one level. A frame's first pixel of
// a shade works its entry out from the current ramp, which the frame's
// serial number records.
//
// A large sprite has many pixels of each shade; there a shade's entry is
// also spread into a row of its index at every threshold, so that each
// pixel costs a single look-up.
constexpr int kRowBytes = 64;  // thresholds 0 to 50, and room to fill whole vectors
constexpr std::int32_t kRowsFromPixels = 16384;

struct ShadeEntry {
    BYTE excess[3];  // highest first
    BYTE index[4];   // by the number of components that rise
    std::uint32_t frame;
    std::uint32_t rowFrame;
};

struct ShadeEntries {
    ShadeEntry shade[256];
    BYTE row[256][kRowBytes];
    std::uint32_t serial;
};
ShadeEntries Entries = {};

void BuildEntry(ShadeEntries* __restrict entries, const BYTE* __restrict ramp, std::uint32_t shade) {
    const BYTE* colour = ramp + 4 * shade;
    const int base = LevelTable[colour[0]] + GreenStride[LevelTable[colour[1]]] + BlueStride[LevelTable[colour[2]]];
    // The components by remainder, highest first, each with its step in
    // the cube (one for red, six for green, 36 for blue).
    int excess[3] = {ExcessTable[colour[0]], ExcessTable[colour[1]], ExcessTable[colour[2]]};
    int step[3] = {1, 6, 36};
    for (int a = 0; a < 2; ++a) {
        for (int b = a + 1; b < 3; ++b) {
            if (excess[b] > excess[a]) {
                std::swap(excess[a], excess[b]);
                std::swap(step[a], step[b]);
            }
        }
    }
    // Only a component with a remainder above 0 ever rises (a value at
    // level 5 is 255, whose remainder is 0), so only those steps are taken
    // and the cube index stays within the cube.
    ShadeEntry& entry = entries->shade[shade];
    entry.index[0] = CubeToHalftone[base];
    entry.index[1] = excess[0] > 0 ? CubeToHalftone[base + step[0]] : entry.index[0];
    entry.index[2] = excess[1] > 0 ? CubeToHalftone[base + step[0] + step[1]] : entry.index[1];
    entry.index[3] = excess[2] > 0 ? CubeToHalftone[base + step[0] + step[1] + step[2]] : entry.index[2];
    for (int k = 0; k < 3; ++k) entry.excess[k] = static_cast<BYTE>(excess[k]);
    entry.frame = entries->serial;
}

inline BYTE IndexAt(const ShadeEntry& entry, BYTE threshold) {
    const int rises = (threshold < entry.excess[0]) + (threshold < entry.excess[1]) + (threshold < entry.excess[2]);
    return entry.index[rises];
}

// The row of a shade whose entry is built: branch-free, as vector code.
void BuildRow(ShadeEntries* __restrict entries, std::uint32_t shade) {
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
    entries->shade[shade].rowFrame = entries->serial;
}

inline const BYTE* RowOf(ShadeEntries* __restrict entries, const BYTE* __restrict ramp, std::uint32_t serial,
                         std::uint32_t shade) {
    if (entries->shade[shade].rowFrame != serial) {
        if (entries->shade[shade].frame != serial) BuildEntry(entries, ramp, shade);
        BuildRow(entries, shade);
    }
    return entries->row[shade];
}

// One stored row of a large sprite, through the rows.
void DitherRowByRows(const BYTE* __restrict shades, BYTE* __restrict out, std::int32_t width,
                     const BYTE* __restrict phase, ShadeEntries* __restrict entries, const BYTE* __restrict ramp,
                     bool flatBackground, std::uint64_t backgroundRun) {
    const std::uint32_t serial = entries->serial;
    std::int32_t c = 0;
    for (; c + 8 <= width; c += 8) {
        std::uint64_t run;
        std::memcpy(&run, shades + c, sizeof run);
        if (run == 0 && flatBackground) {
            std::memcpy(out + c, &backgroundRun, sizeof backgroundRun);
            continue;
        }
        for (int k = 0; k < 8; ++k) out[c + k] = RowOf(entries, ramp, serial, shades[c + k])[phase[k]];
    }
    for (; c < width; ++c) out[c] = RowOf(entries, ramp, serial, shades[c])[phase[c & 7]];
}

// One stored row; phase[k] is the threshold of the columns c with c mod 8 = k.
// Runs of eight background pixels of a flat background colour are written
// whole.
void DitherRow(const BYTE* __restrict shades, BYTE* __restrict out, std::int32_t width,
               const BYTE* __restrict phase, ShadeEntries* __restrict entries, const BYTE* __restrict ramp,
               bool flatBackground, std::uint64_t backgroundRun) {
    const std::uint32_t serial = entries->serial;
    std::int32_t c = 0;
    for (; c + 8 <= width; c += 8) {
        std::uint64_t run;
        std::memcpy(&run, shades + c, sizeof run);
        if (run == 0 && flatBackground) {
            std::memcpy(out + c, &backgroundRun, sizeof backgroundRun);
            continue;
        }
        for (int k = 0; k < 8; ++k) {
            const std::uint32_t shade = shades[c + k];
            if (entries->shade[shade].frame != serial) BuildEntry(entries, ramp, shade);
            out[c + k] = IndexAt(entries->shade[shade], phase[k]);
        }
    }
    for (; c < width; ++c) {
        const std::uint32_t shade = shades[c];
        if (entries->shade[shade].frame != serial) BuildEntry(entries, ramp, shade);
        out[c] = IndexAt(entries->shade[shade], phase[c & 7]);
    }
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
    if (++entries->serial == 0) {
        // After 2^32 frames: forget every shade rather than trust a stale one.
        for (ShadeEntry& entry : entries->shade) entry.frame = entry.rowFrame = 0;
        entries->serial = 1;
    }
    // Shade 0, the sprite's background, is most of every frame. When its
    // colour sits exactly on cube levels (black always does), its index is
    // the same at every threshold.
    BuildEntry(entries, ramp, 0);
    const ShadeEntry& background = entries->shade[0];
    const bool flatBackground = background.excess[0] == 0;
    const std::uint64_t backgroundRun = 0x0101010101010101ull * background.index[0];
    // Phases are taken modulo 8 by masking the two's-complement sum, which
    // is the floor remainder also left of the window. The sums wrap in
    // unsigned arithmetic, where the low three bits are still right.
    const bool byRows = static_cast<std::int64_t>(width) * height >= kRowsFromPixels;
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
        if (byRows) DitherRowByRows(shades, out, width, phase, entries, ramp, flatBackground, backgroundRun);
        else DitherRow(shades, out, width, phase, entries, ramp, flatBackground, backgroundRun);
    }
}
