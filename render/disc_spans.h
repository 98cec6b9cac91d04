// Per column of the sphere tables, the rows that carry the sphere's disc:
// written with the tables, read by the stamps so that they visit only the
// cells that can win a depth test (the rest have height 0).
#ifndef TESSIVANE_RENDER_DISC_SPANS_H
#define TESSIVANE_RENDER_DISC_SPANS_H

#include <cstdint>

#include "render/renderer.h"

// Rows DiscFirstRow[x] to DiscEndRow[x] - 1 of column x hold every cell of
// the column with a height above 0; an empty column has both 0.
extern std::int32_t DiscFirstRow[kTableSize];
extern std::int32_t DiscEndRow[kTableSize];

#endif
