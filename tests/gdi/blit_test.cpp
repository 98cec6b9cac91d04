// StretchDIBits and FillRect on true-colour and palette framebuffers:
// bottom-up rows and the lower-left source origin, raster operations,
// clipping to the DC, and the area marked as drawn; and every form of the
// true-colour row functions this build has.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "tests/gdi/gdi_fixture.h"
#include "winapi/core/blit_rows.h"

namespace {

// A sprite whose every cell's colour names its column and its row counted
// from the top: 0x00CCRR00 + 1 (never black).
std::uint32_t CellColour(int column, int rowFromTop) { return (column << 16) | (rowFromTop << 8) | 1; }

Dib PositionSprite(int w, int h) {
    Dib dib(w, h);
    // Index = row from the top * w + column; a small sprite fits in 256.
    for (int t = 0; t < h; ++t) {
        for (int x = 0; x < w; ++x) {
            const int index = t * w + x;
            dib.SetColour(index, CellColour(x, t));
            dib.At(x, h - 1 - t) = static_cast<std::uint8_t>(index);
        }
    }
    return dib;
}

TEST(StretchDIBits, BottomUpRowsCountTheSourceOriginFromTheBottom) {
    Screen screen(5, 4, false);
    Dib dib(3, 3);
    for (int i = 0; i < 9; ++i) dib.SetColour(i, 0x100000u * (i + 1) + 0x0000FFu);
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) dib.At(c, r) = static_cast<std::uint8_t>(r * 3 + c);
    // Source rows 1 and 2 from the bottom: the top two lines of the picture.
    EXPECT_EQ(StretchDIBits(screen.dc, 1, 1, 3, 2, 0, 1, 3, 2, dib.Bits(), dib.Info(), DIB_RGB_COLORS, SRCCOPY), 2);
    const int expected[2][3] = {{6, 7, 8}, {3, 4, 5}};  // stored row 2 on top, then stored row 1
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 5; ++x) {
            const bool inside = x >= 1 && x < 4 && y >= 1 && y < 3;
            const std::uint32_t want = inside ? 0x100000u * (expected[y - 1][x - 1] + 1) + 0xFFu : 0u;
            EXPECT_EQ(screen.Rgb(x, y), want) << x << "," << y;
        }
    }
}

TEST(StretchDIBits, TopDownBitmapsStoreTheTopLineFirst) {
    Screen screen(2, 2, false);
    Dib dib(2, -2);
    dib.SetColour(1, 0xAA0000);
    dib.SetColour(2, 0x00BB00);
    dib.At(0, 0) = 1;  // first line in memory: the top line
    dib.At(1, 1) = 2;
    StretchDIBits(screen.dc, 0, 0, 2, 2, 0, 0, 2, 2, dib.Bits(), dib.Info(), DIB_RGB_COLORS, SRCCOPY);
    EXPECT_EQ(screen.Rgb(0, 0), 0xAA0000u);
    EXPECT_EQ(screen.Rgb(1, 1), 0x00BB00u);
    EXPECT_EQ(screen.Rgb(1, 0), 0u);
}

// The program's presentation: a sprite of W x H drawn at (X, Y) from stored
// row 1 up, W x (H - 1), so that sprite cell (x, y) lands on window pixel
// (X + x, Y + y), clipped by the DC wherever the sprite hangs out.
TEST(StretchDIBits, SpriteLandsCellByCellAndIsClippedToTheDc) {
    struct Case {
        const char* name;
        POINT origin;  // the window's origin in the framebuffer
        RECT clip;     // framebuffer coordinates
        int x, y;      // window coordinates of the sprite
    };
    const Case cases[] = {
        {"inside", {0, 0}, {0, 0, 20, 16}, 5, 4},
        {"left and top edges", {0, 0}, {0, 0, 20, 16}, -3, -2},
        {"right and bottom edges", {0, 0}, {0, 0, 20, 16}, 16, 13},
        {"offset window, clip smaller than it", {4, 3}, {6, 5, 14, 11}, 0, 0},
        {"wholly outside the clip", {4, 3}, {6, 5, 14, 11}, 12, 9},
    };
    const int W = 8, H = 6;
    Dib sprite = PositionSprite(W, H);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Screen screen(20, 16, false, c.origin, c.clip);
        for (auto& p : screen.pixels.rgb) p = 0x777777;
        StretchDIBits(screen.dc, c.x, c.y, W, H - 1, 0, 1, W, H - 1, sprite.Bits(), sprite.Info(), DIB_RGB_COLORS,
                      SRCCOPY);
        RECT drawn = {20, 16, 0, 0};
        for (int fy = 0; fy < 16; ++fy) {
            for (int fx = 0; fx < 20; ++fx) {
                const int x = fx - c.origin.x - c.x, y = fy - c.origin.y - c.y;
                const bool inClip = fx >= c.clip.left && fx < c.clip.right && fy >= c.clip.top && fy < c.clip.bottom;
                const bool inSprite = x >= 0 && x < W && y >= 0 && y < H - 1;
                const std::uint32_t want = inClip && inSprite ? CellColour(x, y) : 0x777777u;
                ASSERT_EQ(screen.Rgb(fx, fy), want) << fx << "," << fy;
                if (inClip && inSprite) {
                    drawn.left = std::min<LONG>(drawn.left, fx);
                    drawn.top = std::min<LONG>(drawn.top, fy);
                    drawn.right = std::max<LONG>(drawn.right, fx + 1);
                    drawn.bottom = std::max<LONG>(drawn.bottom, fy + 1);
                }
            }
        }
        const RECT dirty = screen.Record().dirty;
        if (drawn.right > drawn.left) {
            EXPECT_EQ(dirty.left, drawn.left);
            EXPECT_EQ(dirty.top, drawn.top);
            EXPECT_EQ(dirty.right, drawn.right);
            EXPECT_EQ(dirty.bottom, drawn.bottom);
        } else {
            EXPECT_TRUE(dirty.right <= dirty.left || dirty.bottom <= dirty.top);
        }
    }
}

