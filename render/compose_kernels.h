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

// The stores of a composed row, the same whatever decides which cells are
// drawn: a drawn cell takes its shade and a clear mask, every other cell the
// cleared values (shade 0, mask 255).
inline void StoreCell(BYTE* __restrict shade, BYTE* __restrict mask, const BYTE* __restrict shades, std::int32_t k,
                      BYTE win) {
    shade[k] = static_cast<BYTE>(shades[k] & win);
    mask[k] = static_cast<BYTE>(~win);
}
#if defined(TESSIVANE_COMPOSE_AVX512)
// The lanes of a 64-cell step below n, for any n: the count clamped and its
// bits kept, without a branch, since the ends of the runs change from row
// to row in ways no prediction follows.
inline __mmask64 LanesBelow(std::int32_t n) {
    // n, or 0 for n below 0, in scalar registers.
    const std::uint32_t positive = _andn_u32(static_cast<std::uint32_t>(n >> 31), static_cast<std::uint32_t>(n));
    return _bzhi_u64(~0ull, positive < 64 ? positive : 64);
}

// Cells k to k + 63, of which the row has those in live; all of them when
// whole.
inline void StoreStep(BYTE* __restrict shade, BYTE* __restrict mask, const BYTE* __restrict shades, std::int32_t k,
                      __mmask64 drawn, __mmask64 live, bool whole) {
    const __m512i cell = _mm512_maskz_loadu_epi8(drawn, shades + k);
    const __m512i clear = _mm512_movm_epi8(_knot_mask64(drawn));
    if (whole) {
        _mm512_storeu_si512(shade + k, cell);
        _mm512_storeu_si512(mask + k, clear);
    } else {
        _mm512_mask_storeu_epi8(shade + k, live, cell);
        _mm512_mask_storeu_epi8(mask + k, live, clear);
    }
}

// The lanes of cells first[y] to end[y] - 1 of rows 0 to h - 1 one step
// wide, eight rows a vector: each end clamped to 0 to 64 and turned into
// the lanes below it by a shift, which gives 0 from 64 on.
inline void RunLanes(const std::int32_t* __restrict first, const std::int32_t* __restrict end, std::int32_t h,
                     std::uint64_t* __restrict lanes) {
    const __m512i zero = _mm512_setzero_si512(), one = _mm512_set1_epi64(1), top = _mm512_set1_epi64(64);
    const auto below = [&](__m512i ends) {
        const __m512i count = _mm512_min_epi64(_mm512_max_epi64(_mm512_cvtepi32_epi64(_mm512_castsi512_si256(ends)),
                                                                zero),
                                               top);
        return _mm512_sub_epi64(_mm512_sllv_epi64(one, count), one);
    };
    for (std::int32_t y = 0; y < h; y += 8) {
        const __mmask16 rows = static_cast<__mmask16>(h - y >= 8 ? 0xFF : (1u << (h - y)) - 1);
        const __m512i from = _mm512_maskz_loadu_epi32(rows, first + y), to = _mm512_maskz_loadu_epi32(rows, end + y);
        _mm512_mask_storeu_epi64(lanes + y, static_cast<__mmask8>(rows), _mm512_andnot_si512(below(from), below(to)));
    }
}

