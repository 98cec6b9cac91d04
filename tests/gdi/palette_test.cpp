// Palettes: the halftone palette's layout against the dither's cube table,
// selection and realisation on a palette display, colour matching, device
// capabilities and stock objects.
#include <gtest/gtest.h>

#include <set>

#include "tests/gdi/gdi_fixture.h"

namespace {

// The dither's table from cube cell (red level + 6 green + 36 blue, levels
// 0-5 of 51 each) to halftone index, copied here on its own.
const int kCubeToHalftone[216] = {
    0, 29, 30, 31, 32, 249,
    33, 34, 35, 36, 37, 38,
    39, 40, 41, 42, 43, 44,
    45, 46, 47, 48, 49, 50,
    51, 52, 53, 54, 55, 56,
    250, 250, 57, 58, 59, 251,
    60, 61, 62, 63, 64, 65,
    66, 67, 68, 69, 70, 71,
    72, 73, 74, 75, 76, 77,
    78, 79, 80, 81, 82, 83,
    84, 85, 86, 87, 88, 89,
    250, 90, 91, 92, 93, 94,
    95, 96, 97, 98, 99, 100,
    101, 102, 103, 104, 105, 106,
    107, 108, 109, 110, 111, 227,
    112, 113, 114, 115, 116, 117,
    118, 119, 151, 120, 121, 122,
    123, 124, 228, 125, 126, 229,
    133, 162, 135, 131, 132, 137,
    166, 134, 140, 130, 136, 143,
    138, 139, 174, 141, 142, 177,
    129, 144, 145, 146, 147, 148,
    149, 150, 157, 152, 153, 154,
    155, 156, 192, 158, 159, 160,
    161, 196, 163, 164, 165, 127,
    199, 167, 168, 169, 170, 171,
    172, 173, 207, 175, 176, 210,
    178, 179, 180, 181, 182, 183,
    184, 185, 186, 187, 188, 189,
    190, 191, 224, 193, 194, 195,
    252, 252, 197, 198, 128, 253,
    252, 200, 201, 202, 203, 204,
    205, 206, 230, 208, 209, 231,
    211, 212, 213, 214, 215, 216,
    217, 218, 219, 220, 221, 222,
    254, 223, 232, 225, 226, 255,
};

std::uint32_t Rgb(const PALETTEENTRY& e) { return (e.peRed << 16) | (e.peGreen << 8) | e.peBlue; }

std::vector<PALETTEENTRY> Halftone() {
    Screen screen(1, 1, true);
    HPALETTE palette = CreateHalftonePalette(screen.dc);
    std::vector<PALETTEENTRY> entries(256);
    EXPECT_EQ(GetPaletteEntries(palette, 0, 0, nullptr), 256u);
    EXPECT_EQ(GetPaletteEntries(palette, 0, 256, entries.data()), 256u);
    DeleteObject(palette);
    return entries;
}

TEST(HalftonePalette, EveryIndexTheCubeTableNamesShowsItsCell) {
    const std::vector<PALETTEENTRY> entries = Halftone();
    for (int cube = 0; cube < 216; ++cube) {
        const int r = cube % 6, g = (cube / 6) % 6, b = cube / 36;
        const int index = kCubeToHalftone[cube];
        std::uint32_t want = (r * 51 << 16) | (g * 51 << 8) | (b * 51);
        if (index == 250) want = 0x00FF00;  // shared by three cells: pure green
        if (index == 252) want = 0x0000FF;  // shared by three cells: pure blue
        EXPECT_EQ(Rgb(entries[index]), want) << "cube " << cube << " index " << index;
    }
    EXPECT_EQ(Rgb(entries[0]), 0x000000u);
    EXPECT_EQ(Rgb(entries[255]), 0xFFFFFFu);
}

TEST(HalftonePalette, TheOtherIndicesHoldStaticColoursAndGreysAllDistinct) {
    const std::vector<PALETTEENTRY> entries = Halftone();
    std::set<int> named(kCubeToHalftone, kCubeToHalftone + 216);
    std::set<std::uint32_t> colours;
    for (const PALETTEENTRY& e : entries) colours.insert(Rgb(e));
    EXPECT_EQ(colours.size(), 256u);
    // The 20 static colours of a palette display sit at 0-9 and 246-255.
    const std::pair<int, std::uint32_t> statics[] = {
        {0, 0x000000},   {1, 0x800000},   {2, 0x008000},   {3, 0x808000},   {4, 0x000080},
        {5, 0x800080},   {6, 0x008080},   {7, 0xC0C0C0},   {8, 0xC0DCC0},   {9, 0xA6CAF0},
        {246, 0xFFFBF0}, {247, 0xA0A0A4}, {248, 0x808080}, {249, 0xFF0000}, {250, 0x00FF00},
        {251, 0xFFFF00}, {252, 0x0000FF}, {253, 0xFF00FF}, {254, 0x00FFFF}, {255, 0xFFFFFF},
    };
    for (const auto& s : statics) EXPECT_EQ(Rgb(entries[s.first]), s.second) << s.first;
    // Every index the cube table leaves free that is no static colour is a grey.
    for (int i = 0; i < 256; ++i) {
        if (named.count(i) || i <= 9 || i >= 246) continue;
        EXPECT_TRUE(entries[i].peRed == entries[i].peGreen && entries[i].peGreen == entries[i].peBlue) << i;
    }
}

TEST(Palettes, RealisingTheHalftonePaletteMakesItTheScreensPalette) {
    Screen screen(4, 2, true);
    // Select returns the DC's previous palette: the stock default one.
    HPALETTE halftone = CreateHalftonePalette(screen.dc);
    EXPECT_EQ(SelectPalette(screen.dc, halftone, FALSE), GetStockObject(DEFAULT_PALETTE));
    EXPECT_EQ(RealizePalette(screen.dc), 256u);
    const std::vector<PALETTEENTRY> entries = Halftone();
    for (int i = 0; i < 256; ++i) ASSERT_EQ(Rgb(screen.pixels.palette[i]), Rgb(entries[i])) << i;
    // A changed palette changes every pixel's colour: the whole clip is drawn.
    const RECT dirty = screen.Record().dirty;
    EXPECT_EQ(dirty.right - dirty.left, 4);
    EXPECT_EQ(dirty.bottom - dirty.top, 2);
    EXPECT_EQ(SelectPalette(screen.dc, nullptr, FALSE), nullptr);
    DeleteObject(halftone);
}

TEST(Palettes, DefaultAndLogicalPalettes) {
    HPALETTE standard = static_cast<HPALETTE>(GetStockObject(DEFAULT_PALETTE));
    PALETTEENTRY entries[256] = {};
    ASSERT_EQ(GetPaletteEntries(standard, 0, 256, entries), 20u);
    EXPECT_EQ(Rgb(entries[0]), 0x000000u);
    EXPECT_EQ(Rgb(entries[19]), 0xFFFFFFu);
    EXPECT_EQ(GetPaletteEntries(standard, 18, 5, entries), 2u);
    EXPECT_EQ(GetPaletteEntries(nullptr, 0, 5, entries), 0u);

    // A small logical palette keeps the static colours and takes the free
    // entries from 10 on; a colour already shown is not taken twice.
    alignas(LOGPALETTE) unsigned char block[sizeof(LOGPALETTE) + 2 * sizeof(PALETTEENTRY)];
    auto* logical = reinterpret_cast<LOGPALETTE*>(block);
    logical->palVersion = 0x300;
    logical->palNumEntries = 3;
    logical->palPalEntry[0] = PALETTEENTRY{10, 20, 30, 0};
    logical->palPalEntry[1] = PALETTEENTRY{255, 255, 255, 0};
    logical->palPalEntry[2] = PALETTEENTRY{40, 50, 60, 0};
    HPALETTE palette = CreatePalette(logical);
    ASSERT_NE(palette, nullptr);
    Screen screen(1, 1, true);
    SelectPalette(screen.dc, palette, FALSE);
    EXPECT_EQ(RealizePalette(screen.dc), 3u);
    EXPECT_EQ(Rgb(screen.pixels.palette[10]), 0x0A141Eu);
    EXPECT_EQ(Rgb(screen.pixels.palette[11]), 0x28323Cu);
    EXPECT_EQ(Rgb(screen.pixels.palette[255]), 0xFFFFFFu);
    EXPECT_EQ(Rgb(screen.pixels.palette[9]), 0xA6CAF0u);
    // A deleted palette no longer exists; the DC falls back to the default.
    EXPECT_TRUE(DeleteObject(palette));
    EXPECT_EQ(GetPaletteEntries(palette, 0, 1, entries), 0u);
    EXPECT_FALSE(DeleteObject(palette));
    logical->palVersion = 0x200;
    EXPECT_EQ(CreatePalette(logical), nullptr);
}

// On a palette screen a bitmap whose colour table is the realised palette
// draws its indices unchanged; other colours go to the nearest entry.
TEST(Palettes, PaletteScreenBlitsKeepIndicesAndMatchNearestColours) {
    Screen screen(16, 16, true);
    HPALETTE halftone = CreateHalftonePalette(screen.dc);
    SelectPalette(screen.dc, halftone, FALSE);
    RealizePalette(screen.dc);
    Dib dib(16, 16);
    PALETTEENTRY entries[256];
    GetPaletteEntries(halftone, 0, 256, entries);
    for (int i = 0; i < 256; ++i) dib.SetColour(i, Rgb(entries[i]));
    for (int i = 0; i < 256; ++i) dib.Bits()[i] = static_cast<std::uint8_t>((i * 7 + 3) & 0xFF);
    StretchDIBits(screen.dc, 0, 0, 16, 16, 0, 0, 16, 16, dib.Bits(), dib.Info(), DIB_RGB_COLORS, SRCCOPY);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) ASSERT_EQ(screen.Index(x, y), dib.At(x, 15 - y)) << x << "," << y;