// Raster operations combine source and screen bitwise: on RGB values on a
// true-colour screen, on palette indices on a palette screen.
TEST(StretchDIBits, RasterOperationsCombineSourceAndScreenBitwise) {
    struct Op {
        const char* name;
        DWORD rop;
        std::function<std::uint32_t(std::uint32_t s, std::uint32_t d)> f;
    };
    const Op ops[] = {
        {"SRCCOPY", SRCCOPY, [](std::uint32_t s, std::uint32_t) { return s; }},
        {"SRCAND", SRCAND, [](std::uint32_t s, std::uint32_t d) { return s & d; }},
        {"SRCPAINT", SRCPAINT, [](std::uint32_t s, std::uint32_t d) { return s | d; }},
        {"SRCINVERT", SRCINVERT, [](std::uint32_t s, std::uint32_t d) { return s ^ d; }},
        {"NOTSRCCOPY", NOTSRCCOPY, [](std::uint32_t s, std::uint32_t) { return ~s; }},
        {"BLACKNESS", BLACKNESS, [](std::uint32_t, std::uint32_t) { return 0u; }},
    };
    const std::uint32_t sources[4] = {0x000000, 0xFFFFFF, 0x0F0F0F, 0x804020};
    const std::uint32_t screens[4] = {0x336699, 0x336699, 0xF0F0F0, 0x000000};
    for (const Op& op : ops) {
        SCOPED_TRACE(op.name);
        // True colour.
        {
            Screen screen(4, 1, false);
            Dib dib(4, 1);
            for (int i = 0; i < 4; ++i) {
                dib.SetColour(i, sources[i]);
                dib.At(i, 0) = static_cast<std::uint8_t>(i);
                screen.Rgb(i, 0) = screens[i];
            }
            StretchDIBits(screen.dc, 0, 0, 4, 1, 0, 0, 4, 1, dib.Bits(), dib.Info(), DIB_RGB_COLORS, op.rop);
            for (int i = 0; i < 4; ++i) EXPECT_EQ(screen.Rgb(i, 0), op.f(sources[i], screens[i]) & 0xFFFFFF) << i;
        }
        // Palette display with the halftone palette realised: the source
        // indices are the halftone entries' own indices.
        {
            Screen screen(4, 1, true);
            HPALETTE halftone = CreateHalftonePalette(screen.dc);
            SelectPalette(screen.dc, halftone, FALSE);
            RealizePalette(screen.dc);
            PALETTEENTRY entries[256];
            ASSERT_EQ(GetPaletteEntries(halftone, 0, 256, entries), 256u);
            const std::uint8_t srcIndex[4] = {0, 255, 0x35, 0xCA};
            const std::uint8_t dstIndex[4] = {0x5C, 0xA3, 0xFF, 0x00};
            Dib dib(4, 1);
            for (int i = 0; i < 4; ++i) {
                const PALETTEENTRY& e = entries[srcIndex[i]];
                dib.SetColour(i, (e.peRed << 16) | (e.peGreen << 8) | e.peBlue);
                dib.At(i, 0) = static_cast<std::uint8_t>(i);
                screen.Index(i, 0) = dstIndex[i];
            }
            StretchDIBits(screen.dc, 0, 0, 4, 1, 0, 0, 4, 1, dib.Bits(), dib.Info(), DIB_RGB_COLORS, op.rop);
            for (int i = 0; i < 4; ++i) EXPECT_EQ(screen.Index(i, 0), op.f(srcIndex[i], dstIndex[i]) & 0xFF) << i;
            DeleteObject(halftone);
        }
    }
}

// Unstretched 8-bit SRCAND and SRCPAINT, the sprite blits, over bitmaps of
// either row order, with source rows beyond the bitmap and a DC clip: each
// screen pixel combines with its own source cell or stays as it was. Rows
// mix runs of the neutral index, runs of one index and varied cells.
TEST(StretchDIBits, SpriteBlitsFollowRowOrderSourceRowsAndClip) {
    struct Case {
        const char* name;
        bool topDown;
        int ySrc, srcHeight;
        int x, y;
        RECT clip;
    };
    const Case cases[] = {
        {"bottom-up, whole", false, 0, 9, 2, 1, {0, 0, 40, 12}},
        {"top-down, whole", true, 0, 9, 2, 1, {0, 0, 40, 12}},
        {"bottom-up, rows below the bitmap", false, -3, 9, 0, 2, {0, 0, 40, 12}},
        {"top-down, rows past the bitmap", true, 4, 8, 5, 0, {0, 0, 40, 12}},
        {"top-down, rows before the bitmap, clipped", true, -2, 9, -4, -1, {3, 2, 30, 9}},
        {"bottom-up, rows above the bitmap, clipped", false, 3, 9, 11, 4, {1, 0, 37, 10}},
    };
    const int W = 27, H = 9;
    auto cell = [](int op, int x, int stored) -> int {
        switch (stored % 3) {
        case 0: return op == 0 ? 255 : 0;      // the neutral index of the operation
        case 1: return x == 19 ? 40 : 17;      // one index with a single other cell
        default: return (x * 7 + stored * 3) % 254 + 1;
        }
    };
    const DWORD rops[2] = {SRCAND, SRCPAINT};
    for (const Case& c : cases) {
        for (int op = 0; op < 2; ++op) {
            for (bool palette : {false, true}) {
                SCOPED_TRACE(std::string(c.name) + (op == 0 ? " SRCAND" : " SRCPAINT") +
                             (palette ? " palette" : " true colour"));
                Screen screen(40, 12, palette, POINT{0, 0}, c.clip);
                HPALETTE halftone = nullptr;
                PALETTEENTRY entries[256];
                if (palette) {
                    halftone = CreateHalftonePalette(screen.dc);
                    SelectPalette(screen.dc, halftone, FALSE);
                    RealizePalette(screen.dc);
                    ASSERT_EQ(GetPaletteEntries(halftone, 0, 256, entries), 256u);
                }
                Dib dib(W, c.topDown ? -H : H);
                std::uint32_t colour[256];
                for (int i = 0; i < 256; ++i) {
                    colour[i] = palette ? (std::uint32_t(entries[i].peRed) << 16) | (entries[i].peGreen << 8) |
                                              entries[i].peBlue
                                        : (i == 255 ? 0xFFFFFFu : 0x010305u * std::uint32_t(i));
                    dib.SetColour(i, colour[i]);
                }
                for (int r = 0; r < H; ++r)
                    for (int x = 0; x < W; ++x) dib.At(x, r) = static_cast<std::uint8_t>(cell(op, x, r));
                for (int fy = 0; fy < 12; ++fy)
                    for (int fx = 0; fx < 40; ++fx) {
                        if (palette) screen.Index(fx, fy) = static_cast<std::uint8_t>(fx * 13 + fy * 5);
                        else screen.Rgb(fx, fy) = 0x5A3C96u ^ std::uint32_t(fx * 0x010101 + fy * 0x100010);
                    }
                std::vector<std::uint32_t> before(40 * 12);
                for (int fy = 0; fy < 12; ++fy)
                    for (int fx = 0; fx < 40; ++fx)
                        before[fy * 40 + fx] = palette ? screen.Index(fx, fy) : screen.Rgb(fx, fy);
                StretchDIBits(screen.dc, c.x, c.y, W, c.srcHeight, 0, c.ySrc, W, c.srcHeight, dib.Bits(), dib.Info(),
                              DIB_RGB_COLORS, rops[op]);
                for (int fy = 0; fy < 12; ++fy)
                    for (int fx = 0; fx < 40; ++fx) {
                        const int x = fx - c.x, y = fy - c.y;
                        const int stored = c.topDown ? c.ySrc + y : c.ySrc + (c.srcHeight - 1 - y);
                        const bool inClip =
                            fx >= c.clip.left && fx < c.clip.right && fy >= c.clip.top && fy < c.clip.bottom;
                        const bool drawn = inClip && x >= 0 && x < W && y >= 0 && y < c.srcHeight && stored >= 0 &&
                                           stored < H;
                        const std::uint32_t old = before[fy * 40 + fx];
                        std::uint32_t want = old;
                        if (drawn) {
                            const int index = cell(op, x, stored);
                            const std::uint32_t source = palette ? std::uint32_t(index) : colour[index];
                            want = op == 0 ? (old & source) : (old | source);
                        }
                        const std::uint32_t got = palette ? screen.Index(fx, fy) : screen.Rgb(fx, fy);
                        ASSERT_EQ(got, want) << fx << "," << fy;
                    }
                if (halftone) DeleteObject(halftone);
            }
        }
    }
}