// Sprite rows h - 1 down to 0, one step each, in stored order: row y takes
// the cells of lanes[y] from its line of shades. The stored rows that have
// room store whole steps; the masked stores of the others cost more.
inline void StoreRunRows(BYTE* __restrict shade, BYTE* __restrict mask,
                         const BYTE (*__restrict shades)[kShadeLine], const std::uint64_t* __restrict lanes,
                         std::int32_t w, std::int32_t h) {
    const __mmask64 live = LanesBelow(w);
    const std::int32_t wholeRows = WholeStepRows(w, h);
    for (std::int32_t y = h - 1, stored = 0; y >= 0; --y, ++stored, shade += w, mask += w)
        StoreStep(shade, mask, shades[y], 0, lanes[y], live, stored < wholeRows);
}
#elif defined(__SSE2__)
// Cells k to k + 15, win all ones where drawn.
inline void StoreStep(BYTE* __restrict shade, BYTE* __restrict mask, const BYTE* __restrict shades, std::int32_t k,
                      __m128i win) {
    const __m128i cell = _mm_loadu_si128(reinterpret_cast<const __m128i*>(shades + k));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(shade + k), _mm_and_si128(cell, win));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(mask + k), _mm_xor_si128(win, _mm_set1_epi8(-1)));
}
#endif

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
        const __mmask64 live = LanesBelow(left);
        __mmask32 won[2];
        for (int half = 0; half < 2; ++half) {
            const __mmask32 part = static_cast<__mmask32>(live >> (32 * half));
            const std::int32_t at = k + 32 * half;
            const auto load = [part, at](const std::int16_t* line) {
                return part == 0xFFFFFFFFu ? _mm512_loadu_si512(line + at) : _mm512_maskz_loadu_epi16(part, line + at);
            };
            won[half] = _mm512_mask_cmpgt_epi16_mask(part, load(heights), _mm512_max_epi16(load(first), load(second)));
        }
        StoreStep(shade, mask, shades, k, _mm512_kunpackd(won[1], won[0]), live, left >= 64);
    }
#elif defined(__SSE2__)
    if (kComposeRowsInSse2) {
        // Sixteen cells a vector: the compare's 16-bit masks narrow to
        // bytes by a signed saturating pack, which keeps 0 and -1 as they are.
        for (; k + 16 <= cells; k += 16) {
            const auto load = [k](const std::int16_t* line, int half) {
                return _mm_loadu_si128(reinterpret_cast<const __m128i*>(line + k + 8 * half));
            };
            const __m128i low = _mm_cmpgt_epi16(load(heights, 0), _mm_max_epi16(load(first, 0), load(second, 0)));
            const __m128i high = _mm_cmpgt_epi16(load(heights, 1), _mm_max_epi16(load(first, 1), load(second, 1)));
            StoreStep(shade, mask, shades, k, _mm_packs_epi16(low, high));
        }
    }
#endif
    for (; k < cells; ++k) {
        const std::int16_t a = first[k], b = second[k];
        const std::int16_t occluder = a >= b ? a : b;
        StoreCell(shade, mask, shades, k, heights[k] > occluder ? 0xFF : 0);
    }
}

// One sprite row whose cells first to end - 1 (0 <= first <= end <= cells)
// the drawing stamp takes: they take their shades and a clear mask, every
// other cell the cleared values. The same steps as ComposeRow, the run in
// place of the heights.
inline void ComposeSpanRow(BYTE* __restrict shade, BYTE* __restrict mask, const BYTE* __restrict shades,
                           std::int32_t first, std::int32_t end, std::int32_t cells) {
    std::int32_t k = 0;
#if defined(TESSIVANE_COMPOSE_AVX512)
    for (; k < cells; k += 64) {
        const std::int32_t left = cells - k;
        const __mmask64 live = LanesBelow(left);
        StoreStep(shade, mask, shades, k, LanesBelow(end - k) & ~LanesBelow(first - k) & live, live, left >= 64);
    }
#elif defined(__SSE2__)
    if (kComposeRowsInSse2) {
        // The cells' columns in 16-bit lanes, compared with the run's ends.
        const __m128i lanes = _mm_setr_epi16(0, 1, 2, 3, 4, 5, 6, 7), eight = _mm_set1_epi16(8);
        const __m128i before = _mm_set1_epi16(static_cast<short>(first - 1));
        const __m128i after = _mm_set1_epi16(static_cast<short>(end));
        for (; k + 16 <= cells; k += 16) {
            const __m128i low = _mm_add_epi16(_mm_set1_epi16(static_cast<short>(k)), lanes);
            const __m128i high = _mm_add_epi16(low, eight);
            const auto within = [&](__m128i column) {
                return _mm_and_si128(_mm_cmpgt_epi16(column, before), _mm_cmpgt_epi16(after, column));
            };
            StoreStep(shade, mask, shades, k, _mm_packs_epi16(within(low), within(high)));
        }
    }
#endif
    const std::uint32_t run = static_cast<std::uint32_t>(end - first);
    for (; k < cells; ++k) StoreCell(shade, mask, shades, k, static_cast<std::uint32_t>(k - first) < run ? 0xFF : 0);
}

