// Drawing into a DC's framebuffer: device-independent bitmap blits,
// rectangle fills and pixel reads, clipped to the DC's clip rectangle.
//
// StretchDIBits has one path: the destination rectangle clipped, then row
// by row the nearest source row. Unstretched 8-bit rows under SRCCOPY,
// SRCAND or SRCPAINT, what the program draws every frame, go through a
// row function chosen once per blit, one source row after the next; every
// other blit goes pixel by pixel through the raster operation's truth
// table.
#include <algorithm>
#include <cstdint>
#include <cstring>

#include "winapi/core/blit_rows.h"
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

bool LittleEndianHost() {
    const std::uint32_t one = 1;
    unsigned char first;
    std::memcpy(&first, &one, 1);
    return first == 1;
}

// A colour table's entries (blue, green, red, reserved) as 0x00RRGGBB. On
// a little-endian host an entry read as one word is 0xXXRRGGBB: a loop the
// compiler makes vector code of, where the image's table changes with
// every frame.
void QuadsToRgb(const unsigned char* quads, int count, std::uint32_t* rgb) {
    if (LittleEndianHost()) {
        for (int i = 0; i < count; ++i) {
            std::uint32_t word;
            std::memcpy(&word, quads + 4 * i, 4);
            rgb[i] = word & 0xFFFFFF;
        }
        return;
    }
    for (int i = 0; i < count; ++i) {
        const unsigned char* q = quads + 4 * i;
        rgb[i] = (std::uint32_t(q[2]) << 16) | (std::uint32_t(q[1]) << 8) | q[0];
    }
}

// Colours of a table (RGB values in value[0] to value[colours - 1]) as
// values of the framebuffer: palette indices on a palette display, the
// entries past the table black. On a palette display, also whether every
// index maps to itself (a bitmap's table that is the realised palette).
void ToFramebufferValues(int colours, const Framebuffer& pixels, ColourMap* map) {
    std::uint32_t* value = map->value;
    if (pixels.indexed) {
        std::uint8_t mapped[256];
        MapColoursToPalette(value, colours, pixels.palette, mapped);
        for (int i = 0; i < colours; ++i) value[i] = mapped[i];
    }
    const std::uint32_t black = pixels.indexed ? NearestIndex(pixels.palette, 0) : 0;
    std::fill(value + colours, value + 256, black);
    bool identity = pixels.indexed;
    for (int i = 0; i < 256 && identity; ++i) identity = value[i] == std::uint32_t(i);
    map->identity = identity;
}

// A DIB_RGB_COLORS colour table as values of the framebuffer: one of the
// framebuffer's two kept maps when it was made from the same table on the
// same version of the palette, else made anew in place of the older one.
const ColourMap& MapFor(Framebuffer& pixels, const unsigned char* quads, int colours) {
    for (int k = 0; k < 2; ++k) {
        const int at = pixels.newestMap ^ k;
        const ColourMap& map = pixels.colourMaps[at];
        if (map.colours == colours && map.indexed == pixels.indexed && map.paletteVersion == pixels.paletteVersion &&
            std::memcmp(map.quads, quads, std::size_t(colours) * 4) == 0) {
            pixels.newestMap = at;
            return map;
        }
    }
    pixels.newestMap ^= 1;
    ColourMap& map = pixels.colourMaps[pixels.newestMap];
    std::memcpy(map.quads, quads, std::size_t(colours) * 4);
    map.colours = colours;
    map.indexed = pixels.indexed;
    map.paletteVersion = pixels.paletteVersion;
    QuadsToRgb(quads, colours, map.value);
    ToFramebufferValues(colours, pixels, &map);
    return map;
}