// Sprite blits of widths on either side of the row functions' steps of
// eight, with long neutral runs, runs of one index that end within a step,
// single odd cells, mixed indices and a row of black (index 0) and white
// (index 255) alone, as a mask is, placed so that a row is clipped on the
// left: on a true-colour display (colours looked up), on a palette display
// with the bitmap's own palette realised (indices taken as they are) and
// on one whose bitmap lists the palette backwards (indices looked up),
// every pixel gets its own cell's value combined with the screen, and the
// rest stays. The rows next to the first and the last are neutral; each
// bitmap is blitted once more with its first and last rows neutral too,
// and the rows next to them changing the screen in a single cell, the
// first or the last.
TEST(StretchDIBits, SpriteBlitsAtEveryWidth) {
    // Clipped by 3 on the left, so that a row of 4, 11 or 12 has no whole
    // step, one, or one and a single pixel.
    const int widths[] = {1, 4, 7, 11, 12, 15, 16, 17, 63, 64, 65, 67, 68, 127, 130, 200};
    const DWORD rops[2] = {SRCAND, SRCPAINT};
    std::uint32_t state = 12345;
    auto next = [&state] {
        state = state * 1103515245u + 12345u;
        return state >> 8;
    };
    enum Display { TrueColour, OwnPalette, PaletteBackwards };
    for (Display display : {TrueColour, OwnPalette, PaletteBackwards}) {
        const bool palette = display != TrueColour;
        Screen screen(240, 7, palette);
        HPALETTE halftone = nullptr;
        std::uint32_t colour[256];
        std::uint32_t value[256];  // what each index becomes on the screen
        if (palette) {
            halftone = CreateHalftonePalette(screen.dc);
            SelectPalette(screen.dc, halftone, FALSE);
            RealizePalette(screen.dc);
            PALETTEENTRY entries[256];
            ASSERT_EQ(GetPaletteEntries(halftone, 0, 256, entries), 256u);
            auto rgb = [&](int i) {
                return (std::uint32_t(entries[i].peRed) << 16) | (entries[i].peGreen << 8) | entries[i].peBlue;
            };
            for (int i = 0; i < 256; ++i) {
                colour[i] = rgb(display == OwnPalette ? i : 255 - i);
                // The lowest entry of that colour.
                value[i] = 0;
                while (rgb(int(value[i])) != colour[i]) ++value[i];
            }
        } else {
            for (int i = 0; i < 256; ++i) colour[i] = next() & 0xFFFFFF;
            colour[0] = 0;
            colour[255] = 0xFFFFFF;
            std::copy(colour, colour + 256, value);
        }
        const std::uint32_t valueMask = palette ? 0xFF : 0xFFFFFF;
        auto pixel = [&](int fx, int fy) -> std::uint32_t {
            return palette ? screen.Index(fx, fy) : screen.Rgb(fx, fy);
        };
        for (int W : widths) {
            for (int op = 0; op < 2; ++op) {
                for (bool ends : {false, true}) {
                    SCOPED_TRACE(std::string(display == TrueColour   ? "true colour "
                                             : display == OwnPalette ? "own palette "
                                                                     : "palette backwards ") +
                                 std::to_string(W) + (op == 0 ? " SRCAND" : " SRCPAINT") +
                                 (ends ? " neutral ends" : ""));
                    const int H = 6, X = -3, SW = 240, SH = 7;
                    // The index whose value leaves the screen as it is.
                    const int neutral = (op == 0) == (display != PaletteBackwards) ? 255 : 0;
                    Dib dib(W, H);
                    for (int i = 0; i < 256; ++i) dib.SetColour(i, colour[i]);
                    for (int r = 0; r < H; ++r)
                        for (int x = 0; x < W; ++x) {
                            int index = static_cast<int>(next() & 0xFF);
                            if (r == 1 || (r == 2 && x < 70)) index = neutral;
                            if (r == 2 && x == W - 1) index = 77;
                            if (r == 3 && x % 3 != 0) index = 0;
                            if (r == 3 && x > 20 && x < 45) index = 9;
                            if (r == 5) index = x < 64 || x / 5 % 2 == 0 ? 0 : 255;
                            if (ends && (r == 0 || r == H - 1)) index = neutral;
                            if (r == H - 2) index = ends && x == 0 ? 77 : neutral;
                            dib.At(x, r) = static_cast<std::uint8_t>(index);
                        }
                    std::vector<std::uint32_t> before(SW * SH);
                    for (int fy = 0; fy < SH; ++fy)
                        for (int fx = 0; fx < SW; ++fx) {
                            const std::uint32_t v = next() & valueMask;
                            if (palette) screen.Index(fx, fy) = static_cast<std::uint8_t>(v);
                            else screen.Rgb(fx, fy) = v;
                            before[fy * SW + fx] = v;
                        }
                    StretchDIBits(screen.dc, X, 1, W, H, 0, 0, W, H, dib.Bits(), dib.Info(), DIB_RGB_COLORS,
                                  rops[op]);
                    for (int fy = 0; fy < SH; ++fy)
                        for (int fx = 0; fx < SW; ++fx) {
                            const int x = fx - X, y = fy - 1;
                            std::uint32_t want = before[fy * SW + fx];
                            if (x >= 0 && x < W && y >= 0 && y < H) {
                                const std::uint32_t source = value[dib.At(x, H - 1 - y)];
                                want = op == 0 ? (want & source) : (want | source);
                            }
                            ASSERT_EQ(pixel(fx, fy), want) << fx << "," << fy;
                        }
                }
            }
        }
        if (halftone) DeleteObject(halftone);
    }
}

