// Depth-tested stamping of the precomputed sphere into the sprite.
//
// Table cell (i, j) lands on sprite cell (offsetX + i, offsetY + j). A cell
// is taken only where the sphere stands strictly higher than the depth
// buffer; a drawing stamp then also writes the shade and clears the mask.
// Cells are visited column by column, the tables' own order in memory, and
// only over the rows of the sphere's disc, since no other cell can win; the
// mapping is one to one, so the order does not change the result.
#include <algorithm>
#include <cstdint>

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

}  // namespace

void StampSphere(std::int32_t offsetX, std::int32_t offsetY, bool drawPixels) {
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
        const std::int32_t* heights = s.HeightTable[i];
        const std::int32_t* shades = s.ShadeTable[i];
        std::int32_t* depth = s.DepthBuffer[x];
        const std::int32_t first = std::max(firstRow, DiscFirstRow[i]);
        const std::int32_t end = std::min(endRow, DiscEndRow[i]);
        for (std::int32_t j = first; j < end; ++j) {
            const std::int32_t h = heights[j];
            if (depth[j + offsetY] >= h) continue;
            depth[j + offsetY] = h;
            // Sprite row y is stored row height - 1 - y; rows are exactly
            // width bytes long.
            const std::int32_t stored = height - 1 - (j + offsetY);
            shadeBits[stored * width + x] = static_cast<BYTE>(shades[j]);
            maskBits[stored * width + x] = 0;
        }
    }
}
