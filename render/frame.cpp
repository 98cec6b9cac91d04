// One step of the animation: move the sphere along its random walk, compose
// it cut against its two previous positions, stamp it onto the window with
// a mask blit and a paint blit, and advance the colour cycle.
#include <cstdint>

#include "render/random.h"
#include "render/renderer.h"
#include "render/trig.h"

namespace {

constexpr long double kTurn = 0.3L;

void Present(HWND window, std::int32_t x, std::int32_t y) {
    RendererState& s = Renderer;
    const int w = s.SurfaceWidth;
    const int h = s.SurfaceHeight - 1;  // stored row 0, the sprite's last row, is never shown
    HDC dc = GetDC(window);
    if (s.PaletteDevice) {
        SelectPalette(dc, s.HalftonePalette, FALSE);
        RealizePalette(dc);
    }
    SetStretchBltMode(dc, COLORONCOLOR);
    StretchDIBits(dc, x, y, w, h, 0, 1, w, h, SurfaceBits(s.MaskImage),
                  reinterpret_cast<const BITMAPINFO*>(s.MaskImage), DIB_RGB_COLORS, SRCAND);
    DibSurface* image = s.PaletteDevice ? s.DitherImage : s.ShadeImage;
    StretchDIBits(dc, x, y, w, h, 0, 1, w, h, SurfaceBits(image), reinterpret_cast<const BITMAPINFO*>(image),
                  DIB_RGB_COLORS, SRCPAINT);
    ReleaseDC(window, dc);
}

}  // namespace

void StepFrame(HWND window) {
    RendererState& s = Renderer;

    s.PreviousSlot[0] = s.CurrentSlot[0];
    s.CurrentSlot[0] = s.CurrentSlot[0] % 3 + 1;
    const std::int32_t current = s.CurrentSlot[0];
    const std::int32_t previous = s.PreviousSlot[0];

    if (RandomReal() > 0.5L) s.Heading[0] = s.Heading[0] - kTurn;
    else s.Heading[0] = s.Heading[0] + kTurn;

    std::int32_t x = s.PositionX[previous][0];
    std::int32_t y = s.PositionY[previous][0];
    if (s.CycleCounter > 0) {
        const StepOffsets step = RoundedStep(HeadingCosSin(s.Heading[0]), s.StepLength);
        x += step.dx;
        y += step.dy;
    }

    const std::int32_t edge = -2 * s.SphereRadius;
    if (x > s.ScreenWidth) x = edge;
    if (y > s.ScreenHeight) y = edge;
    if (x < edge) x = s.ScreenWidth;
    if (y < edge) y = s.ScreenHeight;

    s.PositionX[current][0] = x;
    s.PositionY[current][0] = y;

    const std::int32_t w = s.SurfaceWidth;
    const std::int32_t h = s.SurfaceHeight;
    std::int32_t occluders[2][2];
    std::int32_t count = 0;
    if (s.FreshScreen) {
        s.FreshScreen = 0;
    } else {
        for (std::int32_t k = 1; k <= 3; ++k) {
            if (k == current) continue;
            const std::int64_t dx = static_cast<std::int64_t>(s.PositionX[k][0]) - x;
            const std::int64_t dy = static_cast<std::int64_t>(s.PositionY[k][0]) - y;
            if (-(w - 1) < dx && dx < w - 1 && -(h - 1) < dy && dy < h - 1) {
                occluders[count][0] = static_cast<std::int32_t>(dx);
                occluders[count][1] = static_cast<std::int32_t>(dy);
                ++count;
            }
        }
    }
    ComposeSprite(occluders, count);
    if (s.PaletteDevice) DitherToHalftone(x, y);
    Present(window, x, y);
    AdvanceColourCycle();
}