// The same bitmap, colour table and all, blitted again after its colours
// were changed in place, or after another palette was realised or written
// into the framebuffer by its backend: each blit maps the colours as they
// are then, on either display, also when more bitmaps take turns than the
// framebuffer keeps maps for. The reserved byte of a colour never reaches
// the screen.
TEST(StretchDIBits, SpriteColoursAreTakenAsTheyAreAtEachBlit) {
    Dib dib(4, 1);
    for (int i = 0; i < 4; ++i) dib.At(i, 0) = static_cast<std::uint8_t>(i);
    {
        Screen screen(4, 1, false);
        const std::uint32_t first[4] = {0x000000, 0x102030, 0x405060, 0x708090};
        const std::uint32_t second[4] = {0x000000, 0x0A0B0C, 0x405061, 0xF0E0D0};
        for (const std::uint32_t* colours : {first, second, first}) {
            for (int i = 0; i < 4; ++i) {
                dib.SetColour(i, colours[i]);
                dib.Colour(i).rgbReserved = colours == second ? 0xA5 : 0;
                screen.Rgb(i, 0) = 0;
            }
            StretchDIBits(screen.dc, 0, 0, 4, 1, 0, 0, 4, 1, dib.Bits(), dib.Info(), DIB_RGB_COLORS, SRCPAINT);
            for (int i = 0; i < 4; ++i) EXPECT_EQ(screen.Rgb(i, 0), colours[i]) << i;
        }
    }
    Screen screen(4, 1, true);
    HPALETTE halftone = CreateHalftonePalette(screen.dc);
    PALETTEENTRY entries[256];
    ASSERT_EQ(GetPaletteEntries(halftone, 0, 256, entries), 256u);
    // The halftone colours in reverse order.
    alignas(LOGPALETTE) unsigned char block[sizeof(LOGPALETTE) + 255 * sizeof(PALETTEENTRY)];
    auto* reversed = reinterpret_cast<LOGPALETTE*>(block);
    reversed->palVersion = 0x300;
    reversed->palNumEntries = 256;
    for (int i = 0; i < 256; ++i) reversed->palPalEntry[i] = entries[255 - i];
    HPALETTE backwards = CreatePalette(reversed);
    ASSERT_NE(backwards, nullptr);
    const int shown[4] = {0, 0x35, 0x80, 0xCA};  // halftone indices of the bitmap's colours
    for (int i = 0; i < 4; ++i) {
        const PALETTEENTRY& e = entries[shown[i]];
        dib.SetColour(i, (std::uint32_t(e.peRed) << 16) | (e.peGreen << 8) | e.peBlue);
    }
    auto paint = [&](Dib& bitmap) {
        for (int i = 0; i < 4; ++i) screen.Index(i, 0) = 0;
        StretchDIBits(screen.dc, 0, 0, 4, 1, 0, 0, 4, 1, bitmap.Bits(), bitmap.Info(), DIB_RGB_COLORS, SRCPAINT);
    };
    for (HPALETTE palette : {halftone, backwards, halftone}) {
        SelectPalette(screen.dc, palette, FALSE);
        RealizePalette(screen.dc);
        paint(dib);
        for (int i = 0; i < 4; ++i) EXPECT_EQ(screen.Index(i, 0), palette == halftone ? shown[i] : 255 - shown[i]) << i;
    }
    // The backend turns the palette around behind the DC's back, as a
    // display does that takes its colours from elsewhere.
    std::copy(reversed->palPalEntry, reversed->palPalEntry + 256, screen.pixels.palette);
    screen.pixels.PaletteChanged();
    paint(dib);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(screen.Index(i, 0), 255 - shown[i]) << i;

    // Three bitmaps of three tables in turn, twice over, the palette
    // changing between the rounds.
    Dib others[2] = {Dib(4, 1), Dib(4, 1)};
    for (int k = 0; k < 2; ++k)
        for (int i = 0; i < 4; ++i) {
            const PALETTEENTRY& e = entries[shown[i] + 1 + k];
            others[k].SetColour(i, (std::uint32_t(e.peRed) << 16) | (e.peGreen << 8) | e.peBlue);
            others[k].At(i, 0) = static_cast<std::uint8_t>(i);
        }
    for (HPALETTE palette : {halftone, backwards}) {
        SCOPED_TRACE(palette == halftone ? "three tables, halftone" : "three tables, backwards");
        SelectPalette(screen.dc, palette, FALSE);
        RealizePalette(screen.dc);
        for (int round = 0; round < 2; ++round) {
            for (int k = 0; k < 3; ++k) {
                paint(k == 0 ? dib : others[k - 1]);
                for (int i = 0; i < 4; ++i) {
                    const int index = shown[i] + k;
                    EXPECT_EQ(screen.Index(i, 0), palette == halftone ? index : 255 - index) << k << " " << i;
                }
            }
        }
    }
    SelectPalette(screen.dc, static_cast<HPALETTE>(GetStockObject(DEFAULT_PALETTE)), FALSE);
    DeleteObject(backwards);
    DeleteObject(halftone);
}

