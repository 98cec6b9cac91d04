// Palettes: the halftone and default palettes, logical palettes, their
// selection into device contexts and realisation into a palette display.
#include <algorithm>
#include <cstring>
#include <utility>

#include "winapi/core/gdi_objects.h"
#include "winapi/w32kernel.h"

namespace w32 {

namespace {

// The halftone palette. The renderer's dither turns each cell of a 6 x 6 x 6
// colour cube (components at level x 51) into an index of this palette
// through a fixed table; this table was built from that one: every index the
// cube table names holds its cell's colour, except the two indices that
// three cells share, 250 (pure green) and 252 (pure blue). The indices it
// never names (1-28 and 233-248) hold the classic static colours at their
// usual places (dark colours at 1-9; cream and the two greys at 246-248),
// then 32 evenly spaced greys, so that all 256 entries differ. Entries 0-9
// and 246-255 are thus exactly the 20 static colours of a palette display.
const PALETTEENTRY kHalftone[256] = {
    {0, 0, 0, 0}, {128, 0, 0, 0}, {0, 128, 0, 0}, {128, 128, 0, 0},  // 0-3
    {0, 0, 128, 0}, {128, 0, 128, 0}, {0, 128, 128, 0}, {192, 192, 192, 0},  // 4-7
    {192, 220, 192, 0}, {166, 202, 240, 0}, {8, 8, 8, 0}, {15, 15, 15, 0},  // 8-11
    {23, 23, 23, 0}, {31, 31, 31, 0}, {39, 39, 39, 0}, {46, 46, 46, 0},  // 12-15
    {54, 54, 54, 0}, {62, 62, 62, 0}, {70, 70, 70, 0}, {77, 77, 77, 0},  // 16-19
    {85, 85, 85, 0}, {93, 93, 93, 0}, {100, 100, 100, 0}, {108, 108, 108, 0},  // 20-23
    {116, 116, 116, 0}, {124, 124, 124, 0}, {131, 131, 131, 0}, {139, 139, 139, 0},  // 24-27
    {147, 147, 147, 0}, {51, 0, 0, 0}, {102, 0, 0, 0}, {153, 0, 0, 0},  // 28-31
    {204, 0, 0, 0}, {0, 51, 0, 0}, {51, 51, 0, 0}, {102, 51, 0, 0},  // 32-35
    {153, 51, 0, 0}, {204, 51, 0, 0}, {255, 51, 0, 0}, {0, 102, 0, 0},  // 36-39
    {51, 102, 0, 0}, {102, 102, 0, 0}, {153, 102, 0, 0}, {204, 102, 0, 0},  // 40-43
    {255, 102, 0, 0}, {0, 153, 0, 0}, {51, 153, 0, 0}, {102, 153, 0, 0},  // 44-47
    {153, 153, 0, 0}, {204, 153, 0, 0}, {255, 153, 0, 0}, {0, 204, 0, 0},  // 48-51
    {51, 204, 0, 0}, {102, 204, 0, 0}, {153, 204, 0, 0}, {204, 204, 0, 0},  // 52-55
    {255, 204, 0, 0}, {102, 255, 0, 0}, {153, 255, 0, 0}, {204, 255, 0, 0},  // 56-59
    {0, 0, 51, 0}, {51, 0, 51, 0}, {102, 0, 51, 0}, {153, 0, 51, 0},  // 60-63
    {204, 0, 51, 0}, {255, 0, 51, 0}, {0, 51, 51, 0}, {51, 51, 51, 0},  // 64-67
    {102, 51, 51, 0}, {153, 51, 51, 0}, {204, 51, 51, 0}, {255, 51, 51, 0},  // 68-71
    {0, 102, 51, 0}, {51, 102, 51, 0}, {102, 102, 51, 0}, {153, 102, 51, 0},  // 72-75
    {204, 102, 51, 0}, {255, 102, 51, 0}, {0, 153, 51, 0}, {51, 153, 51, 0},  // 76-79
    {102, 153, 51, 0}, {153, 153, 51, 0}, {204, 153, 51, 0}, {255, 153, 51, 0},  // 80-83
    {0, 204, 51, 0}, {51, 204, 51, 0}, {102, 204, 51, 0}, {153, 204, 51, 0},  // 84-87
    {204, 204, 51, 0}, {255, 204, 51, 0}, {51, 255, 51, 0}, {102, 255, 51, 0},  // 88-91
    {153, 255, 51, 0}, {204, 255, 51, 0}, {255, 255, 51, 0}, {0, 0, 102, 0},  // 92-95
    {51, 0, 102, 0}, {102, 0, 102, 0}, {153, 0, 102, 0}, {204, 0, 102, 0},  // 96-99
    {255, 0, 102, 0}, {0, 51, 102, 0}, {51, 51, 102, 0}, {102, 51, 102, 0},  // 100-103
    {153, 51, 102, 0}, {204, 51, 102, 0}, {255, 51, 102, 0}, {0, 102, 102, 0},  // 104-107
    {51, 102, 102, 0}, {102, 102, 102, 0}, {153, 102, 102, 0}, {204, 102, 102, 0},  // 108-111
    {0, 153, 102, 0}, {51, 153, 102, 0}, {102, 153, 102, 0}, {153, 153, 102, 0},  // 112-115
    {204, 153, 102, 0}, {255, 153, 102, 0}, {0, 204, 102, 0}, {51, 204, 102, 0},  // 116-119
    {153, 204, 102, 0}, {204, 204, 102, 0}, {255, 204, 102, 0}, {0, 255, 102, 0},  // 120-123
    {51, 255, 102, 0}, {153, 255, 102, 0}, {204, 255, 102, 0}, {255, 0, 204, 0},  // 124-127
    {204, 0, 255, 0}, {0, 153, 153, 0}, {153, 51, 153, 0}, {153, 0, 153, 0},  // 128-131
    {204, 0, 153, 0}, {0, 0, 153, 0}, {51, 51, 153, 0}, {102, 0, 153, 0},  // 132-135
    {204, 51, 153, 0}, {255, 0, 153, 0}, {0, 102, 153, 0}, {51, 102, 153, 0},  // 136-139
    {102, 51, 153, 0}, {153, 102, 153, 0}, {204, 102, 153, 0}, {255, 51, 153, 0},  // 140-143
    {51, 153, 153, 0}, {102, 153, 153, 0}, {153, 153, 153, 0}, {204, 153, 153, 0},  // 144-147
    {255, 153, 153, 0}, {0, 204, 153, 0}, {51, 204, 153, 0}, {102, 204, 102, 0},  // 148-151
    {153, 204, 153, 0}, {204, 204, 153, 0}, {255, 204, 153, 0}, {0, 255, 153, 0},  // 152-155
    {51, 255, 153, 0}, {102, 204, 153, 0}, {153, 255, 153, 0}, {204, 255, 153, 0},  // 156-159
    {255, 255, 153, 0}, {0, 0, 204, 0}, {51, 0, 153, 0}, {102, 0, 204, 0},  // 160-163
    {153, 0, 204, 0}, {204, 0, 204, 0}, {0, 51, 153, 0}, {51, 51, 204, 0},  // 164-167
    {102, 51, 204, 0}, {153, 51, 204, 0}, {204, 51, 204, 0}, {255, 51, 204, 0},  // 168-171
    {0, 102, 204, 0}, {51, 102, 204, 0}, {102, 102, 153, 0}, {153, 102, 204, 0},  // 172-175
    {204, 102, 204, 0}, {255, 102, 153, 0}, {0, 153, 204, 0}, {51, 153, 204, 0},  // 176-179
    {102, 153, 204, 0}, {153, 153, 204, 0}, {204, 153, 204, 0}, {255, 153, 204, 0},  // 180-183
    {0, 204, 204, 0}, {51, 204, 204, 0}, {102, 204, 204, 0}, {153, 204, 204, 0},  // 184-187
    {204, 204, 204, 0}, {255, 204, 204, 0}, {0, 255, 204, 0}, {51, 255, 204, 0},  // 188-191
    {102, 255, 153, 0}, {153, 255, 204, 0}, {204, 255, 204, 0}, {255, 255, 204, 0},  // 192-195
    {51, 0, 204, 0}, {102, 0, 255, 0}, {153, 0, 255, 0}, {0, 51, 204, 0},  // 196-199
    {51, 51, 255, 0}, {102, 51, 255, 0}, {153, 51, 255, 0}, {204, 51, 255, 0},  // 200-203
    {255, 51, 255, 0}, {0, 102, 255, 0}, {51, 102, 255, 0}, {102, 102, 204, 0},  // 204-207
    {153, 102, 255, 0}, {204, 102, 255, 0}, {255, 102, 204, 0}, {0, 153, 255, 0},  // 208-211
    {51, 153, 255, 0}, {102, 153, 255, 0}, {153, 153, 255, 0}, {204, 153, 255, 0},  // 212-215
    {255, 153, 255, 0}, {0, 204, 255, 0}, {51, 204, 255, 0}, {102, 204, 255, 0},  // 216-219
    {153, 204, 255, 0}, {204, 204, 255, 0}, {255, 204, 255, 0}, {51, 255, 255, 0},  // 220-223
    {102, 255, 204, 0}, {153, 255, 255, 0}, {204, 255, 255, 0}, {255, 102, 102, 0},  // 224-227
    {102, 255, 102, 0}, {255, 255, 102, 0}, {102, 102, 255, 0}, {255, 102, 255, 0},  // 228-231
    {102, 255, 255, 0}, {155, 155, 155, 0}, {162, 162, 162, 0}, {170, 170, 170, 0},  // 232-235
    {178, 178, 178, 0}, {185, 185, 185, 0}, {193, 193, 193, 0}, {201, 201, 201, 0},  // 236-239
    {209, 209, 209, 0}, {216, 216, 216, 0}, {224, 224, 224, 0}, {232, 232, 232, 0},  // 240-243
    {240, 240, 240, 0}, {247, 247, 247, 0}, {255, 251, 240, 0}, {160, 160, 164, 0},  // 244-247
    {128, 128, 128, 0}, {255, 0, 0, 0}, {0, 255, 0, 0}, {255, 255, 0, 0},  // 248-251
    {0, 0, 255, 0}, {255, 0, 255, 0}, {0, 255, 255, 0}, {255, 255, 255, 0},  // 252-255
};

const PALETTEENTRY kStatic[20] = {
    {0, 0, 0, 0},       {128, 0, 0, 0},     {0, 128, 0, 0},     {128, 128, 0, 0},   {0, 0, 128, 0},
    {128, 0, 128, 0},   {0, 128, 128, 0},   {192, 192, 192, 0}, {192, 220, 192, 0}, {166, 202, 240, 0},
    {255, 251, 240, 0}, {160, 160, 164, 0}, {128, 128, 128, 0}, {255, 0, 0, 0},     {0, 255, 0, 0},
    {255, 255, 0, 0},   {0, 0, 255, 0},     {255, 0, 255, 0},   {0, 255, 255, 0},   {255, 255, 255, 0},
};

std::uint32_t NextPaletteSerial() {
    static std::uint32_t serial = 0;
    return ++serial;
}

HPALETTE NewPalette(const PALETTEENTRY* entries, std::size_t count) {
    GdiObject object;
    object.kind = GdiKind::Palette;
    object.entries.assign(entries, entries + count);
    object.serial = NextPaletteSerial();
    return static_cast<HPALETTE>(NewGdiObject(std::move(object)));
}

// Whether two palettes of 256 entries show the same colours (their flags
// aside): entries compared as words under a mask of their colour bytes,
// without a branch per entry.
bool SamePalette(const PALETTEENTRY* a, const PALETTEENTRY* b) {
    static_assert(sizeof(PALETTEENTRY) == 4, "a palette entry is four bytes");
    const PALETTEENTRY colourBytes = {0xFF, 0xFF, 0xFF, 0};
    std::uint32_t mask;
    std::memcpy(&mask, &colourBytes, sizeof mask);
    // Entry by entry in place, which the compiler turns into vector code.
    std::uint32_t difference = 0;
    for (int i = 0; i < 256; ++i) {
        std::uint32_t left, right;
        std::memcpy(&left, a + i, sizeof left);
        std::memcpy(&right, b + i, sizeof right);
        difference |= (left ^ right) & mask;
    }
    return difference == 0;
}

}  // namespace

const PALETTEENTRY* HalftoneEntries() { return kHalftone; }
const PALETTEENTRY* StaticEntries() { return kStatic; }

std::uint8_t NearestIndex(const PALETTEENTRY* palette, std::uint32_t rgb) {
    const int r = (rgb >> 16) & 0xFF, g = (rgb >> 8) & 0xFF, b = rgb & 0xFF;
    int best = 0;
    long bestDistance = -1;
    for (int i = 0; i < 256; ++i) {
        const int dr = palette[i].peRed - r, dg = palette[i].peGreen - g, db = palette[i].peBlue - b;
        const long distance = long(dr) * dr + long(dg) * dg + long(db) * db;
        if (distance == 0) return static_cast<std::uint8_t>(i);
        if (bestDistance < 0 || distance < bestDistance) {
            bestDistance = distance;
            best = i;
        }
    }
    return static_cast<std::uint8_t>(best);
}

void MapColoursToPalette(const std::uint32_t* colours, int count, const PALETTEENTRY* palette,
                         std::uint8_t* indices) {
    count = std::clamp(count, 0, 256);
    for (int i = 0; i < count; ++i) {
        // Colour tables often repeat a colour (a ramp, a mask): reuse the
        // earlier answer for the same colour.
        if (i > 0 && colours[i] == colours[i - 1]) {
            indices[i] = indices[i - 1];
            continue;
        }
        indices[i] = NearestIndex(palette, colours[i]);
    }
}

GdiObject& DcPalette(const DeviceContext& dc) {
    if (GdiObject* selected = LookUpPalette(dc.palette)) return *selected;
    return *LookUpPalette(static_cast<HPALETTE>(GetStockObject(DEFAULT_PALETTE)));
}

}  // namespace w32