    // Colours not in the palette: nearest by distance.
    const struct {
        std::uint32_t colour;
        int index;
    } near[] = {{0xFA0303, 249}, {0x010101, 0}, {0xFEFEFE, 255}, {0x00FE01, 250}, {0x3432CC, -1}};
    Dib odd(5, 1);
    for (int i = 0; i < 5; ++i) {
        odd.SetColour(i, near[i].colour);
        odd.At(i, 0) = static_cast<std::uint8_t>(i);
    }
    StretchDIBits(screen.dc, 0, 0, 5, 1, 0, 0, 5, 1, odd.Bits(), odd.Info(), DIB_RGB_COLORS, SRCCOPY);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(screen.Index(i, 0), near[i].index) << i;
    // (0x34, 0x32, 0xCC) lies nearest the cube cell (51, 51, 204).
    EXPECT_EQ(Rgb(entries[screen.Index(4, 0)]), 0x3333CCu);
    DeleteObject(halftone);
}

// What the layer keeps from a realised palette (the colour mapping of a
// sprite's table, and that a palette is already shown) must go when the
// screen's palette changes: a smaller palette realised between two sprite
// blits of the same bitmap changes where its colours land, and realising
// the first palette again brings all of it back.
TEST(Palettes, SpriteBlitsAndRealisingFollowTheScreensPaletteAsItChanges) {
    Screen screen(2, 1, true);
    HPALETTE halftone = CreateHalftonePalette(screen.dc);
    SelectPalette(screen.dc, halftone, FALSE);
    ASSERT_EQ(RealizePalette(screen.dc), 256u);
    PALETTEENTRY entries[256];
    GetPaletteEntries(halftone, 0, 256, entries);
    // Index 0 black, index 1 a colour the halftone palette lacks.
    Dib dib(2, 1);
    dib.SetColour(1, 0x0A141E);
    dib.At(0, 0) = 0;
    dib.At(1, 0) = 1;
    const auto paint = [&] {
        const RECT all = {0, 0, 2, 1};
        FillRect(screen.dc, &all, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
        StretchDIBits(screen.dc, 0, 0, 2, 1, 0, 0, 2, 1, dib.Bits(), dib.Info(), DIB_RGB_COLORS, SRCPAINT);
        return screen.Index(1, 0);
    };
    const int before = paint();
    EXPECT_NE(before, 10);
    EXPECT_EQ(paint(), before);

    alignas(LOGPALETTE) unsigned char block[sizeof(LOGPALETTE)];
    auto* logical = reinterpret_cast<LOGPALETTE*>(block);
    logical->palVersion = 0x300;
    logical->palNumEntries = 1;
    logical->palPalEntry[0] = PALETTEENTRY{10, 20, 30, 0};
    HPALETTE small = CreatePalette(logical);
    SelectPalette(screen.dc, small, FALSE);
    ASSERT_EQ(RealizePalette(screen.dc), 1u);
    ASSERT_EQ(Rgb(screen.pixels.palette[10]), 0x0A141Eu);
    EXPECT_EQ(paint(), 10) << "the colour is now shown exactly at entry 10";

    SelectPalette(screen.dc, halftone, FALSE);
    EXPECT_EQ(RealizePalette(screen.dc), 256u);
    for (int i = 0; i < 256; ++i) ASSERT_EQ(Rgb(screen.pixels.palette[i]), Rgb(entries[i])) << i;
    EXPECT_EQ(paint(), before);
    DeleteObject(small);
    DeleteObject(halftone);
}

// DIB_PAL_COLORS: the colour table holds indices into the DC's logical
// palette.
TEST(Palettes, PaletteIndexColourTablesGoThroughTheSelectedPalette) {
    alignas(LOGPALETTE) unsigned char block[sizeof(LOGPALETTE) + 2 * sizeof(PALETTEENTRY)];
    auto* logical = reinterpret_cast<LOGPALETTE*>(block);
    logical->palVersion = 0x300;
    logical->palNumEntries = 3;
    logical->palPalEntry[0] = PALETTEENTRY{1, 2, 3, 0};
    logical->palPalEntry[1] = PALETTEENTRY{200, 100, 50, 0};
    logical->palPalEntry[2] = PALETTEENTRY{9, 8, 7, 0};
    HPALETTE palette = CreatePalette(logical);
    Screen screen(2, 1, false);
    SelectPalette(screen.dc, palette, FALSE);
    Dib dib(2, 1, 2);
    const WORD slots[2] = {2, 1};
    std::memcpy(&dib.Colour(0), slots, sizeof slots);
    dib.At(0, 0) = 0;
    dib.At(1, 0) = 1;
    StretchDIBits(screen.dc, 0, 0, 2, 1, 0, 0, 2, 1, dib.Bits(), dib.Info(), DIB_PAL_COLORS, SRCCOPY);
    EXPECT_EQ(screen.Rgb(0, 0), 0x090807u);
    EXPECT_EQ(screen.Rgb(1, 0), 0xC86432u);
    DeleteObject(palette);
}

TEST(DeviceCaps, PaletteAndTrueColourScreens) {
    struct Case {
        bool indexed;
        int index;
        int value;
    };
    const Case cases[] = {
        {true, SIZEPALETTE, 256}, {true, BITSPIXEL, 8},   {true, HORZRES, 64},  {true, VERTRES, 48},
        {false, SIZEPALETTE, 0},  {false, BITSPIXEL, 32}, {false, HORZRES, 64}, {false, VERTRES, 48},
        {true, PLANES, 1},        {false, NUMRESERVED, 0}, {true, NUMRESERVED, 20},
    };
    for (const Case& c : cases) {
        Screen screen(64, 48, c.indexed);
        EXPECT_EQ(GetDeviceCaps(screen.dc, c.index), c.value) << c.indexed << " " << c.index;
    }
    Screen indexed(2, 2, true), rgb(2, 2, false);
    EXPECT_NE(GetDeviceCaps(indexed.dc, RASTERCAPS) & RC_PALETTE, 0);
    EXPECT_EQ(GetDeviceCaps(rgb.dc, RASTERCAPS) & RC_PALETTE, 0);
    EXPECT_EQ(GetDeviceCaps(nullptr, SIZEPALETTE), 0);
    EXPECT_EQ(SetStretchBltMode(rgb.dc, COLORONCOLOR), BLACKONWHITE);
    EXPECT_EQ(SetStretchBltMode(rgb.dc, HALFTONE), COLORONCOLOR);
    EXPECT_EQ(SetStretchBltMode(rgb.dc, 9), 0);
}

TEST(StockObjects, ExistAndSurviveDeletion) {
    for (int stock : {WHITE_BRUSH, LTGRAY_BRUSH, GRAY_BRUSH, DKGRAY_BRUSH, BLACK_BRUSH, NULL_BRUSH, DEFAULT_PALETTE}) {
        HGDIOBJ object = GetStockObject(stock);
        ASSERT_NE(object, nullptr) << stock;
        EXPECT_EQ(GetStockObject(stock), object);
        EXPECT_TRUE(DeleteObject(object));
        EXPECT_EQ(GetStockObject(stock), object);
    }
    EXPECT_EQ(GetStockObject(9), nullptr);
    Screen screen(1, 1, false);
    const RECT pixel = {0, 0, 1, 1};
    FillRect(screen.dc, &pixel, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    EXPECT_EQ(screen.Rgb(0, 0), 0xFFFFFFu);
}

}  // namespace
