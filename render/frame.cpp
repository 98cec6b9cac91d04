// One step of the animation: move the sphere along its random walk, compose
// it cut against its two previous positions, stamp it onto the window with
// a mask blit and a paint blit, and advance the colour cycle.
#include <cmath>
#include <cstdint>
#include <cstring>

#include "render/random.h"
#include "render/renderer.h"
#include "render/trig.h"

namespace {

constexpr long double kTurn = 0.3L;
// The turn by the coin: right (+0.3) on a draw of at most one half, left
// otherwise. Adding -0.3 gives the bits subtracting 0.3 does; taking the
// turn from a table leaves no branch on a coin that no prediction follows.
constexpr long double kTurns[2] = {kTurn, -kTurn};

// The steps of headings met lately. The walk comes back to a heading it
// had, bit for bit, in most frames (a turn undoes the turn before it
// exactly unless a sum rounded), and the cosine and sine are the step's
// costliest instructions, its rounding the next. The slots go by the net
// count of turns, which the same heading nearly always has: that needs no
// trip of the heading's bits through memory, which the x87 unit cannot hand
// on to the integer unit directly, on the way to the step that everything
// after it waits for. A slot gives its step only to the same heading, sign
// of zero and all, and the same step length.
struct RecentStep {
    long double heading;
    std::int32_t length;
    StepOffsets step;
    bool known;
};
constexpr std::uint32_t kRecentStepSlots = 256;
RecentStep RecentSteps[kRecentStepSlots];
std::uint32_t NetTurns = 0;  // right turns less left ones, modulo 2^32

StepOffsets StepOf(long double heading, std::int32_t length) {
    RecentStep& slot = RecentSteps[NetTurns % kRecentStepSlots];
    if (slot.known && slot.length == length && slot.heading == heading &&
        (heading != 0 || std::signbit(slot.heading) == std::signbit(heading)))
        return slot.step;
    slot = {heading, length, RoundedStep(HeadingCosSin(heading), length), true};
    return slot.step;
}

void ClearSprite() {
    SettleDepthBuffer();
    SettleShadeImage();
    RendererState& s = Renderer;
    const std::size_t bytes = static_cast<std::size_t>(s.SurfaceWidth) * static_cast<std::size_t>(s.SurfaceHeight);
    std::memset(SurfaceBits(s.ShadeImage), 0, bytes);
    std::memset(SurfaceBits(s.MaskImage), 255, bytes);
    const std::size_t column = static_cast<std::size_t>(s.SurfaceHeight) * sizeof(std::int32_t);
    for (std::int32_t x = 0; x < s.SurfaceWidth; ++x) std::memset(s.DepthBuffer[x], 0, column);
}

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

    const int left = RandomAboveHalf() ? 1 : 0;
    s.Heading[0] = s.Heading[0] + kTurns[left];
    NetTurns += left ? ~0u : 1u;

    std::int32_t x = s.PositionX[previous][0];
    std::int32_t y = s.PositionY[previous][0];
    if (s.CycleCounter > 0) {
        const StepOffsets step = StepOf(s.Heading[0], s.StepLength);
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
    if (w % 4 == 0) {
        if (s.PaletteDevice) ComposeAndDither(occluders, count, x, y);
        else ComposeSprite(occluders, count);
    } else {
        // Rows padded to whole words: the clear and the stamps one by one.
        ClearSprite();
        for (std::int32_t k = 0; k < count; ++k) StampSphere(occluders[k][0], occluders[k][1], false);
        StampSphere(0, 0, true);
        if (s.PaletteDevice) DitherToHalftone(x, y);
    }
    Present(window, x, y);
    AdvanceColourCycle();
}
