// The halftone dither's constant tables, and the forms of its pass over the
// sprite's rows.
#ifndef TESSIVANE_RENDER_DITHER_H
#define TESSIVANE_RENDER_DITHER_H

#include <cstddef>
#include <cstdint>

#include "winapi/win32.h"

// LevelTable[v] = v div 51: the cube level (0 to 5) below a component value.
inline constexpr BYTE LevelTable[256] = {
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
inline constexpr BYTE ExcessTable[256] = {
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
inline constexpr BYTE GreenStride[6] = {0, 6, 12, 18, 24, 30};
inline constexpr BYTE BlueStride[6] = {0, 36, 72, 108, 144, 180};

// ThresholdMatrix[i][j] = floor(51 x Bayer[j][i] / 64) of the 8 x 8 Bayer
// index matrix (0 to 63); i is the window column phase, j the stored-row phase.
inline constexpr BYTE ThresholdMatrix[8][8] = {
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
inline constexpr BYTE CubeToHalftone[216] = {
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

// Height rows of Width shades (rows Stride bytes apart) dithered through the
// ramp into Out: pixel c of row r takes the threshold at column phase
// (ColumnBase + c) mod 8 and row phase (RowBase + r) mod 8.
struct DitherJob {
    const BYTE (*Ramp)[4];
    const BYTE* Shades;
    BYTE* Out;
    std::int32_t Width;
    std::int32_t Height;
    std::ptrdiff_t Stride;
    std::uint32_t ColumnBase;
    std::uint32_t RowBase;
};
using DitherRows = void (*)(const DitherJob& job);

// The renderer's sprite as DitherToHalftone(x, y) dithers it: ShadeImage
// into DitherImage through ColourRamp, at the phases of window position (x, y).
DitherJob SpriteDitherJob(std::int32_t x, std::int32_t y);

// The rule, one pixel at a time.
void DitherRowsPlain(const DitherJob& job);

// Every form of the pass this build has, the one the dither takes first;
// all give the same bytes. The plain one is always among them.
struct DitherForm {
    const char* Name;
    DitherRows Rows;
};
extern const DitherForm DitherFormList[];
extern const int DitherFormCount;

#endif