// A sprite's mask blit and what may come between it and the image blit:
// whatever comes next, the screen ends as if each call had been done when
// it was made, which is when the platform does it: the image blit over the
// same area or another, a sprite's image (painting only where its mask
// blackens, and black in places there), the mask's bits changed by its
// owner before the image blit, another mask blit, a fill, a pixel read;
// and a mask with a grey index in it.
TEST(StretchDIBits, EachBlitIsDoneWhenItIsMade) {
    enum Next { SameArea, SpriteImage, Shifted, MaskRewritten, SecondMask, Fill, Read, GreyMask };
    const struct {
        const char* name;
        Next next;
    } cases[] = {{"image blit over the same area", SameArea},
                 {"a sprite's image over the same area", SpriteImage},
                 {"image blit a pixel to the right", Shifted},
                 {"mask bits rewritten before the image blit", MaskRewritten},
                 {"a second mask blit elsewhere first", SecondMask},
                 {"a fill across the area first", Fill},
                 {"a pixel read first", Read},
                 {"a grey index in the mask", GreyMask}};
    const int SW = 90, SH = 9, W = 70, H = 6, X = -2, Y = 2;
    std::uint32_t colour[256];
    std::uint32_t state = 777;
    auto next = [&state] {
        state = state * 1103515245u + 12345u;
        return state >> 8;
    };
    for (int i = 0; i < 256; ++i) colour[i] = next() & 0xFFFFFF;
    colour[0] = 0;
    colour[255] = 0xFFFFFF;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Screen screen(SW, SH, false);
        std::vector<std::uint32_t> want(SW * SH);
        for (int i = 0; i < SW * SH; ++i) screen.pixels.rgb[i] = want[i] = next() & 0xFFFFFF;
        Dib mask(W, H), image(W, H);
        for (int i = 0; i < 256; ++i) {
            mask.SetColour(i, colour[i]);
            image.SetColour(i, colour[i]);
        }
        // A disc-like mask; the image paints where the mask blackens,
        // and in places where the mask keeps the screen too.
        for (int r = 0; r < H; ++r)
            for (int x = 0; x < W; ++x) {
                const bool inside = x > r * 3 && x < W - r * 5;
                mask.At(x, r) = inside ? 0 : 255;
                image.At(x, r) = static_cast<std::uint8_t>(inside || x % 9 == 4 ? next() & 0xFF : 0);
                if (c.next == SpriteImage) image.At(x, r) = inside && x % 7 != 3 ? image.At(x, r) | 1 : 0;
            }
        if (c.next == GreyMask) mask.At(W / 2, 3) = 0x80;
        // The reference: each call done as it is made.
        auto apply = [&](Dib& dib, int left, int top, bool orImage) {
            for (int y = 0; y < H; ++y)
                for (int x = 0; x < W; ++x) {
                    const int fx = left + x, fy = top + y;
                    if (fx < 0 || fx >= SW || fy < 0 || fy >= SH) continue;
                    const std::uint32_t source = colour[dib.At(x, H - 1 - y)];
                    std::uint32_t& pixel = want[fy * SW + fx];
                    pixel = orImage ? pixel | source : pixel & source;
                }
        };
        auto blit = [&](Dib& dib, int left, int top, DWORD rop) {
            StretchDIBits(screen.dc, left, top, W, H, 0, 0, W, H, dib.Bits(), dib.Info(), DIB_RGB_COLORS, rop);
            apply(dib, left, top, rop == SRCPAINT);
        };
        blit(mask, X, Y, SRCAND);
        int imageLeft = X;
        switch (c.next) {
        case Shifted: imageLeft = X + 1; break;
        case MaskRewritten:
            for (int r = 0; r < H; ++r)
                for (int x = 0; x < W; ++x) mask.At(x, r) = static_cast<std::uint8_t>(255 - mask.At(x, r));
            break;
        case SecondMask: blit(mask, X + 15, 0, SRCAND); break;
        case Fill: {
            const RECT band = {10, 0, 20, SH};
            FillRect(screen.dc, &band, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
            for (int fy = 0; fy < SH; ++fy)
                for (int fx = 10; fx < 20; ++fx) want[fy * SW + fx] = 0xFFFFFF;
            break;
        }
        case Read: {
            // Column 10 of row Y + 4 lies inside the mask's black.
            const std::uint32_t rgb = want[(Y + 4) * SW + 10];
            EXPECT_EQ(rgb, 0u);
            EXPECT_EQ(GetPixel(screen.dc, 10, Y + 4), RGB(rgb >> 16, (rgb >> 8) & 0xFF, rgb & 0xFF));
            break;
        }
        default: break;
        }
        blit(image, imageLeft, Y, SRCPAINT);
        for (int fy = 0; fy < SH; ++fy)
            for (int fx = 0; fx < SW; ++fx) ASSERT_EQ(screen.Rgb(fx, fy), want[fy * SW + fx]) << fx << "," << fy;
    }
}

