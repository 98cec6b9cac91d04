// Depth-tested stamping of the precomputed sphere into the sprite.
//
// StampSphere is the rule: table cell (i, j) lands on sprite cell
// (offsetX + i, offsetY + j), and is taken only where the sphere stands
// strictly higher than the depth buffer; a drawing stamp then also writes
// the shade and clears the mask. ComposeSprite is a whole frame's use of
// it at once (the clear, the depth-only stamps of the earlier positions and
// the drawing stamp), worked out per cell from the same heights: a cell is
// drawn where the sphere stands higher than every earlier position there,
// and the depth buffer keeps the highest of them.
#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "render/renderer.h"

namespace {

const std::int16_t ZeroLine[kLineCells] = {};

// The first cell of line `line` of the sphere's lines `own`.
const std::int16_t* LineAt(const SphereLines& lines, const std::int16_t* own, std::int32_t line) {
    return own + static_cast<std::ptrdiff_t>(line) * lines.Stride + lines.Pad;
}

// The first cell of that line shifted by `across` lines and `along` cells,
// as an occluder reads it: zeros where the shifted line lies outside the
// lineCount lines of the table, or where there is no occluder.
const std::int16_t* ShiftedLine(const SphereLines& lines, const std::int16_t* own, bool present, std::int32_t along,
                                std::int32_t across, std::int32_t line, std::int32_t lineCount) {
    const std::int64_t from = std::int64_t(line) - across;
    if (!present || along <= -lines.Pad || along >= lines.Pad || from < 0 || from >= lineCount) return ZeroLine;
    return LineAt(lines, own, static_cast<std::int32_t>(from)) - along;
}

// One sprite row of cells: a cell is drawn (its shade, mask 0) where the
// sphere's height stands above both occluders' heights, and cleared (shade
// 0, mask 255) elsewhere.
void ComposeRow(BYTE* __restrict shade, BYTE* __restrict mask, const std::int16_t* __restrict heights,
                const BYTE* __restrict shades, const std::int16_t* __restrict first,
                const std::int16_t* __restrict second, std::int32_t cells) {
    for (std::int32_t x = 0; x < cells; ++x) {
        const std::int16_t occluder = std::max(first[x], second[x]);
        const BYTE drawn = heights[x] > occluder ? 0xFF : 0;
        shade[x] = static_cast<BYTE>(shades[x] & drawn);
        mask[x] = static_cast<BYTE>(~drawn);
    }
}

// One depth-buffer column of cells: the highest of the three heights.
void DepthColumn(std::int32_t* __restrict depth, const std::int16_t* __restrict own,
                 const std::int16_t* __restrict first, const std::int16_t* __restrict second, std::int32_t cells) {
    for (std::int32_t y = 0; y < cells; ++y) depth[y] = std::max(own[y], std::max(first[y], second[y]));
}

}  // namespace

void StampSphere(std::int32_t offsetX, std::int32_t offsetY, bool drawPixels) {
    RendererState& s = Renderer;
    const std::int32_t width = s.SurfaceWidth;
    const std::int32_t height = s.SurfaceHeight;
    // The shade and mask surfaces are of one size.
    const std::ptrdiff_t stride = DibStride(s.ShadeImage);
    BYTE* shadeBits = SurfaceBits(s.ShadeImage);
    BYTE* maskBits = SurfaceBits(s.MaskImage);
    // The table cells whose sprite cell lies inside the sprite; the offsets
    // are widened so that no sum can overflow.
    const std::int64_t ox = offsetX, oy = offsetY;
    const std::int32_t firstColumn = static_cast<std::int32_t>(std::max<std::int64_t>(0, -ox));
    const std::int32_t endColumn = static_cast<std::int32_t>(std::min<std::int64_t>(width, width - ox));
    const std::int32_t firstRow = static_cast<std::int32_t>(std::max<std::int64_t>(0, -oy));
    const std::int32_t endRow = static_cast<std::int32_t>(std::min<std::int64_t>(height, height - oy));
    for (std::int32_t i = firstColumn; i < endColumn; ++i) {
        const std::int32_t x = i + offsetX;
        for (std::int32_t j = firstRow; j < endRow; ++j) {
            const std::int32_t y = j + offsetY;
            const std::int32_t h = s.HeightTable[i][j];
            if (s.DepthBuffer[x][y] >= h) continue;
            s.DepthBuffer[x][y] = h;
            if (!drawPixels) continue;
            // Sprite row y is stored row height - 1 - y.
            const std::ptrdiff_t at = (height - 1 - y) * stride + x;
            shadeBits[at] = static_cast<BYTE>(s.ShadeTable[i][j]);
            maskBits[at] = 0;
        }
    }
}

void ComposeSprite(const std::int32_t (*occluders)[2], std::int32_t count) {
    RendererState& s = Renderer;
    const SphereLines& lines = s.Lines;
    const std::int32_t width = s.SurfaceWidth;
    const std::int32_t height = s.SurfaceHeight;
    const std::ptrdiff_t stride = DibStride(s.ShadeImage);  // the mask's too
    // Occluder k's height at sprite cell (x, y) is the table's at (x - dx[k],
    // y - dy[k]).
    const bool present[2] = {count > 0, count > 1};
    const std::int32_t dx[2] = {count > 0 ? occluders[0][0] : 0, count > 1 ? occluders[1][0] : 0};
    const std::int32_t dy[2] = {count > 0 ? occluders[0][1] : 0, count > 1 ? occluders[1][1] : 0};
    BYTE* shadeBits = SurfaceBits(s.ShadeImage);
    BYTE* maskBits = SurfaceBits(s.MaskImage);
    for (std::int32_t y = 0; y < height; ++y) {
        const std::ptrdiff_t stored = (height - 1 - y) * stride;
        ComposeRow(shadeBits + stored, maskBits + stored, LineAt(lines, lines.RowHeights, y),
                   lines.RowShades + static_cast<std::ptrdiff_t>(y) * width,
                   ShiftedLine(lines, lines.RowHeights, present[0], dx[0], dy[0], y, height),
                   ShiftedLine(lines, lines.RowHeights, present[1], dx[1], dy[1], y, height), width);
    }
    for (std::int32_t x = 0; x < width; ++x) {
        DepthColumn(s.DepthBuffer[x], LineAt(lines, lines.ColumnHeights, x),
                    ShiftedLine(lines, lines.ColumnHeights, present[0], dy[0], dx[0], x, width),
                    ShiftedLine(lines, lines.ColumnHeights, present[1], dy[1], dx[1], x, width), height);
    }
}