using namespace w32;

HPALETTE WINAPI CreateHalftonePalette(HDC) { return NewPalette(kHalftone, 256); }

HPALETTE WINAPI CreatePalette(const LOGPALETTE* palette) {
    if (!palette || palette->palVersion != 0x300 || palette->palNumEntries == 0) {
        SetLastError(87);  // ERROR_INVALID_PARAMETER
        return nullptr;
    }
    return NewPalette(palette->palPalEntry, palette->palNumEntries);
}

UINT WINAPI GetPaletteEntries(HPALETTE palette, UINT start, UINT count, LPPALETTEENTRY entries) {
    const GdiObject* object = LookUpPalette(palette);
    if (!object) return 0;
    const UINT size = static_cast<UINT>(object->entries.size());
    if (!entries) return size;
    if (start >= size) return 0;
    const UINT copied = std::min(count, size - start);
    std::copy_n(object->entries.begin() + start, copied, entries);
    return copied;
}

HPALETTE WINAPI SelectPalette(HDC dc, HPALETTE palette, BOOL) {
    DeviceContext* record = LookUpDeviceContext(dc);
    if (!record || !LookUpPalette(palette)) return nullptr;
    HPALETTE previous = record->palette;
    if (!LookUpPalette(previous)) previous = static_cast<HPALETTE>(GetStockObject(DEFAULT_PALETTE));
    record->palette = palette;
    return previous;
}