// Parts of the source rectangle beyond the bitmap leave the screen as it
// was; the rest lands where it belongs.
TEST(StretchDIBits, SourceBeyondTheBitmapDrawsNothingThere) {
    struct Case {
        int xSrc, srcWidth, destWidth;
        int want[6];  // source column shown at window column 0..5; -1: unchanged
    };
    const Case cases[] = {
        {-2, 4, 4, {-1, -1, 0, 1, -1, -1}},
        {1, 4, 4, {1, 2, -1, -1, -1, -1}},
        {-1, 5, 5, {-1, 0, 1, 2, -1, -1}},
        {-1, 3, 6, {-1, -1, 0, 0, 1, 1}},  // stretched twice as wide
    };
    Dib dib(3, 1);
    for (int i = 0; i < 3; ++i) {
        dib.SetColour(i, 0x010000u * (i + 1));
        dib.At(i, 0) = static_cast<std::uint8_t>(i);
    }
    for (const Case& c : cases) {
        Screen screen(6, 1, false);
        for (auto& p : screen.pixels.rgb) p = 0xABCDEF;
        StretchDIBits(screen.dc, 0, 0, c.destWidth, 1, c.xSrc, 0, c.srcWidth, 1, dib.Bits(), dib.Info(),
                      DIB_RGB_COLORS, SRCCOPY);
        for (int x = 0; x < 6; ++x) {
            const std::uint32_t want = c.want[x] < 0 ? 0xABCDEFu : 0x010000u * (c.want[x] + 1);
            EXPECT_EQ(screen.Rgb(x, 0), want) << "xSrc " << c.xSrc << " column " << x;
        }
    }
}

// Other depths: 1 and 4 bits through the colour table, 16 (5-5-5), 24 and
// 32 bits as blue, green, red. Each bitmap is 3 pixels wide, one row.
TEST(StretchDIBits, ReadsEveryDepthOfUncompressedBitmaps) {
    struct Case {
        WORD depth;
        std::vector<std::uint8_t> row;  // one stored row, padded to 4 bytes
        std::uint32_t want[3];
    };
    const std::uint32_t table[4] = {0x102030, 0x405060, 0x708090, 0xA0B0C0};
    const Case cases[] = {
        {1, {0xA0, 0, 0, 0}, {table[1], table[0], table[1]}},   // bits 1 0 1
        {4, {0x21, 0x30, 0, 0}, {table[2], table[1], table[3]}},  // nibbles 2 1 3
        {16, {0x00, 0x7C, 0xE0, 0x03, 0x1F, 0x00, 0, 0}, {0xFF0000, 0x00FF00, 0x0000FF}},
        {24, {0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0, 0, 0}, {0x030201, 0x060504, 0x090807}},
        {32, {0x01, 0x02, 0x03, 0xFF, 0x04, 0x05, 0x06, 0xFF, 0x07, 0x08, 0x09, 0xFF}, {0x030201, 0x060504, 0x090807}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.depth);
        std::vector<std::uint8_t> block(40 + 16);
        BITMAPINFOHEADER header = {};
        header.biSize = 40;
        header.biWidth = 3;
        header.biHeight = 1;
        header.biPlanes = 1;
        header.biBitCount = c.depth;
        header.biClrUsed = c.depth <= 8 ? 4 : 0;
        std::memcpy(block.data(), &header, 40);
        for (int i = 0; i < 4; ++i) {
            RGBQUAD q = {BYTE(table[i] & 0xFF), BYTE((table[i] >> 8) & 0xFF), BYTE(table[i] >> 16), 0};
            std::memcpy(block.data() + 40 + 4 * i, &q, 4);
        }
        Screen screen(3, 1, false);
        EXPECT_EQ(StretchDIBits(screen.dc, 0, 0, 3, 1, 0, 0, 3, 1, c.row.data(),
                                reinterpret_cast<BITMAPINFO*>(block.data()), DIB_RGB_COLORS, SRCCOPY),
                  1);
        for (int x = 0; x < 3; ++x) EXPECT_EQ(screen.Rgb(x, 0), c.want[x]) << x;
    }
}

TEST(StretchDIBits, StretchesByNearestPixelAndMirrorsNegativeExtents) {
    Screen screen(4, 4, false);
    Dib dib(2, 2);
    const std::uint32_t colour[4] = {0x110000, 0x220000, 0x330000, 0x440000};
    for (int i = 0; i < 4; ++i) dib.SetColour(i, colour[i]);
    // Top line (stored row 1): 0 1; bottom line (stored row 0): 2 3.
    dib.At(0, 1) = 0, dib.At(1, 1) = 1, dib.At(0, 0) = 2, dib.At(1, 0) = 3;
    StretchDIBits(screen.dc, 0, 0, 4, 4, 0, 0, 2, 2, dib.Bits(), dib.Info(), DIB_RGB_COLORS, SRCCOPY);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) EXPECT_EQ(screen.Rgb(x, y), colour[(y / 2) * 2 + x / 2]) << x << "," << y;
    // A negative destination width mirrors left and right.
    StretchDIBits(screen.dc, 2, 0, -2, 2, 0, 0, 2, 2, dib.Bits(), dib.Info(), DIB_RGB_COLORS, SRCCOPY);
    EXPECT_EQ(screen.Rgb(0, 0), colour[1]);
    EXPECT_EQ(screen.Rgb(1, 0), colour[0]);
    EXPECT_EQ(screen.Rgb(0, 1), colour[3]);
}

TEST(StretchDIBits, RefusesWhatItCannotDraw) {
    Screen screen(2, 2, false);
    Dib dib(2, 2);
    const void* bits = dib.Bits();
    EXPECT_EQ(StretchDIBits(nullptr, 0, 0, 2, 2, 0, 0, 2, 2, bits, dib.Info(), DIB_RGB_COLORS, SRCCOPY), 0);
    EXPECT_EQ(StretchDIBits(screen.dc, 0, 0, 2, 2, 0, 0, 2, 2, nullptr, dib.Info(), DIB_RGB_COLORS, SRCCOPY), 0);
    EXPECT_EQ(StretchDIBits(screen.dc, 0, 0, 0, 2, 0, 0, 2, 2, bits, dib.Info(), DIB_RGB_COLORS, SRCCOPY), 0);
    dib.Info()->bmiHeader.biCompression = 1;  // run-length encoded: not supported
    EXPECT_EQ(StretchDIBits(screen.dc, 0, 0, 2, 2, 0, 0, 2, 2, bits, dib.Info(), DIB_RGB_COLORS, SRCCOPY), 0);
    for (std::uint32_t p : screen.pixels.rgb) EXPECT_EQ(p, 0u);
}

