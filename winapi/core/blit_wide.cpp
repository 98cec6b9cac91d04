// Sprite-blit row kernels in 64-byte vectors (x86 with AVX-512 BW and VBMI,
// chosen at run time; GCC or Clang). Each kernel looks the colour table's
// three byte planes up with two-table byte permutes, 64 pixels at a time,
// interleaves the bytes into pixels and combines them with the screen under
// masks, so that a row of any length needs no scalar tail; where the table
// is a mask's (index 0 black, 255 white) and a step holds those two alone,
// the pixels that change are stored without a look-up. On a palette
// framebuffer whose colour table maps indices to themselves the kernels
// combine the source bytes with the screen as they are, 64 at a time. A
// mask of black and white alone can be taken as bits, and done later in
// one pass with the image blit that follows it on a true-colour screen.
// Elsewhere the kernels are never called: WideBlitsAvailable() is false.
#include "winapi/core/blit_wide.h"

#include <algorithm>

#if (defined(__x86_64__) || defined(__i386__)) && defined(__GNUC__)
#define TESSIVANE_WIDE_BLITS 1
#include <immintrin.h>
#endif

namespace w32 {

namespace {

bool Enabled = true;

}  // namespace

void SetWideBlitsEnabled(bool enabled) { Enabled = enabled; }
bool WideBlitsEnabled() { return Enabled && WideBlitsAvailable(); }

#if defined(TESSIVANE_WIDE_BLITS)

bool WideBlitsAvailable() {
    static const bool available = __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
                                  __builtin_cpu_supports("avx512vbmi");
    return available;
}

namespace {

#define TESSIVANE_WIDE __attribute__((target("avx512f,avx512bw,avx512vbmi")))

// Sixteen colours (blue in the low byte, then green, then red) into their
// places i to i + 15 of the three planes.
TESSIVANE_WIDE inline void StorePlanes(__m512i entries, int i, TablePlanes* planes) {
    _mm_store_si128(reinterpret_cast<__m128i*>(planes->blue + i), _mm512_cvtepi32_epi8(entries));
    _mm_store_si128(reinterpret_cast<__m128i*>(planes->green + i),
                    _mm512_cvtepi32_epi8(_mm512_srli_epi32(entries, 8)));
    _mm_store_si128(reinterpret_cast<__m128i*>(planes->red + i),
                    _mm512_cvtepi32_epi8(_mm512_srli_epi32(entries, 16)));
}

}  // namespace

TESSIVANE_WIDE void SplitTable(const std::uint32_t* table, TablePlanes* planes) {
    for (int i = 0; i < 256; i += 16) StorePlanes(_mm512_loadu_si512(table + i), i, planes);
}

TESSIVANE_WIDE void TakeWholeTable(const unsigned char* quads, std::uint32_t* table, TablePlanes* planes,
                                   unsigned char* copy) {
    const __m512i rgb = _mm512_set1_epi32(0x00FFFFFF);
    for (int i = 0; i < 256; i += 16) {
        const __m512i entries = _mm512_loadu_si512(quads + 4 * i);
        _mm512_storeu_si512(copy + 4 * i, entries);
        _mm512_storeu_si512(table + i, _mm512_and_si512(entries, rgb));
        StorePlanes(entries, i, planes);
    }
}

namespace {

// The in-lane byte and word interleaves put source byte 16L + 4k + i of a
// vector (lane L, i below 4) into pixel 4L + i of the k-th group of
// sixteen. Permuting the source bytes by this table first makes the
// pixels come out in order.
struct PixelOrder {
    std::uint8_t at[64];
};
constexpr PixelOrder MakePixelOrder() {
    PixelOrder order{};
    for (int lane = 0; lane < 4; ++lane)
        for (int group = 0; group < 4; ++group)
            for (int i = 0; i < 4; ++i) order.at[16 * lane + 4 * group + i] = std::uint8_t(16 * group + 4 * lane + i);
    return order;
}
alignas(64) constexpr PixelOrder kPixelOrder = MakePixelOrder();

// One byte plane looked up by 64 indices: the low seven bits pick one of
// 128 bytes in each half of the plane, the top bit picks the half.
TESSIVANE_WIDE inline __m512i LookUp(__m512i index, __mmask64 high, __m512i q0, __m512i q1, __m512i q2, __m512i q3) {
    return _mm512_mask_blend_epi8(high, _mm512_permutex2var_epi8(q0, index, q1),
                                  _mm512_permutex2var_epi8(q2, index, q3));
}

// A colour table's byte planes in registers, four vectors each, and the
// pixel order.
struct PlaneRegisters {
    __m512i b0, b1, b2, b3, g0, g1, g2, g3, r0, r1, r2, r3, order;
};

TESSIVANE_WIDE inline PlaneRegisters LoadPlanes(const TablePlanes& planes) {
    PlaneRegisters t;
    t.b0 = _mm512_load_si512(planes.blue);
    t.b1 = _mm512_load_si512(planes.blue + 64);
    t.b2 = _mm512_load_si512(planes.blue + 128);
    t.b3 = _mm512_load_si512(planes.blue + 192);
    t.g0 = _mm512_load_si512(planes.green);
    t.g1 = _mm512_load_si512(planes.green + 64);
    t.g2 = _mm512_load_si512(planes.green + 128);
    t.g3 = _mm512_load_si512(planes.green + 192);
    t.r0 = _mm512_load_si512(planes.red);
    t.r1 = _mm512_load_si512(planes.red + 64);
    t.r2 = _mm512_load_si512(planes.red + 128);
    t.r3 = _mm512_load_si512(planes.red + 192);
    t.order = _mm512_load_si512(kPixelOrder.at);
    return t;
}

// The colours of 64 source indices, as four vectors of sixteen pixels in
// order.
TESSIVANE_WIDE inline void LookUpPixels(const PlaneRegisters& t, __m512i raw, __m512i* pixels) {
    const __m512i zero = _mm512_setzero_si512();
    const __m512i index = _mm512_permutexvar_epi8(t.order, raw);
    const __mmask64 high = _mm512_movepi8_mask(index);
    const __m512i b = LookUp(index, high, t.b0, t.b1, t.b2, t.b3);
    const __m512i g = LookUp(index, high, t.g0, t.g1, t.g2, t.g3);
    const __m512i r = LookUp(index, high, t.r0, t.r1, t.r2, t.r3);
    const __m512i bgLow = _mm512_unpacklo_epi8(b, g), bgHigh = _mm512_unpackhi_epi8(b, g);
    const __m512i rLow = _mm512_unpacklo_epi8(r, zero), rHigh = _mm512_unpackhi_epi8(r, zero);
    pixels[0] = _mm512_unpacklo_epi16(bgLow, rLow);
    pixels[1] = _mm512_unpackhi_epi16(bgLow, rLow);
    pixels[2] = _mm512_unpacklo_epi16(bgHigh, rHigh);
    pixels[3] = _mm512_unpackhi_epi16(bgHigh, rHigh);
}

// The first n of 64 lanes (n from 0 to 64).
inline __mmask64 FirstLanes(std::int32_t n) { return n >= 64 ? ~__mmask64(0) : (__mmask64(1) << n) - 1; }

// Stores value to the pixels of a 64-pixel step whose lanes are set.
TESSIVANE_WIDE inline void StoreLanes(std::uint32_t* at, __mmask64 lanes, __m512i value) {
    for (int group = 0; group < 4; ++group) {
        const __mmask16 part = static_cast<__mmask16>(lanes >> (16 * group));
        if (part) _mm512_mask_storeu_epi32(at + 16 * group, part, value);
    }
}

template <bool Or>
TESSIVANE_WIDE inline __m512i Combine(__m512i screen, __m512i colour) {
    return Or ? _mm512_or_si512(screen, colour) : _mm512_and_si512(screen, colour);
}

template <bool Or>
TESSIVANE_WIDE void WideRowsOf(const WideRows& rows, const TablePlanes& planes, bool hasNeutral,
                               std::uint8_t neutral) {
    const PlaneRegisters table = LoadPlanes(planes);
    const __m512i zero = _mm512_setzero_si512();
    const __m512i neutralBytes = _mm512_set1_epi8(static_cast<char>(neutral));
    // A mask's table: index 0 black and 255 white, as in a palette. A step
    // of those two alone settles each pixel without the screen's value:
    // black under AND and white under OR are stored, the others left.
    const bool blackWhite = planes.blue[0] == 0 && planes.green[0] == 0 && planes.red[0] == 0 &&
                            planes.blue[255] == 0xFF && planes.green[255] == 0xFF && planes.red[255] == 0xFF;
    const __m512i allBits = _mm512_set1_epi8(-1);
    const __m512i settledValue = Or ? _mm512_set1_epi32(0xFFFFFF) : zero;
    // The span's fields as locals (see WideDirectRowsOf).
    const std::int32_t count = rows.count, rowCount = rows.rows;
    const std::ptrdiff_t outStride = rows.outStride, sourceStep = rows.sourceStep;
    std::uint32_t* line = rows.out;
    const std::uint8_t* source = rows.source;
    for (std::int32_t row = 0; row < rowCount; ++row, line += outStride, source += sourceStep) {
        for (std::int32_t x = 0; x < count; x += 64) {
            const std::int32_t n = std::min<std::int32_t>(count - x, 64);
            const __mmask64 valid = FirstLanes(n);
            const __m512i raw = _mm512_maskz_loadu_epi8(valid, source + x);
            if (hasNeutral && (_mm512_cmpeq_epi8_mask(raw, neutralBytes) & valid) == valid) continue;
            if (blackWhite) {
                const __mmask64 black = _mm512_cmpeq_epi8_mask(raw, zero) & valid;
                const __mmask64 white = _mm512_cmpeq_epi8_mask(raw, allBits) & valid;
                if ((black | white) == valid) {
                    StoreLanes(line + x, Or ? white : black, settledValue);
                    continue;
                }
            }
            __m512i pixels[4];
            LookUpPixels(table, raw, pixels);
            for (int group = 0; group < 4; ++group) {
                const std::int32_t left = n - 16 * group;
                if (left <= 0) break;
                std::uint32_t* at = line + x + 16 * group;
                if (left >= 16) {
                    _mm512_storeu_si512(at, Combine<Or>(_mm512_loadu_si512(at), pixels[group]));
                } else {
                    const __mmask16 part = static_cast<__mmask16>((1u << left) - 1);
                    _mm512_mask_storeu_epi32(at, part,
                                             Combine<Or>(_mm512_maskz_loadu_epi32(part, at), pixels[group]));
                }
            }
        }
    }
}

// The lanes of source bytes that change the screen: any but white (every
// bit set) under AND, any but black under OR.
template <bool Or>
TESSIVANE_WIDE inline __mmask64 Changing(__m512i bytes, __mmask64 lanes) {
    return Or ? _mm512_mask_test_epi8_mask(lanes, bytes, bytes)
              : _mm512_mask_cmpneq_epi8_mask(lanes, bytes, _mm512_set1_epi8(-1));
}

// Whether a source row leaves the screen as it is.
template <bool Or>
TESSIVANE_WIDE bool NeutralRow(const std::uint8_t* source, std::int32_t whole, __mmask64 part) {
    for (std::int32_t x = 0; x < whole; x += 64) {
        if (Changing<Or>(_mm512_loadu_si512(source + x), ~__mmask64(0)) != 0) return false;
    }
    return Changing<Or>(_mm512_maskz_loadu_epi8(part, source + whole), part) == 0;
}

// Sixty-four bytes a step, the last step of a row masked to the bytes left.
// A sprite's first and last rows often leave the screen as it is (the
// parts of a sphere hidden behind the last ones lie at one end): those are
// only read.
template <bool Or>
TESSIVANE_WIDE void WideDirectRowsOf(const WideIndexRows& rows) {
    // The span's fields as locals: the rows' stores (bytes, or vectors,
    // which may alias anything) could alias the span itself, which would
    // otherwise be read again after each of them.
    const std::int32_t count = rows.count;
    const std::ptrdiff_t outStride = rows.outStride, sourceStep = rows.sourceStep;
    // The whole steps of every row, and the lanes of the step after them.
    const std::int32_t whole = count / 64 * 64;
    const __mmask64 part = FirstLanes(count - whole);
    std::int32_t first = 0, end = rows.rows;
    while (first < end && NeutralRow<Or>(rows.source + first * sourceStep, whole, part)) ++first;
    while (end > first && NeutralRow<Or>(rows.source + (end - 1) * sourceStep, whole, part)) --end;
    std::uint8_t* line = rows.out + first * outStride;
    const std::uint8_t* source = rows.source + first * sourceStep;
    for (std::int32_t row = first; row < end; ++row, line += outStride, source += sourceStep) {
        for (std::int32_t x = 0; x < whole; x += 64) {
            _mm512_storeu_si512(line + x,
                                Combine<Or>(_mm512_loadu_si512(line + x), _mm512_loadu_si512(source + x)));
        }
        if (whole < count) {
            _mm512_mask_storeu_epi8(line + whole, part,
                                    Combine<Or>(_mm512_maskz_loadu_epi8(part, line + whole),
                                                _mm512_maskz_loadu_epi8(part, source + whole)));
        }
    }
}

TESSIVANE_WIDE bool MaskBitsOf(const std::uint8_t* source, std::ptrdiff_t sourceStep, std::int32_t rows,
                               std::int32_t count, std::uint64_t* bits, std::int32_t words) {
    const __m512i allBits = _mm512_set1_epi8(-1);
    // The lanes of the row's last step; the steps before it are whole.
    const __mmask64 lastValid = FirstLanes(count - 64 * (words - 1));
    // Any byte neither black nor white, over all rows: tested once at the end.
    __mmask64 other = 0;
    for (std::int32_t row = 0; row < rows; ++row, source += sourceStep, bits += words) {
        for (std::int32_t word = 0; word < words; ++word) {
            const __mmask64 valid = word + 1 < words ? ~__mmask64(0) : lastValid;
            const __m512i raw = _mm512_maskz_loadu_epi8(valid, source + 64 * word);
            const __mmask64 black = _mm512_mask_testn_epi8_mask(valid, raw, raw);
            const __mmask64 white = _mm512_mask_cmpeq_epi8_mask(valid, raw, allBits);
            other = _kor_mask64(other, _kandn_mask64(_kor_mask64(black, white), valid));
            bits[word] = _cvtmask64_u64(black);
        }
    }
    return _cvtmask64_u64(other) == 0;
}

// How many rows ahead the combined pass asks for the screen's lines: the
// rows lie a page or more apart, and a moving sprite reaches lines that
// are seldom in the caches; the processor's own prefetching does not
// follow it there. (Four to eight rows gave the same few per cent.)
constexpr std::int32_t kRowsAhead = 4;

// The combined pass writes only the pixels that change, those the mask
// blackens and those the image paints, and reads the screen only where the
// image paints over a pixel the mask keeps. A sprite's mask keeps exactly
// where its image is neutral, so for a sprite the pass reads no screen
// line at all, and the lines it reaches first cost a store, not a load.
TESSIVANE_WIDE void MaskedSpriteRowsOr(const WideRows& rows, const TablePlanes& planes, bool hasNeutral,
                                       std::uint8_t neutral, const std::uint64_t* black, std::int32_t words) {
    const PlaneRegisters table = LoadPlanes(planes);
    const __m512i zero = _mm512_setzero_si512();
    const __m512i neutralBytes = _mm512_set1_epi8(static_cast<char>(neutral));
    // The span's fields as locals (see WideDirectRowsOf).
    const std::int32_t count = rows.count, rowCount = rows.rows;
    const std::ptrdiff_t outStride = rows.outStride, sourceStep = rows.sourceStep;
    std::uint32_t* line = rows.out;
    const std::uint8_t* source = rows.source;
    for (std::int32_t row = 0; row < rowCount; ++row, line += outStride, source += sourceStep, black += words) {
        if (row + kRowsAhead < rowCount) {
            const char* ahead = reinterpret_cast<const char*>(line + kRowsAhead * outStride);
            for (std::int32_t offset = 0; offset < 4 * count + 63; offset += 64)
                _mm_prefetch(ahead + offset, _MM_HINT_T0);
        }
        for (std::int32_t x = 0, word = 0; x < count; x += 64, ++word) {
            const __mmask64 valid = FirstLanes(count - x);
            const __m512i raw = _mm512_maskz_loadu_epi8(valid, source + x);
            const __mmask64 blackened = black[word];
            const __mmask64 painted = hasNeutral ? _mm512_mask_cmpneq_epi8_mask(valid, raw, neutralBytes) : valid;
            if ((blackened | painted) == 0) continue;
            if (painted == 0) {
                StoreLanes(line + x, blackened, zero);
                continue;
            }
            __m512i pixels[4];
            LookUpPixels(table, raw, pixels);
            if (_kandn_mask64(blackened, painted) == 0) {
                // Every pixel painted is also blackened, as everywhere on a
                // sprite: the changed pixels are the blackened ones, and
                // each takes its colour alone (black where the image is
                // neutral).
                for (int group = 0; group < 4; ++group) {
                    const __mmask16 part = static_cast<__mmask16>(blackened >> (16 * group));
                    if (part) _mm512_mask_storeu_epi32(line + x + 16 * group, part, pixels[group]);
                }
                continue;
            }
            for (int group = 0; group < 4; ++group) {
                const __mmask16 blackPart = static_cast<__mmask16>(blackened >> (16 * group));
                const __mmask16 paintPart = static_cast<__mmask16>(painted >> (16 * group));
                const __mmask16 changed = blackPart | paintPart;
                if (changed == 0) continue;
                std::uint32_t* at = line + x + 16 * group;
                const __mmask16 read = static_cast<__mmask16>(paintPart & ~blackPart);
                const __m512i screen = read ? _mm512_maskz_loadu_epi32(read, at) : zero;
                _mm512_mask_storeu_epi32(at, changed, _mm512_or_si512(screen, pixels[group]));
            }
        }
    }
}

}  // namespace

bool WideMaskBits(const std::uint8_t* source, std::ptrdiff_t sourceStep, std::int32_t rows, std::int32_t count,
                  std::uint64_t* bits, std::int32_t words) {
    return MaskBitsOf(source, sourceStep, rows, count, bits, words);
}

void WideMaskedSpriteRowsOr(const WideRows& rows, const TablePlanes& planes, bool hasNeutral, std::uint8_t neutral,
                            const std::uint64_t* black, std::int32_t words) {
    MaskedSpriteRowsOr(rows, planes, hasNeutral, neutral, black, words);
}

void WideDirectRowsAnd(const WideIndexRows& rows) { WideDirectRowsOf<false>(rows); }
void WideDirectRowsOr(const WideIndexRows& rows) { WideDirectRowsOf<true>(rows); }

void WideSpriteRowsAnd(const WideRows& rows, const TablePlanes& planes, bool hasNeutral, std::uint8_t neutral) {
    WideRowsOf<false>(rows, planes, hasNeutral, neutral);
}

void WideSpriteRowsOr(const WideRows& rows, const TablePlanes& planes, bool hasNeutral, std::uint8_t neutral) {
    WideRowsOf<true>(rows, planes, hasNeutral, neutral);
}

#else

bool WideBlitsAvailable() { return false; }
void SplitTable(const std::uint32_t*, TablePlanes*) {}
void TakeWholeTable(const unsigned char*, std::uint32_t*, TablePlanes*, unsigned char*) {}
void WideSpriteRowsAnd(const WideRows&, const TablePlanes&, bool, std::uint8_t) {}
void WideSpriteRowsOr(const WideRows&, const TablePlanes&, bool, std::uint8_t) {}
void WideDirectRowsAnd(const WideIndexRows&) {}
void WideDirectRowsOr(const WideIndexRows&) {}
bool WideMaskBits(const std::uint8_t*, std::ptrdiff_t, std::int32_t, std::int32_t, std::uint64_t*, std::int32_t) {
    return false;
}
void WideMaskedSpriteRowsOr(const WideRows&, const TablePlanes&, bool, std::uint8_t, const std::uint64_t*,
                            std::int32_t) {}

#endif

}  // namespace w32