// A palette of 256 entries becomes the system palette whole; a smaller one
// keeps the 20 static colours and takes the free entries 10 to 245 in
// order, reusing an entry that already shows a colour. The whole target is
// shown again when its colours changed.
UINT WINAPI RealizePalette(HDC dc) {
    DeviceContext* record = LookUpDeviceContext(dc);
    if (!record) return GDI_ERROR;
    Framebuffer* pixels = record->target.pixels;
    if (!pixels || !pixels->indexed) return 0;
    const GdiObject& logical = DcPalette(*record);
    // A palette of 256 entries already shown, as every frame realises it:
    // nothing changes. Known without a look when it was realised last and
    // the system palette has stayed as it left it.
    const bool whole = logical.entries.size() >= 256;
    if (whole && logical.serial != 0 && pixels->realisedSerial == logical.serial) return 256;
    if (whole && SamePalette(logical.entries.data(), pixels->palette)) {
        pixels->realisedSerial = logical.serial;
        return 256;
    }
    PALETTEENTRY system[256];
    std::memcpy(system, pixels->palette, sizeof(system));
    UINT mapped = 0;
    if (whole) {
        std::copy_n(logical.entries.begin(), 256, system);
        mapped = 256;
    } else {
        std::copy_n(kStatic, 10, system);
        std::copy_n(kStatic + 10, 10, system + 246);
        int next = 10;
        for (const PALETTEENTRY& entry : logical.entries) {
            bool shown = false;
            for (int i = 0; i < next && !shown; ++i) shown = EntryRgb(system[i]) == EntryRgb(entry);
            for (int i = 246; i < 256 && !shown; ++i) shown = EntryRgb(system[i]) == EntryRgb(entry);
            if (!shown && next < 246) system[next++] = entry;
            ++mapped;
        }
    }
    for (PALETTEENTRY& entry : system) entry.peFlags = 0;
    if (!SamePalette(system, pixels->palette)) {
        std::memcpy(pixels->palette, system, sizeof(system));
        pixels->PaletteChanged();
        MarkDirty(*record, record->target.clip);
    }
    if (whole) pixels->realisedSerial = logical.serial;
    return mapped;
}