// The terms of NarrowToNearer's bounds and floors for one shift (dx, dy):
// the bound at row y is base + step y, the floor's numerator from + by y
// and its divisor d (1 for a vertical shift, which takes no quotient).
struct NarrowTerms {
    std::int32_t base, step, from, by, d;
};

inline NarrowTerms NarrowTermsOf(std::int32_t r, std::int32_t dx, std::int32_t dy, std::int32_t slack) {
    const std::int32_t base = dx * dx + dy * dy + 2 * dy * r - slack, step = -2 * dy;
    return {base, step, dx > 0 ? base - 1 : -base, dx > 0 ? step : -step, dx == 0 ? 1 : 2 * (dx > 0 ? dx : -dx)};
}

// The cells first[y] to end[y] - 1 of each sprite row y below h narrowed to
// those at a squared distance from the sphere's centre (r, r) more than
// slack below their squared distance from the centre of the same sphere
// shifted by (dx, dy). With u = x - r and v = y - r these are the cells with
// 2 dx u < bound = dx^2 + dy^2 - 2 dy v - slack: for dx > 0 the cells
// u <= floor((bound - 1) / 2dx), for dx < 0 those with u >= floor(-bound /
// -2dx) + 1, for dx = 0 the whole row if bound > 0 and none otherwise. A run
// stays within the cells it had, an empty one among them. Shifts are at
// most the sprite's size, so every value here stays below 2^20. Each floor
// is the quotient by the divisor's reciprocal in doubles, truncated, which
// is within one of it (a quotient that is not whole lies at least
// 1 / divisor from one, far beyond the product's rounding), and then put
// right by its remainder: no division and no branch per row.
inline void NarrowToNearer(std::int32_t* __restrict first, std::int32_t* __restrict end, std::int32_t h,
                           std::int32_t r, std::int32_t dx, std::int32_t dy, std::int32_t slack) {
    const NarrowTerms t = NarrowTermsOf(r, dx, dy, slack);
    if (dx == 0) {
        for (std::int32_t y = 0; y < h; ++y) end[y] = t.base + t.step * y > 0 ? end[y] : first[y];
        return;
    }
    const std::int32_t from = t.from, by = t.by, d = t.d;
    const double inverse = 1.0 / d;
    const auto edge = [=](std::int32_t y) {
        const std::int32_t n = from + by * y;
        std::int32_t q = static_cast<std::int32_t>(n * inverse);
        const std::int32_t rest = n - q * d;
        q += (rest >= d ? 1 : 0) - (rest < 0 ? 1 : 0);
        return r + q + 1;
    };
    if (dx > 0) {
        for (std::int32_t y = 0; y < h; ++y) end[y] = std::min(std::max(edge(y), first[y]), end[y]);
    } else {
        for (std::int32_t y = 0; y < h; ++y) first[y] = std::min(std::max(edge(y), first[y]), end[y]);
    }
}

