// The renderer's global record and the scene set-up that fills it once per
// run, from the creation of the window the saver draws through.
#include <cstdint>

#include "render/random.h"
#include "render/renderer.h"
#include "settings/settings.h"

namespace {

// The largest radius whose sprite (2r + 2 rows) fits the 301-cell tables,
// kept a multiple of 4 so that sprite rows need no padding.
constexpr std::int32_t kLargestRadius = 148;

void SetColourEntry(DibSurface* surface, int index, BYTE red, BYTE green, BYTE blue) {
    BYTE* entry = surface + 40 + index * 4;
    entry[0] = blue;
    entry[1] = green;
    entry[2] = red;
    entry[3] = 0;
}

}  // namespace

void SetUpScene(HWND window) { SetUpSceneWithSeed(window, ClockSeed()); }

void SetUpSceneWithSeed(HWND window, std::uint32_t seed) {
    RendererState& r = Renderer;

    // The size goes toward zero to a multiple of 4; a size the tables
    // cannot hold is brought into 0 to 148.
    std::int32_t radius = Settings.SphereSize - Settings.SphereSize % 4;
    if (radius < 0) radius = 0;
    if (radius > kLargestRadius) radius = kLargestRadius;
    r.SphereRadius = radius;
    r.StepLength = (radius / 3) * 2;
    r.SurfaceWidth = 2 * radius;
    r.SurfaceHeight = r.SurfaceWidth + 2;

    RECT bounds = {0, 0, 0, 0};
    GetWindowRect(window, &bounds);
    r.ScreenWidth = bounds.right - bounds.left;
    r.ScreenHeight = bounds.bottom - bounds.top;

    HDC dc = GetDC(window);
    r.HalftonePalette = CreateHalftonePalette(dc);
    r.PaletteDevice = GetDeviceCaps(dc, SIZEPALETTE) == 256 ? 1 : 0;
    ReleaseDC(window, dc);

    r.ShadeImage = CreateSurface(8, r.SurfaceWidth, r.SurfaceHeight);
    r.MaskImage = CreateSurface(8, r.SurfaceWidth, r.SurfaceHeight);
    ImportPalette(r.MaskImage, r.HalftonePalette, 0);
    r.DitherImage = CreateSurface(8, r.SurfaceWidth, r.SurfaceHeight);
    ImportPalette(r.DitherImage, r.HalftonePalette, 0);
    SetColourEntry(r.MaskImage, 0, 0, 0, 0);
    SetColourEntry(r.MaskImage, 255, 255, 255, 255);

    r.PiValue = 3.141592653589L;
    BuildSphereTables();

    SeedRandom(seed);
    const std::int32_t offScreen = -2 * radius;
    for (int slot = 0; slot <= 3; ++slot) {
        if (slot == 1) {
            r.PositionX[slot][0] = static_cast<std::int32_t>(RandomBelow(static_cast<std::uint32_t>(r.ScreenWidth)));
            r.PositionY[slot][0] = static_cast<std::int32_t>(RandomBelow(static_cast<std::uint32_t>(r.ScreenHeight)));
        } else {
            r.PositionX[slot][0] = offScreen;
            r.PositionY[slot][0] = offScreen;
        }
    }
    r.Heading[0] = RandomReal() * 3.1415926535L * 2;
    r.CurrentSlot[0] = 1;

    r.CycleCounter = 0;
    for (int c = 0; c < 3; ++c) r.FromColour[c] = static_cast<std::int32_t>(RandomBelow(255));
    for (int c = 0; c < 3; ++c) r.ToColour[c] = static_cast<std::int32_t>(RandomBelow(255));
    BuildColourRamp(r.FromColour[0], r.FromColour[1], r.FromColour[2]);

    r.FreshScreen = 1;
}
