// Drawing into a DC's framebuffer: device-independent bitmap blits,
// rectangle fills and pixel reads, clipped to the DC's clip rectangle.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <type_traits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "winapi/core/blit_wide.h"
#include "winapi/core/gdi_objects.h"

namespace w32 {

namespace {

// The DC's clip rectangle within the framebuffer's bounds.
RECT DrawableArea(const DeviceContext& dc) {
    const Framebuffer& pixels = *dc.target.pixels;
    RECT area = dc.target.clip;
    area.left = std::max<LONG>(area.left, 0);
    area.top = std::max<LONG>(area.top, 0);
    area.right = std::min<LONG>(area.right, pixels.width);
    area.bottom = std::min<LONG>(area.bottom, pixels.height);
    return area;
}

RECT Intersect(const RECT& a, const RECT& b) {
    return RECT{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
                std::min(a.bottom, b.bottom)};
}

bool Empty(const RECT& r) { return r.right <= r.left || r.bottom <= r.top; }

// A raster operation of source, destination and pattern, by its truth
// table (the operation code's bit P*4 + S*2 + D is the result for those
// inputs), evaluated bitwise.
std::uint32_t Rop3(std::uint8_t code, std::uint32_t p, std::uint32_t s, std::uint32_t d) {
    std::uint32_t result = 0;
    for (int i = 0; i < 8; ++i) {
        if ((code >> i) & 1) result |= ((i & 4) ? p : ~p) & ((i & 2) ? s : ~s) & ((i & 1) ? d : ~d);
    }
    return result;
}

template <typename Pixel>
void Combine(Pixel* out, std::uint32_t source, std::uint8_t code, std::uint32_t pattern, std::uint32_t mask) {
    switch (code) {
    case 0xCC: *out = static_cast<Pixel>(source); break;
    case 0x88: *out = static_cast<Pixel>(*out & source); break;
    case 0xEE: *out = static_cast<Pixel>(*out | source); break;
    case 0x66: *out = static_cast<Pixel>(*out ^ source); break;
    default: *out = static_cast<Pixel>(Rop3(code, pattern, source, *out) & mask); break;
    }
}

// One row of 8-bit source pixels (source[x + shift] for screen column x) through
// the colour table into the screen, the operation chosen once per row.
template <typename Pixel>
void CombineRow(Pixel* out, const unsigned char* row, std::int64_t shift, const std::uint32_t* table, LONG from,
                LONG to, std::uint8_t code, std::uint32_t pattern, std::uint32_t mask) {
    if (to <= from) return;
    const unsigned char* source = row + (from + shift);
    out += from;
    to -= from;
    from = 0;
    switch (code) {
    case 0xCC:
        for (LONG x = from; x < to; ++x) out[x] = static_cast<Pixel>(table[source[x]]);
        break;
    default:
        for (LONG x = from; x < to; ++x) Combine(&out[x], table[source[x]], code, pattern, mask);
        break;
    }
}

// The two operations of a sprite blit, SRCAND and SRCPAINT, over one row:
// out[x] = out[x] op table[source[x]]. A source index whose colour leaves
// the screen as it is (white under AND, black under OR) is the neutral
// one; runs of eight neutral source bytes, the sprite's background, are
// passed over whole, and runs of eight of another index take one look-up.
// Skipping them is exact because framebuffer pixels hold no bits outside
// the colour mask.
enum class SpriteOp { And, Or };

template <SpriteOp Op, typename Pixel>
inline void CombineRun(Pixel* __restrict out, Pixel value, int count) {
    for (int k = 0; k < count; ++k) {
        out[k] = Op == SpriteOp::And ? static_cast<Pixel>(out[k] & value) : static_cast<Pixel>(out[k] | value);
    }
}

template <SpriteOp Op, typename Pixel, typename Entry>
inline void LookUpRun(Pixel* __restrict out, const unsigned char* __restrict source, const Entry* __restrict table,
                      int count) {
    for (int k = 0; k < count; ++k) {
        const Pixel value = static_cast<Pixel>(table[source[k]]);
        out[k] = Op == SpriteOp::And ? static_cast<Pixel>(out[k] & value) : static_cast<Pixel>(out[k] | value);
    }
}

template <SpriteOp Op, typename Pixel, typename Entry>
void SpriteRow(Pixel* __restrict out, const unsigned char* __restrict source, LONG count,
               const Entry* __restrict table, bool hasNeutral, std::uint64_t neutralRun) {
    LONG x = 0;
#if defined(__SSE2__)
    // Sixteen source bytes at a time: all neutral, all of one index, or
    // looked up by halves, a neutral half passed over.
    const __m128i neutralBytes = _mm_set1_epi8(static_cast<char>(neutralRun & 0xFF));
    const int neutralBits = hasNeutral ? 0xFFFF : 0;
    for (; x + 16 <= count; x += 16) {
        const __m128i run = _mm_loadu_si128(reinterpret_cast<const __m128i*>(source + x));
        const int neutral = _mm_movemask_epi8(_mm_cmpeq_epi8(run, neutralBytes)) & neutralBits;
        if (neutral == 0xFFFF) continue;
        const __m128i first = _mm_set1_epi8(static_cast<char>(source[x]));
        if (_mm_movemask_epi8(_mm_cmpeq_epi8(run, first)) == 0xFFFF) {
            CombineRun<Op>(out + x, static_cast<Pixel>(table[source[x]]), 16);
            continue;
        }
        if ((neutral & 0xFF) != 0xFF) LookUpRun<Op>(out + x, source + x, table, 8);
        if ((neutral >> 8) != 0xFF) LookUpRun<Op>(out + x + 8, source + x + 8, table, 8);
    }
#endif
    for (; x + 8 <= count; x += 8) {
        std::uint64_t run;
        std::memcpy(&run, source + x, sizeof run);
        if (hasNeutral && run == neutralRun) continue;
        if (run == 0x0101010101010101ull * (run & 0xFF)) {
            // Eight of one colour, the blackened or painted inside of a sprite.
            CombineRun<Op>(out + x, static_cast<Pixel>(table[run & 0xFF]), 8);
            continue;
        }
        LookUpRun<Op>(out + x, source + x, table, 8);
    }
    LookUpRun<Op>(out + x, source + x, table, int(count - x));
}

// Calls body with the operation (0 AND, 1 OR) as a constant of its type,
// so that one body serves both row loops.
template <typename Body>
void WithSpriteOp(int op, Body body) {
    if (op == 0) body(std::integral_constant<SpriteOp, SpriteOp::And>{});
    else body(std::integral_constant<SpriteOp, SpriteOp::Or>{});
}

// The same two operations where the colour table maps every index to
// itself, as a palette sprite's does on a screen with the same palette
// realised: a plain bytewise AND or OR, as vector code.
template <SpriteOp Op>
void DirectSpriteRow(std::uint8_t* __restrict out, const unsigned char* __restrict source, LONG count) {
    for (LONG x = 0; x < count; ++x) {
        out[x] = Op == SpriteOp::And ? static_cast<std::uint8_t>(out[x] & source[x])
                                     : static_cast<std::uint8_t>(out[x] | source[x]);
    }
}

// A colour table's entries (blue, green, red, reserved) as 0x00RRGGBB. On
// a little-endian machine that is each entry read as one word without its
// top byte, a loop the compiler turns into vector code.
void QuadsToRgb(const unsigned char* quads, int count, std::uint32_t* rgb) {
    const std::uint32_t probe = 1;
    unsigned char low;
    std::memcpy(&low, &probe, 1);
    if (low == 1) {
        for (int i = 0; i < count; ++i) {
            std::uint32_t entry;
            std::memcpy(&entry, quads + 4 * i, 4);
            rgb[i] = entry & 0x00FFFFFFu;
        }
        return;
    }
    for (int i = 0; i < count; ++i) {
        const unsigned char* q = quads + 4 * i;
        rgb[i] = (std::uint32_t(q[2]) << 16) | (std::uint32_t(q[1]) << 8) | q[0];
    }
}

// The rows of an unstretched, unmirrored sprite blit: stored source rows
// follow the screen rows one by one (down for top-down bitmaps, up for
// bottom-up ones), so each row's addresses are a step from the last.
// Screen row firstRow + d shows stored row firstStored + d x step; the rows
// whose stored row lies within the bitmap are d = low to high - 1.
struct StoredRows {
    std::int64_t low, high;
};
StoredRows RowsWithinBitmap(LONG firstRow, LONG endRow, std::int64_t firstStored, std::int64_t step,
                            std::int64_t height) {
    const std::int64_t span = endRow - firstRow;
    if (step > 0) return {std::max<std::int64_t>(0, -firstStored), std::min<std::int64_t>(span, height - firstStored)};
    return {std::max<std::int64_t>(0, firstStored - (height - 1)), std::min<std::int64_t>(span, firstStored + 1)};
}

// Those rows one by one, the operation chosen once for the whole blit.
template <typename Pixel, typename RowOp>
void SpriteRows(Pixel* screen, std::size_t screenWidth, LONG firstRow, LONG endRow, std::int64_t firstStored,
                std::int64_t step, std::int64_t height, const unsigned char* base, std::int64_t stride, LONG from,
                std::int64_t shift, RowOp rowOp) {
    const StoredRows rows = RowsWithinBitmap(firstRow, endRow, firstStored, step, height);
    for (std::int64_t d = rows.low; d < rows.high; ++d) {
        rowOp(screen + std::size_t(firstRow + d) * screenWidth + from,
              base + (firstStored + d * step) * stride + (from + shift));
    }
}

// What a bitmap's colour table becomes on a framebuffer: the framebuffer
// value of each index (unused entries black), and on a palette
// display the values as bytes and whether each is the index itself (a
// palette sprite on its own palette), on a true-colour one the table's byte
// planes for the wide kernels. The neutral index of AND and of OR is
// looked for when an operation first needs it.
struct BlitColours {
    std::uint32_t table[256];
    std::uint8_t index[256];
    bool identity;
    int neutral[2];  // [0] AND, [1] OR: the index, -1 for none, -2 not looked for yet
    TablePlanes planes;
};

// From out->table, already filled in.
void DeriveColours(bool indexed, BlitColours* out) {
    const std::uint32_t* table = out->table;
    out->neutral[0] = out->neutral[1] = -2;
    out->identity = false;
    if (indexed) {
        std::uint32_t moved = 0;
        for (int i = 0; i < 256; ++i) {
            out->index[i] = static_cast<std::uint8_t>(table[i]);
            moved |= table[i] ^ std::uint32_t(i);
        }
        out->identity = moved == 0;
    } else if (WideBlitsEnabled()) {
        SplitTable(table, &out->planes);
    }
}

// The index whose value leaves the screen as it is under the operation:
// white under AND, black under OR; white sits high in a table, black low.
int NeutralIndex(BlitColours* colours, int op, bool indexed) {
    if (colours->neutral[op] != -2) return colours->neutral[op];
    const std::uint32_t mask = indexed ? 0xFF : 0xFFFFFF;
    const std::uint32_t neutral = op == 0 ? mask : 0;
    int found = -1;
    for (int i = 0; i < 256 && found < 0; ++i) {
        const int candidate = op == 0 ? 255 - i : i;
        if ((colours->table[candidate] & mask) == neutral) found = candidate;
    }
    colours->neutral[op] = found;
    return found;
}

// Colours of a table (RGB values in table[0] to table[colours - 1]) as
// values of the framebuffer: palette indices on a palette display, the
// entries past the table black.
void ToFramebufferValues(std::uint32_t* table, int colours, const Framebuffer& pixels) {
    if (pixels.indexed) {
        std::uint8_t mapped[256];
        MapColoursToPalette(table, colours, pixels.palette, mapped);
        for (int i = 0; i < colours; ++i) table[i] = mapped[i];
    }
    const std::uint32_t black = pixels.indexed ? NearestIndex(pixels.palette, 0) : 0;
    std::fill(table + colours, table + 256, black);
}

// A DIB_RGB_COLORS colour table as BlitColours, for the last two tables
// met: a frame's mask and image blits alternate between two tables that
// seldom change. The key is the table's own bytes and, on a palette
// display, the realised palette's serial.
BlitColours& ColoursFor(const unsigned char* quads, int colours, const Framebuffer& pixels) {
    struct Slot {
        unsigned char quads[256 * 4];
        std::uint64_t paletteSerial = 0;
        int colours = -1;
        bool indexed = false;
        bool wide = false;
        BlitColours result;
    };
    static Slot recent[2];
    static int newest = 0;
    const bool wide = WideBlitsEnabled();
    for (int k = 0; k < 2; ++k) {
        Slot& slot = recent[newest ^ k];
        if (slot.colours == colours && slot.indexed == pixels.indexed && slot.wide == wide &&
            std::memcmp(slot.quads, quads, std::size_t(colours) * 4) == 0 &&
            (!pixels.indexed || slot.paletteSerial == pixels.paletteSerial)) {
            newest ^= k;
            return slot.result;
        }
    }
    newest ^= 1;
    Slot& slot = recent[newest];
    if (!pixels.indexed && colours == 256 && wide) {
        // A whole table on a true-colour screen, as a sprite's image
        // blit meets a new one every frame: each colour is its own value
        // there, and one pass takes the values, their planes and the key.
        TakeWholeTable(quads, slot.result.table, &slot.result.planes, slot.quads);
        slot.result.identity = false;
        slot.result.neutral[0] = slot.result.neutral[1] = -2;
    } else {
        QuadsToRgb(quads, colours, slot.result.table);
        ToFramebufferValues(slot.result.table, colours, pixels);
        DeriveColours(pixels.indexed, &slot.result);
        std::memcpy(slot.quads, quads, std::size_t(colours) * 4);
        slot.paletteSerial = pixels.paletteSerial;
    }
    slot.colours = colours;
    slot.indexed = pixels.indexed;
    slot.wide = wide;
    return slot.result;
}

// A mask blit may wait for the image blit after it (WaitingMask): on a
// true-colour framebuffer, with the wide kernels, a mask of black and white
// alone is kept as bits of the pixels it blackens, and an image blit that
// follows over the same area does both in one pass, which on a moving
// sprite saves most of a pass over screen lines that are not in the
// caches. (On a palette framebuffer both blits are a byte a pixel, and
// doing them at once gained nothing.) Anything else that uses the
// framebuffer settles it first. Keeping bits, not the caller's pointer,
// leaves the caller free to change or free its bitmap once the call
// returns, as the platform does. The bits' room is made for the blit's
// whole extent (widestRows by widestCount), so that the clipped sizes of
// later frames fit without another allocation.
bool WaitForImage(Framebuffer& pixels, const WideRows& mask, LONG left, LONG top, int widestRows, int widestCount) {
    WaitingMask& waiting = pixels.waitingMask;
    const int words = (mask.count + 63) / 64;
    const std::size_t room = std::size_t(widestRows) * std::size_t((widestCount + 63) / 64);
    if (waiting.black.size() < room) waiting.black.resize(room);
    if (!WideMaskBits(mask.source, mask.sourceStep, mask.rows, mask.count, waiting.black.data(), words)) return false;
    waiting.waiting = true;
    waiting.left = left;
    waiting.top = top;
    waiting.rows = mask.rows;
    waiting.count = mask.count;
    waiting.words = words;
    return true;
}

bool WaitsFor(const Framebuffer& pixels, LONG left, LONG top, std::int32_t rows, std::int32_t count) {
    const WaitingMask& waiting = pixels.waitingMask;
    return waiting.waiting && waiting.left == left && waiting.top == top && waiting.rows == rows &&
           waiting.count == count;
}

}  // namespace

}  // namespace w32

