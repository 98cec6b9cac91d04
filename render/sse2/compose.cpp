// The composition's row functions in 16-byte vectors (SSE2, which every
// x86-64 processor has), beside the plain ones: the same bytes in fewer
// instructions than the compiler makes of the plain loops, which turn each
// compare into bytes of 0 and 1 and back, and end every line on a scalar
// tail.
#include <emmintrin.h>

#include <cstdint>

#include "render/stamp.h"

namespace {

inline __m128i Load(const void* at) { return _mm_loadu_si128(static_cast<const __m128i*>(at)); }

// Eight cells' draw masks, all ones where the sphere stands above both
// occluders, as 16-bit lanes.
inline __m128i DrawnEight(const std::int16_t* heights, const std::int16_t* first, const std::int16_t* second) {
    return _mm_cmpgt_epi16(Load(heights), _mm_max_epi16(Load(first), Load(second)));
}

// Sixteen cells of a row from x on.
inline void ComposeSixteen(BYTE* shade, BYTE* mask, const std::int16_t* heights, const BYTE* shades,
                           const std::int16_t* first, const std::int16_t* second, std::int32_t x) {
    // The masks narrow to bytes by a signed saturating pack, which keeps 0
    // and -1 as they are.
    const __m128i drawn = _mm_packs_epi16(DrawnEight(heights + x, first + x, second + x),
                                          DrawnEight(heights + x + 8, first + x + 8, second + x + 8));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(shade + x), _mm_and_si128(Load(shades + x), drawn));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(mask + x), _mm_xor_si128(drawn, _mm_set1_epi8(-1)));
}

// Cells are pure functions of the lines, so the last sixteen of a row may
// be laid over cells already written.
void ComposeRowSse2(BYTE* shade, BYTE* mask, const std::int16_t* heights, const BYTE* shades,
                    const std::int16_t* first, const std::int16_t* second, std::int32_t cells) {
    if (cells < 16) {
        ComposeRowPlain(shade, mask, heights, shades, first, second, cells);
        return;
    }
    std::int32_t x = 0;
    for (; x + 16 <= cells; x += 16) ComposeSixteen(shade, mask, heights, shades, first, second, x);
    if (x < cells) ComposeSixteen(shade, mask, heights, shades, first, second, cells - 16);
}

// Eight cells of a column from y on. No height is negative, so the 16-bit
// maxima widen by zeros.
inline void DepthEight(std::int32_t* depth, const std::int16_t* own, const std::int16_t* first,
                       const std::int16_t* second, std::int32_t y) {
    const __m128i highest = _mm_max_epi16(Load(own + y), _mm_max_epi16(Load(first + y), Load(second + y)));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(depth + y), _mm_unpacklo_epi16(highest, _mm_setzero_si128()));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(depth + y + 4), _mm_unpackhi_epi16(highest, _mm_setzero_si128()));
}

void DepthColumnSse2(std::int32_t* depth, const std::int16_t* own, const std::int16_t* first,
                     const std::int16_t* second, std::int32_t cells) {
    if (cells < 8) {
        DepthColumnPlain(depth, own, first, second, cells);
        return;
    }
    std::int32_t y = 0;
    for (; y + 8 <= cells; y += 8) DepthEight(depth, own, first, second, y);
    if (y < cells) DepthEight(depth, own, first, second, cells - 8);
}

}  // namespace

const ComposeForm ComposeFormList[] = {{"sse2", ComposeRowSse2, DepthColumnSse2},
                                       {"plain", ComposeRowPlain, DepthColumnPlain}};
const int ComposeFormCount = 2;
