// The frame's one-pass sprite composition, written once and compiled once
// for each instruction set it runs on: the file that includes it defines,
// in a namespace of its own, kComposeBlock (the cells of a depth column
// that one step of vector code takes) and kComposeRowsInSse2 (whether the
// rows take the hand-written 16-byte loop or are left to the compiler's
// vector code), and gets ComposeSpriteWith and SettleDepthWith; where it
// also defines TESSIVANE_COMPOSE_AVX512, the rows go in 64-byte steps of
// AVX-512 F and BW intrinsics. Meant to be included more than once, so it
// has no include guard; the headers it needs come first.
//
// The clear and every stamp of a frame at once: the surfaces row by row in
// their own order, from the row-ordered copies of the tables, and the depth
// buffer column by column, once something reads it.

// One sprite row of the drawing stamp on top of two occluders' rows: a cell
// where the sphere stands strictly higher than both takes its shade and a
// clear mask, every other cell the cleared values (shade 0, mask 255).
inline void ComposeRow(BYTE* __restrict shade, BYTE* __restrict mask, const std::int16_t* __restrict heights,
                       const BYTE* __restrict shades, const std::int16_t* __restrict first,
                       const std::int16_t* __restrict second, std::int32_t cells) {
    std::int32_t k = 0;
#if defined(TESSIVANE_COMPOSE_AVX512)
    // Sixty-four cells a step, as two halves of 16-bit heights whose
    // compares give one bit a cell; the last step is masked to the row's
    // end, and its loads read nothing past it.
    for (; k < cells; k += 64) {
        const std::int32_t left = cells - k;
        const __mmask64 live = left >= 64 ? ~0ull : (1ull << left) - 1;
        __mmask32 won[2];
        for (int half = 0; half < 2; ++half) {
            const __mmask32 part = static_cast<__mmask32>(live >> (32 * half));
            const std::int32_t at = k + 32 * half;
            const auto load = [part, at](const std::int16_t* line) {
                return part == 0xFFFFFFFFu ? _mm512_loadu_si512(line + at) : _mm512_maskz_loadu_epi16(part, line + at);
            };
            won[half] = _mm512_mask_cmpgt_epi16_mask(part, load(heights), _mm512_max_epi16(load(first), load(second)));
        }
        const __mmask64 drawn = _mm512_kunpackd(won[1], won[0]);
        const __m512i cell = _mm512_maskz_loadu_epi8(drawn, shades + k);
        const __m512i clear = _mm512_movm_epi8(_knot_mask64(drawn));
        if (left >= 64) {
            _mm512_storeu_si512(shade + k, cell);
            _mm512_storeu_si512(mask + k, clear);
        } else {
            _mm512_mask_storeu_epi8(shade + k, live, cell);
            _mm512_mask_storeu_epi8(mask + k, live, clear);
        }
    }
#elif defined(__SSE2__)
    if (kComposeRowsInSse2) {
        // Sixteen cells a vector: the compare's 16-bit masks narrow to
        // bytes by a signed saturating pack, which keeps 0 and -1 as they are.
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

// Whole blocks of kComposeBlock cells, and a column that is not a whole
// number of them ends with a block laid over its last ones: they come out
// the same twice, since no output is an input, and there is no scalar tail.
// Cells past the column are never written.
inline void ComposeColumn(std::int32_t* __restrict depth, const std::int16_t* __restrict heights,
                          const std::int16_t* __restrict first, const std::int16_t* __restrict second,
                          std::int32_t cells) {
    constexpr std::int32_t kBlock = kComposeBlock;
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

// The occluders that overlap the sprite at all, as the shifts of their
// lines; the rest change nothing. Those left are less than the sprite's
// size away, so that their lines, shifted, stay within the padded lines. A
// missing one is shifted by the whole sprite, so that none of its lines
// falls within the sprite.
inline void ShiftsOf(const std::int32_t (*occluders)[2], std::int32_t count, std::int32_t w, std::int32_t h,
                     PendingDepth& depth) {
    for (int n = 0; n < 2; ++n) {
        depth.ShiftX[n] = w;
        depth.ShiftY[n] = h;
    }
    for (std::int32_t k = 0, n = 0; k < count && n < 2; ++k) {
        const std::int32_t dx = occluders[k][0], dy = occluders[k][1];
        if (dx <= -w || dx >= w || dy <= -h || dy >= h) continue;
        depth.ShiftX[n] = dx;
        depth.ShiftY[n] = dy;
        ++n;
    }
}

// Line i of 0 to size - 1, or the zero line for any other i.
inline bool Within(std::int32_t i, std::int32_t size) {
    return static_cast<std::uint32_t>(i) < static_cast<std::uint32_t>(size);
}

// The shade and mask surfaces of a frame's sprite, and the depth buffer's
// part of it put off until something reads it (SettleDepthBuffer): no step
// of a frame does.
inline void ComposeSpriteWith(const std::int32_t (*occluders)[2], std::int32_t count) {
    RendererState& s = Renderer;
    const std::int32_t w = s.SurfaceWidth;
    const std::int32_t h = s.SurfaceHeight;
    if (w <= 0 || h <= 0) return;
    if (RowTables.width != w || RowTables.height != h) CopyRowTables();
    const SphereRows& rows = RowTables;
    PendingDepth& depth = s.DepthToWrite;
    ShiftsOf(occluders, count, w, h, depth);
    depth.Width = w;
    depth.Height = h;
    depth.Pending = 1;

    // Sprite row y is stored row h - 1 - y; rows are exactly w bytes long,
    // and go in stored order. The 64-byte steps stop at every row's end.
    // The narrower ones work each row out to a whole number of 16-byte
    // vectors: what runs past a row's end lands at the start of rows still
    // to come, which overwrite it, and the table lines have room for it.
    // Only the last stored row stops at its end.
    BYTE* shadeBits = SurfaceBits(s.ShadeImage);
    BYTE* maskBits = SurfaceBits(s.MaskImage);
#if defined(TESSIVANE_COMPOSE_AVX512)
    const std::int32_t wide = w;
#else
    const std::int32_t wide = (w + 15) / 16 * 16;
#endif
    for (std::int32_t y = h - 1; y >= 0; --y) {
        const std::int16_t* line[2];
        for (int n = 0; n < 2; ++n) {
            const std::int32_t j = y - depth.ShiftY[n];
            line[n] = Within(j, h) ? rows.heights[j] + (kLinePad - depth.ShiftX[n]) : ZeroLine + kLinePad;
        }
        const std::ptrdiff_t stored = static_cast<std::ptrdiff_t>(h - 1 - y) * w;
        ComposeRow(shadeBits + stored, maskBits + stored, rows.heights[y] + kLinePad, rows.shades[y], line[0], line[1],
                   y == 0 ? w : wide);
    }
}

// The depth buffer of the last composition, if it is still to be written,
// column by column: the drawing stamp's heights on a clear buffer, raised
// to each occluder's. Only table cells within the sprite count, as in
// StampSphere.
inline void SettleDepthWith(PendingDepth& depth) {
    if (!depth.Pending) return;
    depth.Pending = 0;
    RendererState& s = Renderer;
    const SphereRows& rows = RowTables;
    const std::int32_t w = depth.Width, h = depth.Height;
    for (std::int32_t x = 0; x < w; ++x) {
        const std::int16_t* line[2];
        for (int n = 0; n < 2; ++n) {
            const std::int32_t i = x - depth.ShiftX[n];
            line[n] = Within(i, w) ? rows.columnHeights[i] + (kLinePad - depth.ShiftY[n]) : ZeroLine + kLinePad;
        }
        ComposeColumn(s.DepthBuffer[x], rows.columnHeights[x] + kLinePad, line[0], line[1], h);
    }
}
