// Depth-tested stamping of the precomputed sphere into the sprite.
//
// Table cell (i, j) lands on sprite cell (offsetX + i, offsetY + j). A cell
// is taken only where the sphere stands strictly higher than the depth
// buffer; a drawing stamp then also writes the shade and clears the mask.
// Cells are visited column by column, the tables' own order in memory, and
// only over the rows of the sphere's disc, since no other cell can win; the
// mapping is one to one, so the order does not change the result.
//
// The frame composes its sprite in one go instead (compose_kernels.h).
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "render/disc_spans.h"
#include "render/renderer.h"

namespace {

// depth = max(depth, heights) over one column's rows: the depth-only stamp.
// Written as a plain select so that the compiler turns it into vector code.
void RaiseColumn(std::int32_t* __restrict depth, const std::int32_t* __restrict heights, std::int32_t rows) {
    for (std::int32_t k = 0; k < rows; ++k) {
        const std::int32_t d = depth[k];
        const std::int32_t h = heights[k];
        depth[k] = d >= h ? d : h;
    }
}

// The drawing stamp's depth pass over one column: depth = max(depth,
// heights), wins[k] set where the sphere stood strictly higher. Returns
// whether any cell won, so that a column hidden behind the occluders costs
// this one vector pass and nothing else.
std::int32_t ColumnWins[kTableSize];

bool RaiseColumnMarkingWins(std::int32_t* __restrict depth, const std::int32_t* __restrict heights,
                            std::int32_t* __restrict wins, std::int32_t rows) {
    std::int32_t any = 0;
    for (std::int32_t k = 0; k < rows; ++k) {
        const std::int32_t d = depth[k];
        const std::int32_t h = heights[k];
        const std::int32_t win = h > d ? 1 : 0;
        depth[k] = win ? h : d;
        wins[k] = win;
        any |= win;
    }
    return any != 0;
}

}  // namespace

void StampSphere(std::int32_t offsetX, std::int32_t offsetY, bool drawPixels) {
    SettleDepthBuffer();
    SettleShadeImage();
    RendererState& s = Renderer;
    const std::int32_t width = s.SurfaceWidth;
    const std::int32_t height = s.SurfaceHeight;
    // Table cells whose sprite cell lies inside the sprite; the offsets are
    // widened so that no sum can overflow.
    const std::int64_t ox = offsetX;
    const std::int64_t oy = offsetY;
    const std::int32_t firstColumn = static_cast<std::int32_t>(std::max<std::int64_t>(0, -ox));
    const std::int32_t endColumn = static_cast<std::int32_t>(std::min<std::int64_t>(width, width - ox));
    const std::int32_t firstRow = static_cast<std::int32_t>(std::max<std::int64_t>(0, -oy));
    const std::int32_t endRow = static_cast<std::int32_t>(std::min<std::int64_t>(height, height - oy));
    if (firstColumn >= endColumn || firstRow >= endRow) return;

    if (!drawPixels) {
        for (std::int32_t i = firstColumn; i < endColumn; ++i) {
            const std::int32_t first = std::max(firstRow, DiscFirstRow[i]);
            const std::int32_t end = std::min(endRow, DiscEndRow[i]);
            if (first < end) RaiseColumn(s.DepthBuffer[i + offsetX] + (first + offsetY), s.HeightTable[i] + first, end - first);
        }
        return;
    }

    BYTE* shadeBits = SurfaceBits(s.ShadeImage);
    BYTE* maskBits = SurfaceBits(s.MaskImage);
    for (std::int32_t i = firstColumn; i < endColumn; ++i) {
        const std::int32_t x = i + offsetX;
        const std::int32_t first = std::max(firstRow, DiscFirstRow[i]);
        const std::int32_t end = std::min(endRow, DiscEndRow[i]);
        if (first >= end) continue;
        const std::int32_t rows = end - first;
        std::int32_t* wins = ColumnWins;
        if (!RaiseColumnMarkingWins(s.DepthBuffer[x] + (first + offsetY), s.HeightTable[i] + first, wins, rows)) {
            continue;
        }
        // Sprite row y is stored row height - 1 - y; rows are exactly
        // width bytes long, so each table row down is one row back.
        const std::int32_t* shades = s.ShadeTable[i] + first;
        const std::ptrdiff_t start = static_cast<std::ptrdiff_t>(height - 1 - (first + offsetY)) * width + x;
        BYTE* shadeCell = shadeBits + start;
        BYTE* maskCell = maskBits + start;
        for (std::int32_t k = 0; k < rows; ++k) {
            if (wins[k]) {
                shadeCell[-static_cast<std::ptrdiff_t>(k) * width] = static_cast<BYTE>(shades[k]);
                maskCell[-static_cast<std::ptrdiff_t>(k) * width] = 0;
            }
        }
    }
}