#if defined(TESSIVANE_COMPOSE_AVX512)
// NarrowToNearer sixteen rows a vector, from the runs firstIn[y] to
// endIn[y] - 1 (which may be first and end themselves) into first and end,
// on to a whole number of sixteen rows past h: the arrays have room for
// them. The numerators and bounds of a vector of rows step by sixteen rows'
// worth from the last. The quotients are taken in floats, sixteen to a
// vector: below 2^20 the product by the reciprocal is within an eighth of
// the quotient, so truncated it is within one of the floor, and the
// remainder puts it right.
inline void NarrowSixteens(const std::int32_t* firstIn, const std::int32_t* endIn, std::int32_t* first,
                           std::int32_t* end, std::int32_t h, std::int32_t r, std::int32_t dx, std::int32_t dy,
                           std::int32_t slack) {
    // A vertical shift's divisor of 1 keeps its lanes tame.
    const NarrowTerms t = NarrowTermsOf(r, dx, dy, slack);
    const std::int32_t base = t.base, step = t.step, from = t.from, by = t.by, d = t.d;
    const __m512 inverse = _mm512_set1_ps(1.0f / static_cast<float>(d));
    const __m512i lanes = _mm512_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
    __m512i n = _mm512_add_epi32(_mm512_set1_epi32(from), _mm512_mullo_epi32(lanes, _mm512_set1_epi32(by)));
    __m512i bound = _mm512_add_epi32(_mm512_set1_epi32(base), _mm512_mullo_epi32(lanes, _mm512_set1_epi32(step)));
    const __m512i nextN = _mm512_set1_epi32(16 * by), nextBound = _mm512_set1_epi32(16 * step);
    const __m512i divisor = _mm512_set1_epi32(d), divisorLessOne = _mm512_set1_epi32(d - 1);
    const __m512i past = _mm512_set1_epi32(r + 1), zero = _mm512_setzero_si512();
    for (std::int32_t y = 0; y < h; y += 16) {
        const __m512i f = _mm512_loadu_si512(firstIn + y), e = _mm512_loadu_si512(endIn + y);
        if (dx == 0) {
            _mm512_storeu_si512(first + y, f);
            _mm512_storeu_si512(end + y, _mm512_mask_blend_epi32(_mm512_cmpgt_epi32_mask(bound, zero), f, e));
        } else {
            __m512i q = _mm512_cvttps_epi32(_mm512_mul_ps(_mm512_cvtepi32_ps(n), inverse));
            // The remainder lies in -d to 2d - 1; its sign, and that of
            // d - 1 less it, as 0 or -1 (no compares into mask registers,
            // which cost more here), take q down or up by one.
            const __m512i rest = _mm512_sub_epi32(n, _mm512_mullo_epi32(q, divisor));
            q = _mm512_sub_epi32(_mm512_add_epi32(q, _mm512_srai_epi32(rest, 31)),
                                 _mm512_srai_epi32(_mm512_sub_epi32(divisorLessOne, rest), 31));
            const __m512i edge = _mm512_min_epi32(_mm512_max_epi32(_mm512_add_epi32(q, past), f), e);
            _mm512_storeu_si512(first + y, dx > 0 ? f : edge);
            _mm512_storeu_si512(end + y, dx > 0 ? edge : e);
        }
        n = _mm512_add_epi32(n, nextN);
        bound = _mm512_add_epi32(bound, nextBound);
    }
}
#endif

// The disc's runs of rows 0 to h - 1 narrowed by both occluders of a
// composition (their shifts in depth), with the slack given, into first and
// end (arrays of kRunRows).
inline void NarrowedDiscRuns(const SphereRows& rows, const PendingDepth& depth, std::int32_t h, std::int32_t slack,
                             std::int32_t* first, std::int32_t* end) {
    const std::int32_t r = rows.radius;
#if defined(TESSIVANE_COMPOSE_AVX512)
    NarrowSixteens(rows.spanFirst, rows.spanEnd, first, end, h, r, depth.ShiftX[0], depth.ShiftY[0], slack);
    NarrowSixteens(first, end, first, end, h, r, depth.ShiftX[1], depth.ShiftY[1], slack);
#else
    std::copy(rows.spanFirst, rows.spanFirst + h, first);
    std::copy(rows.spanEnd, rows.spanEnd + h, end);
    for (int n = 0; n < 2; ++n) NarrowToNearer(first, end, h, r, depth.ShiftX[n], depth.ShiftY[n], slack);
#endif
}

