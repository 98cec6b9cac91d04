// The frame's one-pass sprite composition, written once and compiled once
// for each instruction set it runs on: the file that includes it defines,
// in a namespace of its own, kComposeBlock (the cells of a depth column
// that one step of vector code takes) and kComposeRowsInSse2 (whether the
// rows take the hand-written 16-byte loop or are left to the compiler's
// vector code), and gets ComposeSpriteWith; where it also defines
// TESSIVANE_COMPOSE_AVX512, the sprite is composed in 64-byte vectors
// another way (AVX-512 F and BW intrinsics; see ColumnWins). Meant to be
// included more than once, so it has no include guard; the headers it needs
// come first.
//
// The clear and every stamp of a frame at once, row by row in the
// surfaces' own order, from the row-ordered copies of the tables.

// One sprite row of the drawing stamp on top of two occluders' rows: a cell
// where the sphere stands strictly higher than both takes its shade and a
// clear mask, every other cell the cleared values (shade 0, mask 255).
inline void ComposeRow(BYTE* __restrict shade, BYTE* __restrict mask, const std::int16_t* __restrict heights,
                       const BYTE* __restrict shades, const std::int16_t* __restrict first,
                       const std::int16_t* __restrict second, std::int32_t cells) {
    std::int32_t k = 0;
#if defined(__SSE2__)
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

#if defined(TESSIVANE_COMPOSE_AVX512)
// Where the drawing stamp wins, as bit planes: the column pass, which has
// all three heights of a cell in hand for the depth buffer, also compares
// them, and keeps one bit a cell, sixty-four cells of a column to a word.
// Each 64 x 64 block of those bits is then transposed, so that the row
// pass reads a row's wins as one word for sixty-four cells, and of the
// tables only the shades. ColumnWins[b][x] holds cells 64 b to 64 b + 63
// of column x, RowWins[b][y] cells 64 b to 64 b + 63 of row y; five words
// cover the largest sprite.
constexpr std::int32_t kWinWords = 5;
alignas(64) std::uint64_t ColumnWins[kWinWords][64 * kWinWords];
alignas(64) std::uint64_t RowWins[kWinWords][64 * kWinWords];

// One depth-buffer column, sixty-four cells a step, and its win bits, under
// the Lines (0 to 2) occluders that reach the column, first and then second.
// The last step is masked; the bits past the column's end come out clear.
template <int Lines>
inline void ComposeColumnWins(std::int32_t* __restrict depth, const std::int16_t* __restrict heights,
                              const std::int16_t* __restrict first, const std::int16_t* __restrict second,
                              std::int32_t cells, std::uint64_t* __restrict wins, std::ptrdiff_t winStride) {
    for (std::int32_t k = 0; k < cells; k += 64, wins += winStride) {
        const std::int32_t left = cells - k;
        const __mmask64 live = left >= 64 ? ~0ull : (1ull << left) - 1;
        __mmask32 won[2];
        for (int half = 0; half < 2; ++half) {
            const __mmask32 part = static_cast<__mmask32>(live >> (32 * half));
            const std::int32_t at = k + 32 * half;
            const bool whole = part == 0xFFFFFFFFu;
            const auto load = [&](const std::int16_t* line) {
                return whole ? _mm512_loadu_si512(line + at) : _mm512_maskz_loadu_epi16(part, line + at);
            };
            const __m512i height = load(heights);
            const __m512i occluder = Lines == 2 ? _mm512_max_epi16(load(first), load(second))
                                     : Lines == 1 ? load(first) : _mm512_setzero_si512();
            won[half] = _mm512_cmpgt_epi16_mask(height, occluder);
            const __m512i top = _mm512_max_epi16(height, occluder);
            // Heights are never negative: widened as unsigned.
            const __m512i low = _mm512_cvtepu16_epi32(_mm512_castsi512_si256(top));
            const __m512i high = _mm512_cvtepu16_epi32(_mm512_extracti64x4_epi64(top, 1));
            if (whole) {
                _mm512_storeu_si512(depth + at, low);
                _mm512_storeu_si512(depth + at + 16, high);
            } else if (part != 0) {
                _mm512_mask_storeu_epi32(depth + at, static_cast<__mmask16>(part), low);
                _mm512_mask_storeu_epi32(depth + at + 16, static_cast<__mmask16>(part >> 16), high);
            }
        }
        *wins = _cvtmask64_u64(_mm512_kunpackd(won[1], won[0]));
    }
}

// Transposes a 64 x 64 bit block, word i bit j to word j bit i, by
// swapping its off-diagonal halves, then quarters, and so on down to
// single bits: at each size, the upper-right part of every diagonal pair
// of blocks trades places with the lower-left. Eight vectors hold the 64
// words; the three largest sizes pair words of different vectors, the
// three smallest words of one vector, brought side by side by a permute.
inline void TransposeWins(const std::uint64_t* in, std::uint64_t* out) {
    __m512i v[8];
    for (int r = 0; r < 8; ++r) v[r] = _mm512_load_si512(in + 8 * r);
    constexpr std::uint64_t kLow[6] = {0x5555555555555555ull, 0x3333333333333333ull, 0x0F0F0F0F0F0F0F0Full,
                                       0x00FF00FF00FF00FFull, 0x0000FFFF0000FFFFull, 0x00000000FFFFFFFFull};
    // Between vectors: words k and k + 8 d, for d = 4, 2, 1 (sizes 32, 16, 8).
    for (int level = 5, d = 4; level >= 3; --level, d /= 2) {
        const int size = 1 << level;
        const __m512i low = _mm512_set1_epi64(static_cast<long long>(kLow[level]));
        for (int r = 0; r < 8; ++r) {
            if (r & d) continue;
            const __m512i upper = v[r], lower = v[r + d];
            // 0xCA takes its second operand's bits where the first is set, its third elsewhere.
            v[r] = _mm512_ternarylogic_epi64(low, upper, _mm512_slli_epi64(lower, size), 0xCA);
            v[r + d] = _mm512_ternarylogic_epi64(low, _mm512_srli_epi64(upper, size), lower, 0xCA);
        }
    }
    // Within a vector: words k and k + d, for d = 4, 2, 1 (sizes 4, 2, 1).
    // The partner is rotated into place (left for the first of a pair,
    // right for the second) and its bits taken under the pair's mask.
    for (int level = 2; level >= 0; --level) {
        const int size = 1 << level;
        const long long low = static_cast<long long>(kLow[level]);
        const long long high = static_cast<long long>(kLow[level] << size);
        __m512i keep, turn;
        if (level == 2) {
            keep = _mm512_set_epi64(low, low, low, low, high, high, high, high);
            turn = _mm512_set_epi64(60, 60, 60, 60, 4, 4, 4, 4);
        } else if (level == 1) {
            keep = _mm512_set_epi64(low, low, high, high, low, low, high, high);
            turn = _mm512_set_epi64(62, 62, 2, 2, 62, 62, 2, 2);
        } else {
            keep = _mm512_set_epi64(low, high, low, high, low, high, low, high);
            turn = _mm512_set_epi64(63, 1, 63, 1, 63, 1, 63, 1);
        }
        for (int r = 0; r < 8; ++r) {
            __m512i partner;
            if (level == 2) {
                partner = _mm512_shuffle_i64x2(v[r], v[r], 0x4E);
            } else if (level == 1) {
                partner = _mm512_permutex_epi64(v[r], 0x4E);
            } else {
                partner = _mm512_permutex_epi64(v[r], 0xB1);
            }
            // Where keep is set, the partner's bits; elsewhere the word's own.
            v[r] = _mm512_ternarylogic_epi64(keep, _mm512_rolv_epi64(partner, turn), v[r], 0xCA);
        }
    }
    for (int r = 0; r < 8; ++r) _mm512_store_si512(out + 8 * r, v[r]);
}

// One sprite row from its win bits: the shade where the stamp won, 0
// elsewhere; the mask clear where it won, 255 elsewhere. The last step is
// masked to the row's end.
inline void ComposeRowFromWins(BYTE* __restrict shade, BYTE* __restrict mask, const BYTE* __restrict shades,
                               const std::uint64_t* __restrict wins, std::ptrdiff_t winStride, std::int32_t cells) {
    for (std::int32_t k = 0; k < cells; k += 64, wins += winStride) {
        const std::int32_t left = cells - k;
        const __mmask64 drawn = _cvtu64_mask64(*wins);
        const __m512i cell = _mm512_maskz_loadu_epi8(drawn, shades + k);
        const __m512i clear = _mm512_movm_epi8(_knot_mask64(drawn));
        if (left >= 64) {
            _mm512_storeu_si512(shade + k, cell);
            _mm512_storeu_si512(mask + k, clear);
        } else {
            const __mmask64 live = (1ull << left) - 1;
            _mm512_mask_storeu_epi8(shade + k, live, cell);
            _mm512_mask_storeu_epi8(mask + k, live, clear);
        }
    }
}
#endif

inline void ComposeSpriteWith(const std::int32_t (*occluders)[2], std::int32_t count) {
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

    // The lines the two occluders lay over column x.
    const auto columnLines = [&](std::int32_t x, const std::int16_t* (&line)[2]) {
        for (int n = 0; n < 2; ++n) {
            const std::int32_t i = x - shiftX[n];
            line[n] = within(i, w) ? rows.columnHeights[i] + (kLinePad - shiftY[n]) : ZeroLine + kLinePad;
        }
    };
    BYTE* shadeBits = SurfaceBits(s.ShadeImage);
    BYTE* maskBits = SurfaceBits(s.MaskImage);

#if defined(TESSIVANE_COMPOSE_AVX512)
    // The depth buffer and the win bits, column by column; columns past
    // the sprite's last, up to a whole block, win nowhere.
    const std::int32_t blocksAcross = (w + 63) / 64, blocksDown = (h + 63) / 64;
    for (std::int32_t x = 0; x < w; ++x) {
        const std::int16_t* line[2];
        columnLines(x, line);
        // An occluder whose column falls outside the sprite lays only zeros.
        std::int32_t* depth = s.DepthBuffer[x];
        const std::int16_t* heights = rows.columnHeights[x] + kLinePad;
        const bool live[2] = {line[0] != ZeroLine + kLinePad, line[1] != ZeroLine + kLinePad};
        if (live[0] && live[1]) {
            ComposeColumnWins<2>(depth, heights, line[0], line[1], h, &ColumnWins[0][x], 64 * kWinWords);
        } else if (live[0] || live[1]) {
            ComposeColumnWins<1>(depth, heights, live[0] ? line[0] : line[1], nullptr, h, &ColumnWins[0][x],
                                 64 * kWinWords);
        } else {
            ComposeColumnWins<0>(depth, heights, nullptr, nullptr, h, &ColumnWins[0][x], 64 * kWinWords);
        }
    }
    for (std::int32_t b = 0; b < blocksDown; ++b) {
        for (std::int32_t x = w; x < 64 * blocksAcross; ++x) ColumnWins[b][x] = 0;
        for (std::int32_t a = 0; a < blocksAcross; ++a) TransposeWins(&ColumnWins[b][64 * a], &RowWins[a][64 * b]);
    }
    // The surfaces, row by row, in stored order: sprite row y is stored
    // row h - 1 - y, and rows are exactly w bytes long.
    for (std::int32_t y = h - 1; y >= 0; --y) {
        const std::ptrdiff_t stored = static_cast<std::ptrdiff_t>(h - 1 - y) * w;
        ComposeRowFromWins(shadeBits + stored, maskBits + stored, rows.shades[y], &RowWins[0][y], 64 * kWinWords, w);
    }
#else
    // The depth buffer, column by column: the drawing stamp's heights on a
    // clear buffer, raised to each occluder's. Only table cells within the
    // sprite count, as in StampSphere.
    for (std::int32_t x = 0; x < w; ++x) {
        const std::int16_t* line[2];
        columnLines(x, line);
        ComposeColumn(s.DepthBuffer[x], rows.columnHeights[x] + kLinePad, line[0], line[1], h);
    }

    // The surfaces, row by row. Sprite row y is stored row h - 1 - y; rows
    // are exactly w bytes long. Rows go in stored order, each worked out to
    // a whole number of vectors: what runs past a row's end lands at the
    // start of rows still to come, which overwrite it, and the table lines
    // have room for it. Only the last stored row stops at its end.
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
#endif
}
