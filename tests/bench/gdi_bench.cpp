// The two blits of one frame at the largest sphere the settings dialog
// offers (a 200 x 202 sprite, 201 rows shown), on a true-colour screen and
// on a palette screen with the halftone palette realised.
#include <benchmark/benchmark.h>

#include "tests/gdi/gdi_fixture.h"

namespace {

void FrameBlits(benchmark::State& state) {
    const bool indexed = state.range(0) != 0;
    Screen screen(1024, 768, indexed);
    HPALETTE halftone = CreateHalftonePalette(screen.dc);
    PALETTEENTRY entries[256];
    GetPaletteEntries(halftone, 0, 256, entries);
    const int W = 200, H = 202;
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
            const bool disc = (x - 100) * (x - 100) + (y - 100) * (y - 100) < 100 * 100;
            mask.At(x, y) = disc ? 0 : 255;
            paint.At(x, y) = disc ? static_cast<std::uint8_t>(x + y) : 0;
        }
    }
    int x = 0;
    for (auto _ : state) {
        if (indexed) {
            SelectPalette(screen.dc, halftone, FALSE);
            RealizePalette(screen.dc);
        }
        SetStretchBltMode(screen.dc, COLORONCOLOR);
        StretchDIBits(screen.dc, x, 100, W, H - 1, 0, 1, W, H - 1, mask.Bits(), mask.Info(), DIB_RGB_COLORS, SRCAND);
        StretchDIBits(screen.dc, x, 100, W, H - 1, 0, 1, W, H - 1, paint.Bits(), paint.Info(), DIB_RGB_COLORS,
                      SRCPAINT);
        x = (x + 18) % 800;
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * 2 * W * (H - 1));
    DeleteObject(halftone);
}
BENCHMARK(FrameBlits)->Arg(0)->Arg(1)->ArgNames({"palette"});

}  // namespace