#if defined(TESSIVANE_COMPOSE_AVX512)
// The run lanes of the compositions met lately, by their occluders' shifts.
// The walk comes back to the same steps again and again (the headings it
// meets recur, as the frame step finds), and so to the same shifts of the
// two spheres before, and looking their lanes up costs less than finding
// them. Sprites of one step a row without slack, up to kRecentRunRows
// rows. Where the heights go by the distance, the runs are the disc's of
// the radius, narrowed by the shifts, and the sprite's size is the
// radius's: a slot is for the radius it names (0 for none).
constexpr std::int32_t kRecentRunRows = 72;
constexpr std::uint32_t kRecentRunSlots = 256;  // found by the top byte of a hash
struct RecentRuns {
    std::int32_t radius;
    std::int32_t shifts[4];
    alignas(64) std::uint64_t lanes[kRecentRunRows];
};
RecentRuns RecentRunSlots[kRecentRunSlots];

// The lanes of every row's run of a composition without slack (RunLanes
// of NarrowedDiscRuns), from a slot where one holds them, else made there
// (or into own, kRunRows long, for a sprite of more rows).
inline const std::uint64_t* DiscRunLanes(const SphereRows& rows, const PendingDepth& depth, std::int32_t h,
                                         std::uint64_t* own) {
    const std::int32_t shifts[4] = {depth.ShiftX[0], depth.ShiftY[0], depth.ShiftX[1], depth.ShiftY[1]};
    RecentRuns* slot = nullptr;
    std::uint64_t* lanes = own;
    if (h <= kRecentRunRows) {
        std::uint32_t hash = static_cast<std::uint32_t>(rows.radius);
        for (const std::int32_t shift : shifts) hash = (hash ^ static_cast<std::uint32_t>(shift)) * 0x9E3779B1u;
        slot = &RecentRunSlots[hash >> 24];
        if (slot->radius == rows.radius && std::equal(shifts, shifts + 4, slot->shifts)) return slot->lanes;
        lanes = slot->lanes;
    }
    std::int32_t first[kRunRows], end[kRunRows];
    NarrowedDiscRuns(rows, depth, h, 0, first, end);
    RunLanes(first, end, h, lanes);
    if (slot != nullptr) {
        slot->radius = rows.radius;
        std::copy(shifts, shifts + 4, slot->shifts);
    }
    return lanes;
}
#endif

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
// of a frame does. Given a dither phase, the dither of the sprite too, where
// it can go with the rows (rows of one step): true when it did.
inline bool ComposeSpriteWith(const std::int32_t (*occluders)[2], std::int32_t count, bool byRuns,
                              [[maybe_unused]] const DitherPhase* dither) {
    RendererState& s = Renderer;
    const std::int32_t w = s.SurfaceWidth;
    const std::int32_t h = s.SurfaceHeight;
    // Whatever the composition leaves of the shade surface, it leaves
    // nothing of the last one's.
    s.ShadesToWrite.Pending = 0;
    if (w <= 0 || h <= 0) return false;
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
    const auto occluderLines = [&](std::int32_t y, const std::int16_t* (&line)[2]) {
        for (int n = 0; n < 2; ++n) {
            const std::int32_t j = y - depth.ShiftY[n];
            line[n] = Within(j, h) ? rows.heights[j] + (kLinePad - depth.ShiftX[n]) : ZeroLine + kLinePad;
        }
    };
    if (byRuns && rows.byDistance) {
        // The occluders are the same sphere. A cell of the disc is taken
        // where it is nearer the sphere's centre than either occluder's by
        // more than the slack, and not where it is no nearer than one of
        // them; the cells between go by their heights. A missing
        // occluder's shift puts its centre past every cell of the disc.
        // The runs of every row first, in plain integers, then the rows;
        // every run lies within the row's disc cells.
        const std::int32_t slack = rows.slack;
#if defined(TESSIVANE_COMPOSE_AVX512)
        if (w <= 64 && slack == 0) {
            // Rows of one step (sprites up to 64 cells wide, whose heights
            // have no slack): the lanes of every row's run at once, then the
            // rows in a loop of their own, which keeps its few values in
            // registers; on a palette display each row is dithered as it
            // is stored, and its shades are left to SettleShadesWith.
            std::uint64_t ownLanes[kRunRows];
            const std::uint64_t* runLanes = DiscRunLanes(rows, depth, h, ownLanes);
            if (dither != nullptr &&
                ComposeDitherWide(s.ColourRamp, &rows.shades[0][0], kShadeLine, runLanes, maskBits,
                                  SurfaceBits(s.DitherImage), w, h, dither->columnBase, dither->rowBase)) {
                s.ShadesToWrite = {1, s.ShadeImage};
                return true;
            }
            StoreRunRows(shadeBits, maskBits, rows.shades, runLanes, w, h);
            return false;
        }
#endif
        std::int32_t first[kRunRows], end[kRunRows], outerFirst[kRunRows], outerEnd[kRunRows];
        NarrowedDiscRuns(rows, depth, h, slack, first, end);
        // Without slack the cells not surely taken are surely not, and no
        // row has cells to compare.
        const bool sides = slack != 0;
        if (sides) {
            NarrowedDiscRuns(rows, depth, h, 0, outerFirst, outerEnd);
            // An empty run of cells taken: all the others go by height.
            for (std::int32_t y = 0; y < h; ++y)
                if (first[y] == end[y]) first[y] = end[y] = outerEnd[y];
        }
        for (std::int32_t y = h - 1; y >= 0; --y) {
            const std::ptrdiff_t stored = static_cast<std::ptrdiff_t>(h - 1 - y) * w;
            BYTE* shade = shadeBits + stored;
            BYTE* mask = maskBits + stored;
            ComposeSpanRow(shade, mask, rows.shades[y], first[y], end[y], y == 0 ? w : wide);
            if (sides && (outerFirst[y] < first[y] || end[y] < outerEnd[y])) {
                // The cells between the two runs, on either side.
                const std::int16_t* line[2];
                occluderLines(y, line);
                const std::int16_t* heights = rows.heights[y] + kLinePad;
                const std::pair<std::int32_t, std::int32_t> sides[2] = {{outerFirst[y], first[y]},
                                                                        {end[y], outerEnd[y]}};
                for (const auto& [from, to] : sides) {
                    if (from < to)
                        ComposeRow(shade + from, mask + from, heights + from, rows.shades[y] + from, line[0] + from,
                                   line[1] + from, to - from);
                }
            }
        }
        return false;
    }
    for (std::int32_t y = h - 1; y >= 0; --y) {
        const std::int16_t* line[2];
        occluderLines(y, line);
        const std::ptrdiff_t stored = static_cast<std::ptrdiff_t>(h - 1 - y) * w;
        ComposeRow(shadeBits + stored, maskBits + stored, rows.heights[y] + kLinePad, rows.shades[y], line[0], line[1],
                   y == 0 ? w : wide);
    }
    return false;
}