// Unstretched 8-bit blits mirrored top to bottom by a negative height,
// of either row order, with source rows beyond the bitmap and a clip: line
// y of the destination shows source row srcHeight - 1 - y of the source
// rectangle (counted from its top), as without mirroring it shows row y.
TEST(StretchDIBits, UnstretchedBlitsMirrorTopToBottom) {
    struct Case {
        const char* name;
        bool topDown;
        bool negativeDest;  // else the source height is negative
        int ySrc, srcHeight;
        RECT clip;
    };
    const Case cases[] = {
        {"bottom-up, destination height", false, true, 0, 6, {0, 0, 12, 10}},
        {"top-down, destination height", true, true, 0, 6, {0, 0, 12, 10}},
        {"bottom-up, source height, rows below the bitmap", false, false, -2, 6, {0, 0, 12, 10}},
        {"top-down, source height, rows past the bitmap", true, false, 3, 6, {0, 0, 12, 10}},
        {"top-down, destination height, clipped", true, true, 1, 5, {2, 3, 9, 6}},
    };
    const int W = 9, H = 6, X = 1, Y = 2;
    for (const Case& c : cases) {
        for (DWORD rop : {SRCCOPY, SRCPAINT}) {
            SCOPED_TRACE(std::string(c.name) + (rop == SRCCOPY ? " SRCCOPY" : " SRCPAINT"));
            Screen screen(12, 10, false, POINT{0, 0}, c.clip);
            for (auto& p : screen.pixels.rgb) p = 0x102030;
            Dib dib(W, c.topDown ? -H : H);
            for (int i = 0; i < 256; ++i) dib.SetColour(i, 0x010101u * std::uint32_t(i) ^ 0x400000u);
            for (int r = 0; r < H; ++r)
                for (int x = 0; x < W; ++x) dib.At(x, r) = static_cast<std::uint8_t>(r * 16 + x + 1);
            if (c.negativeDest) {
                StretchDIBits(screen.dc, X, Y + c.srcHeight, W, -c.srcHeight, 0, c.ySrc, W, c.srcHeight, dib.Bits(),
                              dib.Info(), DIB_RGB_COLORS, rop);
            } else {
                StretchDIBits(screen.dc, X, Y, W, c.srcHeight, 0, c.ySrc + c.srcHeight, W, -c.srcHeight, dib.Bits(),
                              dib.Info(), DIB_RGB_COLORS, rop);
            }
            for (int fy = 0; fy < 10; ++fy)
                for (int fx = 0; fx < 12; ++fx) {
                    const int x = fx - X, y = fy - Y;
                    const int sy = c.srcHeight - 1 - y;
                    const int stored = c.topDown ? c.ySrc + sy : c.ySrc + (c.srcHeight - 1 - sy);
                    const bool inClip =
                        fx >= c.clip.left && fx < c.clip.right && fy >= c.clip.top && fy < c.clip.bottom;
                    std::uint32_t want = 0x102030;
                    if (inClip && x >= 0 && x < W && y >= 0 && y < c.srcHeight && stored >= 0 && stored < H) {
                        const std::uint32_t source = 0x010101u * std::uint32_t(stored * 16 + x + 1) ^ 0x400000u;
                        want = rop == SRCCOPY ? source : want | source;
                    }
                    ASSERT_EQ(screen.Rgb(fx, fy), want) << fx << "," << fy;
                }
        }
    }
}

// Every form of the true-colour rows (RgbRowFormList: the plain loops and
// whatever faster ones this build has) against a per-pixel model, over
// rows of every length from 0 to 70 at several offsets of source and
// pixels, and over tables with and without the values that let a form
// pass pixels over or skip its look-ups: a mask's (black at 0, white at
// 255), an image's (black at 0, white somewhere), and tables with neither.
// Rows are random, or runs of random lengths of one index (neutral,
// black, white or another) with odd cells among them, or black and white
// alone, as masks are. Pixels on either side of the row stay as they were.
TEST(RgbRowForms, EveryFormCombinesEachPixelWithItsOwnValue) {
    bool hasPlain = false;
    for (int f = 0; f < w32::RgbRowFormCount; ++f) hasPlain |= std::string(w32::RgbRowFormList[f].name) == "plain";
    ASSERT_TRUE(hasPlain);
    EXPECT_EQ(w32::RgbRowFor(0x88), w32::RgbRowFormList[0].andRow);

    struct Op {
        const char* name;
        w32::RgbRowFunction w32::RgbRowForm::*row;
        std::uint32_t (*f)(std::uint32_t pixel, std::uint32_t value);
    };
    const Op ops[] = {
        {"copy", &w32::RgbRowForm::copyRow, [](std::uint32_t, std::uint32_t v) { return v; }},
        {"and", &w32::RgbRowForm::andRow, [](std::uint32_t p, std::uint32_t v) { return p & v; }},
        {"or", &w32::RgbRowForm::orRow, [](std::uint32_t p, std::uint32_t v) { return p | v; }},
    };
    enum Table { MaskTable, ImageTable, NeitherTable, WhiteOnlyTable, BlackOnlyTable };
    enum Pattern { Random, Runs, BlackAndWhite, Sprite };
    std::uint32_t state = 0x2545F491u;
    auto next = [&state] {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return state;
    };
    constexpr int kGuard = 8, kLongest = 70;
    for (Table kind : {MaskTable, ImageTable, NeitherTable, WhiteOnlyTable, BlackOnlyTable}) {
        std::uint32_t table[256];
        for (std::uint32_t& v : table) v = next() & 0xFFFFFF;
        switch (kind) {
        case MaskTable: table[0] = 0, table[255] = 0xFFFFFF; break;
        case ImageTable: table[0] = 0, table[7] = 0xFFFFFF, table[255] = 0xFEFFFF; break;
        case NeitherTable: table[0] = 0x000001, table[255] = 0xFFFFFE; break;
        case WhiteOnlyTable: table[0] = 0x010000, table[255] = 0xFFFFFF; break;
        case BlackOnlyTable: table[0] = 0, table[255] = 0x7FFFFF; break;
        }
        for (Pattern pattern : {Random, Runs, BlackAndWhite, Sprite}) {
            for (int count = 0; count <= kLongest; ++count) {
                const int offsets[3][2] = {{0, 0}, {1 + count % 15, count % 4}, {count % 3, 1}};
                for (const auto& offset : offsets) {
                    // The row's indices.
                    std::vector<std::uint8_t> source(std::size_t(offset[0] + count + 16));
                    std::uint8_t* row = source.data() + offset[0];
                    const std::uint8_t runIndices[5] = {0, 255, 7, std::uint8_t(next()), std::uint8_t(next())};
                    const int edge = count > 0 ? int(next() % std::uint32_t(count)) : 0;
                    for (int x = 0; x < count;) {
                        int run = 1 + int(next() % 40);
                        const std::uint8_t index = runIndices[next() % 5];
                        for (; run > 0 && x < count; --run, ++x) {
                            switch (pattern) {
                            case Random: row[x] = std::uint8_t(next()); break;
                            case Runs: row[x] = next() % 23 == 0 ? std::uint8_t(next()) : index; break;
                            case BlackAndWhite: row[x] = index == 0 || index == 7 ? 0 : 255; break;
                            case Sprite: {
                                // Neutral outside [edge, edge + width), shades inside.
                                const bool inside = x >= edge && x < edge + 3 + count / 2;
                                row[x] = inside ? std::uint8_t(1 + next() % 254) : (kind == MaskTable ? 255 : 0);
                                break;
                            }
                            }
                        }
                    }
                    std::vector<std::uint32_t> before(std::size_t(kGuard + offset[1] + count + kGuard));
                    for (std::uint32_t& p : before) p = next() & 0xFFFFFF;
                    for (const Op& op : ops) {
                        std::vector<std::uint32_t> want = before;
                        for (int x = 0; x < count; ++x) {
                            std::uint32_t& p = want[std::size_t(kGuard + offset[1] + x)];
                            p = op.f(p, table[row[x]]);
                        }
                        for (int f = 0; f < w32::RgbRowFormCount; ++f) {
                            const w32::RgbRowForm& form = w32::RgbRowFormList[f];
                            std::vector<std::uint32_t> pixels = before;
                            (form.*op.row)(pixels.data() + kGuard + offset[1], row, count, table);
                            if (pixels != want) {
                                for (std::size_t i = 0; i < pixels.size(); ++i)
                                    ASSERT_EQ(pixels[i], want[i])
                                        << form.name << " " << op.name << ", table " << kind << ", pattern "
                                        << pattern << ", " << count << " pixels at offsets " << offset[0] << ", "
                                        << offset[1] << ": pixel " << int(i) - kGuard - offset[1];
                            }
                        }
                    }
                }
            }
        }
    }
}