using namespace w32;

int WINAPI StretchDIBits(HDC dc, int xDest, int yDest, int destWidth, int destHeight, int xSrc, int ySrc,
                         int srcWidth, int srcHeight, const void* bits, const BITMAPINFO* info, UINT usage,
                         DWORD rop) {
    DeviceContext* record = LookUpDeviceContext(dc);
    if (!record || !record->target.pixels || !bits || !info) return 0;
    const BITMAPINFOHEADER& header = info->bmiHeader;
    const int depth = header.biBitCount;
    if (header.biSize < 40 || header.biWidth <= 0 || header.biHeight == 0 || header.biCompression != BI_RGB)
        return 0;
    if (depth != 1 && depth != 4 && depth != 8 && depth != 16 && depth != 24 && depth != 32) return 0;
    if (usage != DIB_RGB_COLORS && usage != DIB_PAL_COLORS) return 0;
    if (destWidth == 0 || destHeight == 0 || srcWidth == 0 || srcHeight == 0) return 0;

    Framebuffer& pixels = *record->target.pixels;
    const bool indexed = pixels.indexed;
    const std::int64_t width = header.biWidth;
    const bool topDown = header.biHeight < 0;
    const std::int64_t height = topDown ? -std::int64_t(header.biHeight) : header.biHeight;
    const std::int64_t stride = ((width * depth + 31) / 32) * 4;

    // Negative extents mirror.
    bool flipX = false, flipY = false;
    if (destWidth < 0) { xDest += destWidth; destWidth = -destWidth; flipX = !flipX; }
    if (srcWidth < 0) { xSrc += srcWidth; srcWidth = -srcWidth; flipX = !flipX; }
    if (destHeight < 0) { yDest += destHeight; destHeight = -destHeight; flipY = !flipY; }
    if (srcHeight < 0) { ySrc += srcHeight; srcHeight = -srcHeight; flipY = !flipY; }

    const LONG left = record->target.origin.x + xDest;
    const LONG top = record->target.origin.y + yDest;
    const RECT area = Intersect(RECT{left, top, LONG(left + destWidth), LONG(top + destHeight)},
                                DrawableArea(*record));
    if (Empty(area)) return srcHeight;

    const std::uint8_t code = static_cast<std::uint8_t>(rop >> 16);
    const auto* base = static_cast<const unsigned char*>(bits);
    int colours = 0;
    const auto* tableBytes = reinterpret_cast<const unsigned char*>(info) + header.biSize;
    if (depth <= 8) {
        colours = 1 << depth;
        if (header.biClrUsed != 0 && header.biClrUsed < DWORD(colours)) colours = int(header.biClrUsed);
    }

    // Unstretched 8-bit rows, what the program draws every frame: the
    // columns are clipped once, and the sprite's two operations run through
    // their own row loops.
    const bool unstretched = depth == 8 && srcWidth == destWidth && !flipX;
    const std::int64_t shift = xSrc - std::int64_t(left);
    const LONG from = LONG(std::max<std::int64_t>(area.left, -shift));
    const LONG to = LONG(std::min<std::int64_t>(area.right, width - shift));
    const bool sprite = unstretched && (code == 0x88 || code == 0xEE);
    const int op = code == 0x88 ? 0 : 1;

    if (sprite && usage == DIB_RGB_COLORS && srcHeight == destHeight && !flipY) {
        BlitColours& colourSet = ColoursFor(tableBytes, colours, pixels);
        const int neutralIndex = colourSet.identity ? -1 : NeutralIndex(&colourSet, op, indexed);
        const bool hasNeutral = neutralIndex >= 0;
        const std::uint64_t neutralRun = hasNeutral ? 0x0101010101010101ull * std::uint64_t(neutralIndex) : 0;
        if (from < to) {
            const LONG count = to - from;
            const std::int64_t sy = std::int64_t(area.top - top);
            const std::int64_t first = topDown ? ySrc + sy : ySrc + (srcHeight - 1 - sy);
            const std::int64_t step = topDown ? 1 : -1;
            const std::size_t screenWidth = std::size_t(pixels.width);
            const StoredRows within = RowsWithinBitmap(area.top, area.bottom, first, step, height);
            // The rows within the bitmap, for the wide kernels.
            const auto span = [&](auto* screen) {
                using Pixel = std::remove_pointer_t<decltype(screen)>;
                return SpriteSpan<Pixel>{screen + std::size_t(area.top + within.low) * screenWidth + from,
                                         std::ptrdiff_t(screenWidth),
                                         base + (first + within.low * step) * stride + (from + shift),
                                         std::ptrdiff_t(step * stride), std::int32_t(within.high - within.low), count};
            };
            const auto rows = [&](auto* screen, auto rowOp) {
                SpriteRows(screen, screenWidth, area.top, area.bottom, first, step, height, base, stride, from, shift,
                           rowOp);
            };
            const bool wide = WideBlitsEnabled();
            const LONG firstRow = LONG(area.top + within.low);
            const std::int32_t rowCount = std::int32_t(within.high - within.low);
            // The image blit that a waiting mask is kept for does the mask
            // with it; anything else settles the mask first.
            const bool joinsMask = wide && !indexed && op == 1 && WaitsFor(pixels, from, firstRow, rowCount, count);
            if (!joinsMask) pixels.Settle();
            if (wide && !indexed) {
                if (rowCount > 0) {
                    const WideRows run = span(pixels.rgb.data());
                    const std::uint8_t neutral = static_cast<std::uint8_t>(neutralRun & 0xFF);
                    const bool blackAndWhite =
                        (colourSet.table[0] & 0xFFFFFF) == 0 && (colourSet.table[255] & 0xFFFFFF) == 0xFFFFFF;
                    if (joinsMask) {
                        WaitingMask& waiting = pixels.waitingMask;
                        waiting.waiting = false;
                        WideMaskedSpriteRowsOr(run, colourSet.planes, hasNeutral, neutral, waiting.black.data(),
                                               waiting.words);
                    } else if (op == 1) {
                        WideSpriteRowsOr(run, colourSet.planes, hasNeutral, neutral);
                    } else if (!blackAndWhite || !WaitForImage(pixels, run, from, firstRow,
                                                               std::min(destHeight, pixels.height),
                                                               std::min(destWidth, pixels.width))) {
                        WideSpriteRowsAnd(run, colourSet.planes, hasNeutral, neutral);
                    }
                }
            } else if (wide && colourSet.identity) {
                if (rowCount > 0) {
                    const WideIndexRows run = span(pixels.index.data());
                    if (op == 0) WideDirectRowsAnd(run);
                    else WideDirectRowsOr(run);
                }
            } else {
                WithSpriteOp(op, [&](auto which) {
                    constexpr SpriteOp Op = decltype(which)::value;
                    if (colourSet.identity) {
                        rows(pixels.index.data(), [count](std::uint8_t* out, const unsigned char* source) {
                            DirectSpriteRow<Op>(out, source, count);
                        });
                    } else if (indexed) {
                        const std::uint8_t* entries = colourSet.index;
                        rows(pixels.index.data(), [=](std::uint8_t* out, const unsigned char* source) {
                            SpriteRow<Op>(out, source, count, entries, hasNeutral, neutralRun);
                        });
                    } else {
                        const std::uint32_t* entries = colourSet.table;
                        rows(pixels.rgb.data(), [=](std::uint32_t* out, const unsigned char* source) {
                            SpriteRow<Op>(out, source, count, entries, hasNeutral, neutralRun);
                        });
                    }
                });
            }
        }
        MarkDirty(*record, area);
        return srcHeight;
    }

    pixels.Settle();
    // Everything else, row by row, with the colour table as values of the
    // framebuffer; a DIB_PAL_COLORS table names entries of the DC's palette.
    BlitColours logicalColours;
    BlitColours* colourSet = &logicalColours;
    if (depth <= 8 && usage == DIB_RGB_COLORS) {
        colourSet = &ColoursFor(tableBytes, colours, pixels);
    } else {
        const GdiObject& logical = DcPalette(*record);
        WORD slot;
        for (int i = 0; i < colours; ++i) {
            std::memcpy(&slot, tableBytes + 2 * i, 2);
            logicalColours.table[i] = slot < logical.entries.size() ? EntryRgb(logical.entries[slot]) : 0;
        }
        ToFramebufferValues(logicalColours.table, colours, pixels);
        DeriveColours(indexed, &logicalColours);
    }
    const std::uint32_t* table = colourSet->table;

    const std::uint32_t mask = indexed ? 0xFF : 0xFFFFFF;
    // The DC's brush is the default white one; only the operations that
    // read the pattern need its index.
    const bool readsPattern = ((code >> 4) & 0x0F) != (code & 0x0F);
    const std::uint32_t pattern = indexed && readsPattern ? NearestIndex(pixels.palette, 0xFFFFFF) : 0xFFFFFF;
    std::uint8_t* indexRow = nullptr;
    std::uint32_t* rgbRow = nullptr;
    const bool identity = sprite && colourSet->identity;
    const int neutralIndex = sprite ? NeutralIndex(colourSet, op, indexed) : -1;
    const bool hasNeutral = neutralIndex >= 0;
    const std::uint64_t neutralRun = hasNeutral ? 0x0101010101010101ull * std::uint64_t(neutralIndex) : 0;
    const std::uint8_t* indexTable = colourSet->index;

    for (LONG fy = area.top; fy < area.bottom; ++fy) {
        // Nearest source row within the source rectangle, counted from its top.
        std::int64_t sy = srcHeight == destHeight ? std::int64_t(fy - top)
                                                  : (std::int64_t(fy - top) * srcHeight) / destHeight;
        if (flipY) sy = srcHeight - 1 - sy;
        // Bottom-up bitmaps count ySrc from their bottom line.
        const std::int64_t stored = topDown ? ySrc + sy : ySrc + (srcHeight - 1 - sy);
        if (stored < 0 || stored >= height) continue;
        const unsigned char* row = base + stored * stride;
        if (indexed) indexRow = &pixels.index[std::size_t(fy) * pixels.width];
        else rgbRow = &pixels.rgb[std::size_t(fy) * pixels.width];
        if (sprite) {
            if (to <= from) continue;
            const unsigned char* source = row + (from + shift);
            const LONG count = to - from;
            WithSpriteOp(op, [&](auto which) {
                constexpr SpriteOp Op = decltype(which)::value;
                if (identity) DirectSpriteRow<Op>(indexRow + from, source, count);
                else if (indexed) SpriteRow<Op>(indexRow + from, source, count, indexTable, hasNeutral, neutralRun);
                else SpriteRow<Op>(rgbRow + from, source, count, table, hasNeutral, neutralRun);
            });
            continue;
        }
        if (unstretched) {
            if (indexed) CombineRow(indexRow, row, shift, table, from, to, code, pattern, mask);
            else CombineRow(rgbRow, row, shift, table, from, to, code, pattern, mask);
            continue;
        }
        for (LONG fx = area.left; fx < area.right; ++fx) {
            std::int64_t sx = (std::int64_t(fx - left) * srcWidth) / destWidth;
            if (flipX) sx = srcWidth - 1 - sx;
            sx += xSrc;
            if (sx < 0 || sx >= width) continue;
            std::uint32_t value;
            switch (depth) {
            case 8: value = table[row[sx]]; break;
            case 4: value = table[(row[sx >> 1] >> ((sx & 1) ? 0 : 4)) & 0x0F]; break;
            case 1: value = table[(row[sx >> 3] >> (7 - (sx & 7))) & 1]; break;
            default: {
                std::uint32_t rgb;
                if (depth == 16) {
                    const unsigned word = row[2 * sx] | (unsigned(row[2 * sx + 1]) << 8);
                    const unsigned r = (word >> 10) & 31, g = (word >> 5) & 31, b = word & 31;
                    rgb = (((r << 3) | (r >> 2)) << 16) | (((g << 3) | (g >> 2)) << 8) | ((b << 3) | (b >> 2));
                } else {
                    const unsigned char* p = row + sx * (depth / 8);
                    rgb = (std::uint32_t(p[2]) << 16) | (std::uint32_t(p[1]) << 8) | p[0];
                }
                value = indexed ? NearestIndex(pixels.palette, rgb) : rgb;
                break;
            }
            }
            if (indexed) Combine(&indexRow[fx], value, code, pattern, mask);
            else Combine(&rgbRow[fx], value, code, pattern, mask);
        }
    }
    MarkDirty(*record, area);
    return srcHeight;
}

