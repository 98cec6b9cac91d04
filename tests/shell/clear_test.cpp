// The periodic clear: the dissolve's blocks and draws, the final fill, the
// timer's re-arming, and the whole sphere that follows.
#include <set>
#include <utility>

#include "tests/shell/shell_fixture.h"

namespace shelltest {
namespace {

using ClearTest = ShellTest;

const std::uint32_t kWhite = 0xFFFFFF;

void PaintScreen(w32::HeadlessDisplay* display, std::uint32_t colour) {
    w32::Framebuffer& screen = display->Screen();
    std::fill(screen.rgb.begin(), screen.rgb.end(), colour);
}

// The cells (left, top) the dissolve blackens, replayed from the
// generator's state before the clear.
std::set<std::pair<int, int>> PredictedCells(std::uint32_t state, int width, int height) {
    std::set<std::pair<int, int>> cells;
    const long long blocks = static_cast<long long>(width) * 20 + 1;
    for (long long i = 0; i < blocks; ++i) {
        const int x = static_cast<int>(Below(&state, static_cast<std::uint32_t>(width / 8)) * 8);
        const int y = static_cast<int>(Below(&state, static_cast<std::uint32_t>(height / 8)) * 8);
        cells.insert({x, y});
    }
    return cells;
}

TEST_F(ClearTest, FullScreenClearDrawsSixteenThousandAndOneBlocksThenBlacksOutEverythingAndRearmsTheTimer) {
    HWND window = CreateFor(Saver);
    StartDrawingMode(window);
    for (int i = 0; i < 40; ++i) {
        IdleStep();
    }
    int lit = 0;
    for (std::uint32_t p : display_->Screen().rgb) {
        lit += p != 0 ? 1 : 0;
    }
    ASSERT_GT(lit, 1000) << "a trail to clear";
    Renderer.FreshScreen = 0;
    KillTimer(window, 1);

    const std::uint32_t before = RandomState;
    ClearScreen(window);

    // 800 x 20 + 1 blocks of two draws each.
    EXPECT_EQ(RandomState, Advance(before, 2 * 16001));
    for (std::uint32_t p : display_->Screen().rgb) {
        ASSERT_EQ(p, 0u) << "the whole window is black";
    }
    EXPECT_EQ(Renderer.FreshScreen, 1);
    EXPECT_EQ(w32::MillisecondsToNextTimer(window), 20000u);
    EXPECT_TRUE(display_->MessageBoxTexts().empty());
}

TEST_F(ClearTest, TheDissolveFillsWholeCellsOfAGridAnchoredAtTheClientOrigin) {
    // A preview host lying right of and below its own size: the final fill,
    // made with its screen rectangle, misses its client area, and the
    // dissolve's blocks are all that is drawn.
    StartDisplay(1700, 1300);
    const RECT hostRect = {850, 650, 850 + 800, 650 + 600};
    AddPreviewHost(hostRect);
    HWND window = CreateFor(Preview);
    StartDrawingMode(window);
    PaintScreen(display_, kWhite);

    const std::uint32_t before = RandomState;
    ClearScreen(window);
    EXPECT_EQ(RandomState, Advance(before, 2 * 16001));

    const std::set<std::pair<int, int>> cells = PredictedCells(before, 800, 600);
    // Some cells of the 100 x 75 grid get no block at all.
    EXPECT_LT(cells.size(), 7500u);
    EXPECT_GT(cells.size(), 6000u);
    for (int top = 0; top < 600; top += 8) {
        for (int left = 0; left < 800; left += 8) {
            const std::uint32_t expected = cells.count({left, top}) != 0 ? 0u : kWhite;
            for (int y = top; y < top + 8; ++y) {
                for (int x = left; x < left + 8; ++x) {
                    ASSERT_EQ(ScreenPixel(hostRect.left + x, hostRect.top + y), expected)
                        << "cell (" << left << ", " << top << ") pixel (" << x << ", " << y << ")";
                }
            }
        }
    }
    // Nothing outside the target.
    EXPECT_EQ(ScreenPixel(hostRect.left - 1, hostRect.top), kWhite);
    EXPECT_EQ(ScreenPixel(hostRect.left, hostRect.top - 1), kWhite);
    EXPECT_EQ(Renderer.FreshScreen, 1);
}

TEST_F(ClearTest, NarrowShortAndEmptyTargetsStillDrawEveryBlock) {
    const struct {
        int width;
        int height;
        long long blocks;
    } cases[] = {
        {5, 40, 101},  // fewer than 8 pixels wide: every block at x = 0
        {0, 40, 1},    // no width: one block all the same
        {44, 6, 881},  // fewer than 8 pixels high: every block at y = 0
        {100, 60, 2001},
    };
    for (const auto& testCase : cases) {
        StartDisplay(400, 300);
        const RECT hostRect = {300, 200, 300 + testCase.width, 200 + testCase.height};
        AddPreviewHost(hostRect);
        HWND window = CreateFor(Preview);
        StartDrawingMode(window);
        ASSERT_EQ(Renderer.ScreenWidth, testCase.width);
        PaintScreen(display_, kWhite);

        const std::uint32_t before = RandomState;
        ClearScreen(window);
        EXPECT_EQ(RandomState, Advance(before, 2 * testCase.blocks)) << testCase.width << " x " << testCase.height;

        // Whole cells only: the strips right of and below the grid stay.
        const std::set<std::pair<int, int>> cells = PredictedCells(before, testCase.width, testCase.height);
        for (int y = 0; y < testCase.height; ++y) {
            for (int x = 0; x < testCase.width; ++x) {
                const bool inCell = x < testCase.width / 8 * 8 || testCase.width < 8;
                const bool inRow = y < testCase.height / 8 * 8 || testCase.height < 8;
                const bool hit = inCell && inRow && cells.count({x / 8 * 8, y / 8 * 8}) != 0;
                ASSERT_EQ(ScreenPixel(hostRect.left + x, hostRect.top + y), hit ? 0u : kWhite)
                    << testCase.width << " x " << testCase.height << " at (" << x << ", " << y << ")";
            }
        }
    }
}

TEST_F(ClearTest, APreviewAtAScreenOffsetIsFilledOnlyFromThatOffsetOn) {
    StartDisplay(400, 300);
    const RECT hostRect = {40, 30, 140, 90};  // 100 x 60 at (40, 30)
    AddPreviewHost(hostRect);
    HWND window = CreateFor(Preview);
    StartDrawingMode(window);
    PaintScreen(display_, kWhite);
    ClearScreen(window);

    for (int y = 0; y < 60; ++y) {
        for (int x = 0; x < 100; ++x) {
            const bool filled = x >= 40 && y >= 30;
            const bool strip = x >= 96 || y >= 56;  // no whole cell reaches here
            const std::uint32_t pixel = ScreenPixel(hostRect.left + x, hostRect.top + y);
            if (filled) {
                ASSERT_EQ(pixel, 0u) << "(" << x << ", " << y << ")";
            } else if (strip) {
                ASSERT_EQ(pixel, kWhite) << "(" << x << ", " << y << ")";
            }
        }
    }
    EXPECT_EQ(ScreenPixel(hostRect.right, hostRect.bottom), kWhite);
}

TEST_F(ClearTest, AFailedRearmingIsReportedAndTheClearStopsThere) {
    // A window the timer cannot be set on: the procedure's clear with a
    // window that no longer exists.
    HWND window = CreateFor(Saver);
    StartDrawingMode(window);
    DestroyWindow(window);
    DrainQueue();
    TargetWindow = window;
    Renderer.ScreenWidth = 16;
    Renderer.ScreenHeight = 16;
    ClearScreen(window);
    ASSERT_EQ(display_->MessageBoxTexts().size(), 1u);
    EXPECT_EQ(display_->MessageBoxTexts()[0], "Cannot create timer");
}

int MaskCells() {
    const int cells = DibWidth(Renderer.MaskImage) * DibHeight(Renderer.MaskImage);
    const BYTE* bits = SurfaceBits(Renderer.MaskImage);
    int drawn = 0;
    for (int i = 0; i < cells; ++i) {
        drawn += bits[i] == 0 ? 1 : 0;
    }
    return drawn;
}

TEST_F(ClearTest, TheFirstSphereAfterAClearIsDrawnWhole) {
    StartDisplay(1200, 900);
    HWND window = CreateFor(Saver);
    StartDrawingMode(window);
    IdleStep();
    const int whole = MaskCells();  // the first frame draws the sphere whole
    ASSERT_GT(whole, 2000);
    // Into a moving stretch of the walk: each step is cut against the last two.
    for (int i = 0; i < 5; ++i) {
        IdleStep();
    }
    ASSERT_GT(Renderer.CycleCounter, 0);
    EXPECT_LT(MaskCells(), whole);

    ClearScreen(window);
    IdleStep();
    EXPECT_EQ(MaskCells(), whole) << "drawn whole, not cut against the positions before the clear";
    EXPECT_EQ(Renderer.FreshScreen, 0);
    // On the black screen only the new sphere shows, within its sprite.
    const int x0 = Renderer.PositionX[Renderer.CurrentSlot[0]][0];
    const int y0 = Renderer.PositionY[Renderer.CurrentSlot[0]][0];
    int lit = 0;
    for (int y = 0; y < 900; ++y) {
        for (int x = 0; x < 1200; ++x) {
            if (ScreenPixel(x, y) != 0) {
                ++lit;
                ASSERT_TRUE(x >= x0 && x < x0 + Renderer.SurfaceWidth && y >= y0 && y < y0 + Renderer.SurfaceHeight)
                    << "(" << x << ", " << y << ") outside the sprite at (" << x0 << ", " << y0 << ")";
            }
        }
    }
    EXPECT_GT(lit, whole / 2);

    // The next step is cut again against both earlier positions (or, at
    // the start of a colour cycle, does not move and draws nothing).
    IdleStep();
    EXPECT_LT(MaskCells(), whole);
}

}  // namespace
}  // namespace shelltest