// The shade surface of the last composition, if a palette frame left it to
// be written (a sprite of one step a row, composed by runs without slack),
// from the same runs. The tables and the shifts are still those of that
// composition (a new copy of the tables and every composition settle or
// forget it first); a surface that is not the one composed any more is
// left alone.
inline void SettleShadesWith(PendingShades& pending, const PendingDepth& depth) {
    if (!pending.Pending) return;
    pending.Pending = 0;
    RendererState& s = Renderer;
    const SphereRows& rows = RowTables;
    const std::int32_t w = depth.Width, h = depth.Height;
    if (s.ShadeImage == nullptr || s.ShadeImage != pending.Surface || DibWidth(s.ShadeImage) != w ||
        DibHeight(s.ShadeImage) != h || w > kTableSize || h > kTableSize)
        return;
    std::int32_t first[kRunRows], end[kRunRows];
    NarrowedDiscRuns(rows, depth, h, 0, first, end);
    BYTE* bits = SurfaceBits(s.ShadeImage);
    for (std::int32_t y = 0; y < h; ++y) {
        BYTE* row = bits + static_cast<std::ptrdiff_t>(h - 1 - y) * w;
        for (std::int32_t x = 0; x < w; ++x) row[x] = x >= first[y] && x < end[y] ? rows.shades[y][x] : 0;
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