int WINAPI FillRect(HDC dc, const RECT* rect, HBRUSH brush) {
    DeviceContext* record = LookUpDeviceContext(dc);
    const GdiObject* object = LookUpGdiObject(brush);
    if (!record || !record->target.pixels || !rect || !object || object->kind != GdiKind::Brush) return 0;
    if (object->hollow) return 1;
    Framebuffer& pixels = *record->target.pixels;
    const POINT origin = record->target.origin;
    // An inverted rectangle fills between its two edges, as the platform's
    // pattern fill does with negative extents.
    const RECT area = Intersect(RECT{std::min(rect->left, rect->right) + origin.x,
                                     std::min(rect->top, rect->bottom) + origin.y,
                                     std::max(rect->left, rect->right) + origin.x,
                                     std::max(rect->top, rect->bottom) + origin.y},
                                DrawableArea(*record));
    if (Empty(area)) return 1;
    pixels.Settle();
    const std::uint32_t rgb = ColourRefToRgb(object->colour);
    const std::uint8_t index = pixels.indexed ? NearestIndex(pixels.palette, rgb) : 0;
    for (LONG y = area.top; y < area.bottom; ++y) {
        const std::size_t start = std::size_t(y) * pixels.width;
        if (pixels.indexed) {
            std::fill(pixels.index.begin() + start + area.left, pixels.index.begin() + start + area.right, index);
        } else {
            std::fill(pixels.rgb.begin() + start + area.left, pixels.rgb.begin() + start + area.right, rgb);
        }
    }
    MarkDirty(*record, area);
    return 1;
}

COLORREF WINAPI GetPixel(HDC dc, int x, int y) {
    const DeviceContext* record = LookUpDeviceContext(dc);
    if (!record || !record->target.pixels) return CLR_INVALID;
    Framebuffer& pixels = *record->target.pixels;
    pixels.Settle();
    const LONG fx = x + record->target.origin.x, fy = y + record->target.origin.y;
    const RECT area = DrawableArea(*record);
    if (fx < area.left || fx >= area.right || fy < area.top || fy >= area.bottom) return CLR_INVALID;
    const std::size_t at = std::size_t(fy) * pixels.width + fx;
    if (pixels.indexed) return RgbToColourRef(EntryRgb(pixels.palette[pixels.index[at]]));
    return RgbToColourRef(pixels.rgb[at]);
}