// A DIB_PAL_COLORS table, whose entries name entries of the DC's palette:
// made for the one blit.
void MapLogicalColours(const DeviceContext& record, const unsigned char* table, int colours, ColourMap* map) {
    const GdiObject& logical = DcPalette(record);
    for (int i = 0; i < colours; ++i) {
        WORD slot;
        std::memcpy(&slot, table + 2 * i, 2);
        map->value[i] = slot < logical.entries.size() ? EntryRgb(logical.entries[slot]) : 0;
    }
    ToFramebufferValues(colours, *record.target.pixels, map);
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

    // The colour table as values of the framebuffer.
    const ColourMap* colourMap = nullptr;
    ColourMap logicalMap;
    if (depth <= 8) {
        int colours = 1 << depth;
        if (header.biClrUsed != 0 && header.biClrUsed < DWORD(colours)) colours = int(header.biClrUsed);
        const auto* tableBytes = reinterpret_cast<const unsigned char*>(info) + header.biSize;
        if (usage == DIB_RGB_COLORS) {
            colourMap = &MapFor(pixels, tableBytes, colours);
        } else {
            MapLogicalColours(*record, tableBytes, colours, &logicalMap);
            colourMap = &logicalMap;
        }
    }
    const std::uint32_t* table = colourMap != nullptr ? colourMap->value : nullptr;

    // Unstretched 8-bit rows, not mirrored left to right: the columns are
    // clipped to the bitmap once, and a row function does the operations
    // it has.
    const bool unstretched = depth == 8 && srcWidth == destWidth && srcHeight == destHeight && !flipX;
    const std::int64_t shift = xSrc - std::int64_t(left);
    const LONG from = LONG(std::max<std::int64_t>(area.left, -shift));
    const LONG to = LONG(std::min<std::int64_t>(area.right, width - shift));
    const IndexRowFunction indexRow = unstretched && indexed ? IndexRowFor(code, colourMap->identity) : nullptr;
    const RgbRowFunction rgbRow = unstretched && !indexed ? RgbRowFor(code) : nullptr;

    const std::uint32_t mask = indexed ? 0xFF : 0xFFFFFF;
    // The DC's brush is the default white one; only the operations that
    // read the pattern need its index.
    const bool readsPattern = ((code >> 4) & 0x0F) != (code & 0x0F);
    const std::uint32_t pattern = indexed && readsPattern ? NearestIndex(pixels.palette, 0xFFFFFF) : 0xFFFFFF;

    if (indexRow != nullptr || rgbRow != nullptr) {
        // Line fy shows stored row first + step * (fy - top) (bottom-up
        // bitmaps count ySrc from their bottom line): the lines whose rows
        // the bitmap has, then one source row after the other.
        const std::int64_t step = topDown != flipY ? 1 : -1;
        const std::int64_t first = step > 0 ? std::int64_t(ySrc) : std::int64_t(ySrc) + srcHeight - 1;
        const std::int64_t firstLine =
            std::max<std::int64_t>(area.top, step > 0 ? top - first : top + first - height + 1);
        const std::int64_t endLine =
            std::min<std::int64_t>(area.bottom, step > 0 ? top - first + height : top + first + 1);
        if (from < to && firstLine < endLine) {
            const unsigned char* source = base + (first + step * (firstLine - top)) * stride + (from + shift);
            const std::ptrdiff_t sourceStep = std::ptrdiff_t(step * stride);
            const std::size_t at = std::size_t(firstLine) * pixels.width + from;
            const std::int32_t count = to - from;
            const std::size_t lineStep = std::size_t(pixels.width);
            if (indexed) {
                std::uint8_t* line = &pixels.index[at];
                for (std::int64_t n = endLine - firstLine; n > 0; --n, line += lineStep, source += sourceStep)
                    indexRow(line, source, count, table);
            } else {
                std::uint32_t* line = &pixels.rgb[at];
                for (std::int64_t n = endLine - firstLine; n > 0; --n, line += lineStep, source += sourceStep)
                    rgbRow(line, source, count, table);
            }
        }
        MarkDirty(*record, area);
        return srcHeight;
    }

    for (LONG fy = area.top; fy < area.bottom; ++fy) {
        // Nearest source row within the source rectangle, counted from its top.
        std::int64_t sy = srcHeight == destHeight ? std::int64_t(fy - top)
                                                  : (std::int64_t(fy - top) * srcHeight) / destHeight;
        if (flipY) sy = srcHeight - 1 - sy;
        // Bottom-up bitmaps count ySrc from their bottom line.
        const std::int64_t stored = topDown ? ySrc + sy : ySrc + (srcHeight - 1 - sy);
        if (stored < 0 || stored >= height) continue;
        const unsigned char* row = base + stored * stride;
        std::uint8_t* indexLine = indexed ? &pixels.index[std::size_t(fy) * pixels.width] : nullptr;
        std::uint32_t* rgbLine = indexed ? nullptr : &pixels.rgb[std::size_t(fy) * pixels.width];
        for (LONG fx = area.left; fx < area.right; ++fx) {
            std::int64_t sx = srcWidth == destWidth ? std::int64_t(fx - left)
                                                    : (std::int64_t(fx - left) * srcWidth) / destWidth;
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
            if (indexed) Combine(&indexLine[fx], value, code, pattern, mask);
            else Combine(&rgbLine[fx], value, code, pattern, mask);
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
    const LONG fx = x + record->target.origin.x, fy = y + record->target.origin.y;
    const RECT area = DrawableArea(*record);
    if (fx < area.left || fx >= area.right || fy < area.top || fy >= area.bottom) return CLR_INVALID;
    const std::size_t at = std::size_t(fy) * pixels.width + fx;
    if (pixels.indexed) return RgbToColourRef(EntryRgb(pixels.palette[pixels.index[at]]));
    return RgbToColourRef(pixels.rgb[at]);
}
