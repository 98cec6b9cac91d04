// The two blits of one frame, a mask under SRCAND and the image under
// SRCPAINT, of the sprite of the smallest and the largest sphere the
// settings dialog offers (radius 30: a 60 x 62 sprite; radius 100: 200 x
// 202; one row fewer shown), moving across the screen: on a true-colour
// screen, the image's colour table a new ramp every frame as the colour
// cycle makes it, and on a palette screen with the halftone palette
// realised, where both tables are that palette's and stay.
#include <benchmark/benchmark.h>

#include <cstring>

#include "tests/gdi/gdi_fixture.h"

namespace {

void FrameBlits(benchmark::State& state) {
    const bool indexed = state.range(0) != 0;
    const int radius = static_cast<int>(state.range(1));
    Screen screen(1024, 768, indexed);
    HPALETTE halftone = CreateHalftonePalette(screen.dc);
    PALETTEENTRY entries[256];
    GetPaletteEntries(halftone, 0, 256, entries);
    const int W = 2 * radius, H = 2 * radius + 2;
    Dib mask(W, H), paint(W, H);
    for (int i = 0; i < 256; ++i) {
        const std::uint32_t rgb = (entries[i].peRed << 16) | (entries[i].peGreen << 8) | entries[i].peBlue;
        mask.SetColour(i, rgb);
        paint.SetColour(i, rgb);
    }
    mask.SetColour(0, 0x000000);
    mask.SetColour(255, 0xFFFFFF);
    for (int y = 0; y < H; ++y) {
        for (int x = 0; x < W; ++x) {
            const bool disc = (x - radius) * (x - radius) + (y - radius) * (y - radius) < radius * radius;
            mask.At(x, y) = disc ? 0 : 255;
            paint.At(x, y) = disc ? static_cast<std::uint8_t>(x + y) : 0;
        }
    }
    // Shades k of a base colour that moves a little every frame, made
    // before the clock runs.
    static RGBQUAD ramps[32][256];
    for (int f = 0; f < 32; ++f) {
        const std::uint32_t base = 0x406080u + 0x010203u * std::uint32_t(f);
        for (std::uint32_t k = 0; k < 256; ++k)
            ramps[f][k] = RGBQUAD{BYTE((base & 0xFF) * k / 255), BYTE(((base >> 8) & 0xFF) * k / 255),
                                  BYTE((base >> 16) * k / 255), 0};
    }
    int x = 0, frame = 0;
    for (auto _ : state) {
        if (indexed) {
            SelectPalette(screen.dc, halftone, FALSE);
            RealizePalette(screen.dc);
        } else {
            std::memcpy(&paint.Colour(0), ramps[frame % 32], sizeof ramps[0]);
        }
        SetStretchBltMode(screen.dc, COLORONCOLOR);
        StretchDIBits(screen.dc, x, 100, W, H - 1, 0, 1, W, H - 1, mask.Bits(), mask.Info(), DIB_RGB_COLORS, SRCAND);
        StretchDIBits(screen.dc, x, 100, W, H - 1, 0, 1, W, H - 1, paint.Bits(), paint.Info(), DIB_RGB_COLORS,
                      SRCPAINT);
        x = (x + 18) % 800;
        ++frame;
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * 2 * W * (H - 1));
    DeleteObject(halftone);
}
BENCHMARK(FrameBlits)->ArgsProduct({{0, 1}, {30, 100}})->ArgNames({"palette", "radius"});

}  // namespace