TEST(FillRect, FillsTheRectangleWithinTheClipOnly) {
    struct Case {
        const char* name;
        POINT origin;
        RECT clip;   // framebuffer coordinates
        RECT rect;   // window coordinates
        RECT filled; // framebuffer coordinates; empty: nothing
    };
    const Case cases[] = {
        {"inside", {0, 0}, {0, 0, 10, 8}, {2, 1, 5, 4}, {2, 1, 5, 4}},
        {"beyond every edge", {0, 0}, {0, 0, 10, 8}, {-5, -5, 50, 50}, {0, 0, 10, 8}},
        {"offset window, clipped", {3, 2}, {3, 2, 8, 6}, {-1, -1, 3, 10}, {3, 2, 6, 6}},
        {"outside the clip", {3, 2}, {3, 2, 8, 6}, {6, 0, 9, 3}, {0, 0, 0, 0}},
        {"inverted rectangle", {0, 0}, {0, 0, 10, 8}, {5, 5, 2, 2}, {2, 2, 5, 5}},
    };
    HBRUSH brush = CreateSolidBrush(RGB(0x12, 0x34, 0x56));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Screen screen(10, 8, false, c.origin, c.clip);
        for (auto& p : screen.pixels.rgb) p = 0xABCDEF;
        EXPECT_NE(FillRect(screen.dc, &c.rect, brush), 0);
        for (int y = 0; y < 8; ++y) {
            for (int x = 0; x < 10; ++x) {
                const bool in = x >= c.filled.left && x < c.filled.right && y >= c.filled.top && y < c.filled.bottom;
                ASSERT_EQ(screen.Rgb(x, y), in ? 0x123456u : 0xABCDEFu) << x << "," << y;
            }
        }
    }
    DeleteObject(brush);
}

TEST(FillRect, StockBrushesAndPaletteScreens) {
    Screen screen(3, 1, false);
    const RECT all = {0, 0, 3, 1};
    const struct {
        int stock;
        std::uint32_t rgb;
    } brushes[] = {{WHITE_BRUSH, 0xFFFFFF}, {LTGRAY_BRUSH, 0xC0C0C0}, {GRAY_BRUSH, 0x808080},
                   {DKGRAY_BRUSH, 0x404040}, {BLACK_BRUSH, 0x000000}};
    for (const auto& b : brushes) {
        FillRect(screen.dc, &all, static_cast<HBRUSH>(GetStockObject(b.stock)));
        EXPECT_EQ(screen.Rgb(1, 0), b.rgb) << b.stock;
        EXPECT_EQ(GetPixel(screen.dc, 2, 0), RGB(b.rgb >> 16, (b.rgb >> 8) & 0xFF, b.rgb & 0xFF));
    }
    // The null brush paints nothing.
    screen.Rgb(0, 0) = 0x010203;
    FillRect(screen.dc, &all, static_cast<HBRUSH>(GetStockObject(NULL_BRUSH)));
    EXPECT_EQ(screen.Rgb(0, 0), 0x010203u);
    EXPECT_EQ(FillRect(screen.dc, &all, nullptr), 0);
    EXPECT_EQ(GetPixel(screen.dc, 3, 0), CLR_INVALID);

    // On a palette screen the brush takes the nearest realised entry.
    Screen indexed(3, 1, true);
    HPALETTE halftone = CreateHalftonePalette(indexed.dc);
    SelectPalette(indexed.dc, halftone, FALSE);
    RealizePalette(indexed.dc);
    FillRect(indexed.dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    EXPECT_EQ(indexed.Index(0, 0), 255);
    FillRect(indexed.dc, &all, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    EXPECT_EQ(indexed.Index(2, 0), 0);
    EXPECT_EQ(GetPixel(indexed.dc, 2, 0), RGB(0, 0, 0));
    DeleteObject(halftone);
}

}  // namespace
