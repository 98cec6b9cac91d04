// Per column of the sphere tables, the rows that carry the sphere's disc:
// written with the tables, read by the stamps so that they visit only the
// cells that can win a depth test (the rest have height 0). Beside them,
// row-ordered copies of the sprite's part of the tables, for the frame's
// composition, which writes the sprite surfaces row by row.
#ifndef TESSIVANE_RENDER_DISC_SPANS_H
#define TESSIVANE_RENDER_DISC_SPANS_H

#include <cstdint>

#include "render/renderer.h"

// Rows DiscFirstRow[x] to DiscEndRow[x] - 1 of column x hold every cell of
// the column with a height above 0; an empty column has both 0.
extern std::int32_t DiscFirstRow[kTableSize];
extern std::int32_t DiscEndRow[kTableSize];

// Cell (x, y) of the sprite's tables, x < SurfaceWidth and y <
// SurfaceHeight, as heights[y][kLinePad + x] and shades[y][x], and its
// height once more as columnHeights[x][kLinePad + y]. The height lines
// carry kLinePad zero cells on either side, so that a line shifted by
// less than the sprite's size reads zeros where the table has no cell;
// ZeroLine stands for a line outside the table. A height never exceeds 100
// x the largest radius the tables hold, far inside 16 bits; a shade is a
// byte. width and height are the sprite sizes the copies were made for.
//
// Where the heights are a function of the squared distance n from the
// sphere's centre (radius, radius) that never rises with n and is 0 from
// the disc's edge on (byDistance), one such sphere stands higher than
// another only where it is the nearer of the two centres, and does stand
// higher where it is nearer by more than slack: the most by which two
// squared distances can differ and share a height. spanFirst[y] to
// spanEnd[y] - 1 are then the cells of row y on the disc. Heights are z x
// 100 rounded, and fall by more than 1 from one squared distance to the
// next up to a radius of 50, where the slack is 0; beyond it, neighbouring
// distances near the centre share a height.
constexpr int kLinePad = 304;
// The runs' arrays go on to a whole number of sixteen rows, for the kernels
// that work sixteen rows at a time; the rows past the sprite have no cells.
constexpr int kRunRows = (kTableSize + 15) / 16 * 16;
constexpr int kLineCells = kLinePad + kTableSize + kLinePad + 15;
// A line of shades has room for a 16-byte vector past the sprite's last
// cell, and starts on a cache line of its own: a sprite up to 64 cells wide
// reads each of its lines with one 64-byte load that never straddles two.
constexpr int kShadeLine = (kTableSize + 15 + 63) / 64 * 64;
struct SphereRows {
    std::int16_t heights[kTableSize][kLineCells];
    std::int16_t columnHeights[kTableSize][kLineCells];
    alignas(64) BYTE shades[kTableSize][kShadeLine];
    std::int32_t width;
    std::int32_t height;
    bool byDistance;
    std::int32_t radius;
    std::int32_t slack;
    std::int32_t spanFirst[kRunRows];
    std::int32_t spanEnd[kRunRows];
};
extern const std::int16_t ZeroLine[kLineCells];
extern SphereRows RowTables;

// Copies the sprite's part of HeightTable and ShadeTable into RowTables.
void CopyRowTables();

#endif
