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
constexpr int kLinePad = 304;
constexpr int kLineCells = kLinePad + kTableSize + kLinePad + 15;
struct SphereRows {
    std::int16_t heights[kTableSize][kLineCells];
    std::int16_t columnHeights[kTableSize][kLineCells];
    BYTE shades[kTableSize][kTableSize + 15];
    std::int32_t width;
    std::int32_t height;
};
extern const std::int16_t ZeroLine[kLineCells];
extern SphereRows RowTables;

// Copies the sprite's part of HeightTable and ShadeTable into RowTables.
void CopyRowTables();

#endif
