// Depth-tested stamping of the precomputed sphere into the sprite.
//
// Table cell (i, j) lands on sprite cell (offsetX + i, offsetY + j). A cell
// is taken only where the sphere stands strictly higher than the depth
// buffer; a drawing stamp then also writes the shade and clears the mask.
// Cells are visited column by column, the tables' own order in memory, and
// only over the rows of the sphere's disc, since no other cell can win; the
// mapping is one to one, so the order does not change the result.
//
// The frame composes its sprite in one go instead: the clear and every
// stamp of a frame at once, row by row in the surfaces' own order, from
// row-ordered copies of the tables.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

// One sprite row of the drawing stamp on top of two occluders' rows: a cell
// where the sphere stands strictly higher than both takes its shade and a
// clear mask, every other cell the cleared values (shade 0, mask 255).
void ComposeRow(BYTE* __restrict shade, BYTE* __restrict mask, const std::int16_t* __restrict heights,
                const BYTE* __restrict shades, const std::int16_t* __restrict first,
                const std::int16_t* __restrict second, std::int32_t cells) {
    std::int32_t k = 0;
#if defined(__SSE2__)
    // Sixteen cells a vector: the compare's 16-bit masks narrow to bytes by
    // a signed saturating pack, which keeps 0 and -1 as they are.
    const __m128i ones = _mm_set1_epi8(-1);
    for (; k + 16 <= cells; k += 16) {
        const auto load = [k](const std::int16_t* line, int half) {
            return _mm_loadu_si128(reinterpret_cast<const __m128i*>(line + k + 8 * half));
        };
        const __m128i low = _mm_cmpgt_epi16(load(heights, 0), _mm_max_epi16(load(first, 0), load(second, 0)));
        const __m128i high = _mm_cmpgt_epi16(load(heights, 1), _mm_max_epi16(load(first, 1), load(second, 1)));
        const __m128i win = _mm_packs_epi16(low, high);
        const __m128i cell = _mm_loadu_si128(reinterpret_cast<const __m128i*>(shades + k));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(shade + k), _mm_and_si128(cell, win));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(mask + k), _mm_xor_si128(win, ones));
    }
#endif
    for (; k < cells; ++k) {
        const std::int16_t a = first[k], b = second[k];
        const std::int16_t occluder = a >= b ? a : b;
        const BYTE win = heights[k] > occluder ? 0xFF : 0;
        shade[k] = static_cast<BYTE>(shades[k] & win);
        mask[k] = static_cast<BYTE>(~win);
    }
}

// One depth-buffer column: the highest of the three heights, widened.
inline void ComposeDepths(std::int32_t* __restrict depth, const std::int16_t* __restrict heights,
                          const std::int16_t* __restrict first, const std::int16_t* __restrict second,
                          std::int32_t cells) {
    for (std::int32_t k = 0; k < cells; ++k) {
        const std::int16_t a = first[k], b = second[k], c = heights[k];
        const std::int16_t occluder = a >= b ? a : b;
        // Heights are never negative: widened as unsigned, which vector
        // code does without a sign test.
        depth[k] = static_cast<std::uint16_t>(std::max(c, occluder));
    }
}

// Whole vectors of eight cells, and a column that is not a whole number of
// them ends with eight cells laid over its last ones: they come out the
// same twice, since no output is an input, and there is no scalar tail.
// Cells past the column are never written.
void ComposeColumn(std::int32_t* __restrict depth, const std::int16_t* __restrict heights,
                   const std::int16_t* __restrict first, const std::int16_t* __restrict second, std::int32_t cells) {
    constexpr std::int32_t kBlock = 8;
    if (cells < kBlock) {
        ComposeDepths(depth, heights, first, second, cells);
        return;
    }
    const std::int32_t whole = cells / kBlock * kBlock;
    ComposeDepths(depth, heights, first, second, whole);
    if (whole < cells) {
        const std::int32_t k = cells - kBlock;
        ComposeDepths(depth + k, heights + k, first + k, second + k, kBlock);
    }
}

}  // namespace

void ComposeSprite(const std::int32_t (*occluders)[2], std::int32_t count) {
    RendererState& s = Renderer;
    const std::int32_t w = s.SurfaceWidth;
    const std::int32_t h = s.SurfaceHeight;
    if (w <= 0 || h <= 0) return;
    if (RowTables.width != w || RowTables.height != h) CopyRowTables();
    const SphereRows& rows = RowTables;

    // Occluders that overlap the sprite at all; the rest change nothing.
    // Those left are less than the sprite's size away, so that their lines,
    // shifted, stay within the padded lines. A missing one is shifted by
    // the whole sprite, so that none of its lines falls within the sprite.
    std::int32_t shiftX[2] = {w, w}, shiftY[2] = {h, h};
    for (std::int32_t k = 0, n = 0; k < count && n < 2; ++k) {
        const std::int32_t dx = occluders[k][0], dy = occluders[k][1];
        if (dx <= -w || dx >= w || dy <= -h || dy >= h) continue;
        shiftX[n] = dx;
        shiftY[n] = dy;
        ++n;
    }
    // Line i of 0 to size - 1, or the zero line for any other i.
    const auto within = [](std::int32_t i, std::int32_t size) {
        return static_cast<std::uint32_t>(i) < static_cast<std::uint32_t>(size);
    };

    // The depth buffer, column by column: the drawing stamp's heights on a
    // clear buffer, raised to each occluder's. Only table cells within the
    // sprite count, as in StampSphere.
    for (std::int32_t x = 0; x < w; ++x) {
        const std::int16_t* line[2];
        for (int n = 0; n < 2; ++n) {
            const std::int32_t i = x - shiftX[n];
            line[n] = within(i, w) ? rows.columnHeights[i] + (kLinePad - shiftY[n]) : ZeroLine + kLinePad;
        }
        ComposeColumn(s.DepthBuffer[x], rows.columnHeights[x] + kLinePad, line[0], line[1], h);
    }

    // The surfaces, row by row. Sprite row y is stored row h - 1 - y; rows
    // are exactly w bytes long. Rows go in stored order, each worked out to
    // a whole number of vectors: what runs past a row's end lands at the
    // start of rows still to come, which overwrite it, and the table lines
    // have room for it. Only the last stored row stops at its end.
    BYTE* shadeBits = SurfaceBits(s.ShadeImage);
    BYTE* maskBits = SurfaceBits(s.MaskImage);
    const std::int32_t wide = (w + 15) / 16 * 16;
    for (std::int32_t y = h - 1; y >= 0; --y) {
        const std::int16_t* line[2];
        for (int n = 0; n < 2; ++n) {
            const std::int32_t j = y - shiftY[n];
            line[n] = within(j, h) ? rows.heights[j] + (kLinePad - shiftX[n]) : ZeroLine + kLinePad;
        }
        const std::ptrdiff_t stored = static_cast<std::ptrdiff_t>(h - 1 - y) * w;
        ComposeRow(shadeBits + stored, maskBits + stored, rows.heights[y] + kLinePad, rows.shades[y], line[0], line[1],
                   y == 0 ? w : wide);
    }
}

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
