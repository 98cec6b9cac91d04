// Scene set-up: sizes from the settings and the window, surfaces and their
// colour tables, and the random start.
#include <gtest/gtest.h>

#include <cstdint>

#include "headless_fixture.h"
#include "render/random.h"

namespace {

using SceneSetUp = HeadlessSceneTest;

// Checks what StartScene leaves in the global Renderer and RandomState: the sizes, what comes from
// the window and its palette, and the random draws. Each case starts a scene anew with its own
// window rectangle, palette flag and sphere size, then reads the globals, so its checks must come
// before the next StartScene. The size test also steps two frames, after its checks, so that these
// see the state as set up.
TEST_F(SceneSetUp, SizesFollowTheSphereSizeWithinWhatTheTablesHold) {
    struct Case {
        std::int32_t size, radius, step;
    };
    // The radius is the largest multiple of 4 not above the size, held to 0..148, and the step is
    // (radius / 3) * 2 in whole numbers: 31 gives 28, then 9 * 2 = 18. Size 151 rounds down to 148
    // by itself, while 152 needs the cap.
    const Case cases[] = {{30, 28, 18},  {31, 28, 18},  {32, 32, 20},   {10, 8, 4},      {100, 100, 66},
                          {151, 148, 98}, {152, 148, 98}, {100000, 148, 98}, {4, 4, 2}, {3, 0, 0},
                          {-3, 0, 0},    {-4, 0, 0},    {-2147483647 - 1, 0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "SphereSize " << c.size);
        StartScene(640, 480, RECT{0, 0, 640, 480}, false, c.size);
        EXPECT_EQ(Settings.SphereSize, c.size);
        EXPECT_EQ(Renderer.SphereRadius, c.radius);
        EXPECT_EQ(Renderer.StepLength, c.step);
        EXPECT_EQ(Renderer.SurfaceWidth, 2 * c.radius);
        EXPECT_EQ(Renderer.SurfaceHeight, 2 * c.radius + 2);
        // Radius 0 still gives real surfaces, 0 wide and 2 high.
        for (DibSurface* s : {Renderer.ShadeImage, Renderer.MaskImage, Renderer.DitherImage}) {
            ASSERT_NE(s, nullptr);
            EXPECT_EQ(DibWidth(s), 2 * c.radius);
            EXPECT_EQ(DibHeight(s), 2 * c.radius + 2);
            EXPECT_EQ(DibDepth(s), 8u);
        }
        // With radius 0 no cell lies inside the sphere, so there is no centre height to check.
        if (c.radius >= 4) EXPECT_EQ(Renderer.HeightTable[c.radius][c.radius], 100 * c.radius);
        // Slot 1 is left out because it holds the random start.
        for (int slot : {0, 2, 3}) {
            EXPECT_EQ(Renderer.PositionX[slot][0], -2 * c.radius);
            EXPECT_EQ(Renderer.PositionY[slot][0], -2 * c.radius);
        }
        // A frame at such a size stays within the tables and the surfaces.
        StepFrame(window_);
        StepFrame(window_);
    }
}

TEST_F(SceneSetUp, ScreenSizeAndPaletteTestComeFromTheWindowAndItsDc) {
    for (bool palette : {false, true}) {
        // The rectangle's offset tells a width from a right edge: 333 is expected, where the edge
        // itself is 373.
        StartScene(800, 600, RECT{40, 30, 40 + 333, 30 + 222}, palette, 30);
        EXPECT_EQ(Renderer.ScreenWidth, 333);
        EXPECT_EQ(Renderer.ScreenHeight, 222);
        EXPECT_EQ(Renderer.PaletteDevice, palette ? 1 : 0);
        EXPECT_EQ(Renderer.PiValue, 3.141592653589L);
        ASSERT_NE(Renderer.HalftonePalette, nullptr);
        PALETTEENTRY halftone[256] = {};
        ASSERT_EQ(GetPaletteEntries(Renderer.HalftonePalette, 0, 256, halftone), 256u);
        for (int i = 0; i < 256; ++i) {
            // The colour table follows the 40-byte bitmap header, four bytes an entry in the order
            // blue, green, red, zero.
            const BYTE* dither = Renderer.DitherImage + 40 + 4 * i;
            const BYTE* mask = Renderer.MaskImage + 40 + 4 * i;
            EXPECT_EQ(dither[0], halftone[i].peBlue);
            EXPECT_EQ(dither[1], halftone[i].peGreen);
            EXPECT_EQ(dither[2], halftone[i].peRed);
            EXPECT_EQ(dither[3], 0);
            // The sprite's mask holds only 0 on the sphere and 255 around it, so these two entries
            // must be pure black and white whatever the halftone palette has there.
            const BYTE want[3] = {i == 0 ? BYTE(0) : i == 255 ? BYTE(255) : halftone[i].peBlue,
                                  i == 0 ? BYTE(0) : i == 255 ? BYTE(255) : halftone[i].peGreen,
                                  i == 0 ? BYTE(0) : i == 255 ? BYTE(255) : halftone[i].peRed};
            EXPECT_EQ(mask[0], want[0]) << i;
            EXPECT_EQ(mask[1], want[1]) << i;
            EXPECT_EQ(mask[2], want[2]) << i;
            EXPECT_EQ(mask[3], 0) << i;
        }
    }
}

TEST_F(SceneSetUp, RandomStartIsDrawnInOrderFromTheClockSeed) {
    for (bool palette : {false, true}) {
        StartScene(640, 480, RECT{0, 0, 500, 300}, palette, 30);
        // The clock's time of day in milliseconds is the seed.
        std::uint32_t state = kSeedMs;
        auto next = [&state] { return state = state * 134775813u + 1u; };
        // The high half of the product scales a draw to 0..n-1: a state of 2^31 with n = 500 gives
        // 250. The colours below, drawn with n = 255, therefore stop at 254.
        auto below = [&next](std::uint32_t n) { return std::uint32_t((std::uint64_t(next()) * n) >> 32); };
        EXPECT_EQ(Renderer.PositionX[1][0], std::int32_t(below(500)));
        EXPECT_EQ(Renderer.PositionY[1][0], std::int32_t(below(300)));
        // The comparison is exact, so this literal, shorter than PiValue's, must stay as it is.
        EXPECT_EQ(Renderer.Heading[0], (static_cast<long double>(next()) / 4294967296.0L) * 3.1415926535L * 2);
        std::int32_t from[3], to[3];
        for (auto& c : from) c = std::int32_t(below(255));
        for (auto& c : to) c = std::int32_t(below(255));
        for (int c = 0; c < 3; ++c) {
            EXPECT_EQ(Renderer.FromColour[c], from[c]);
            EXPECT_EQ(Renderer.ToColour[c], to[c]);
        }
        // Equal states show that the set-up made these nine draws and no more: two for the
        // position, one for the heading, six for the colours.
        EXPECT_EQ(RandomState, state);
        EXPECT_EQ(Renderer.CurrentSlot[0], 1);
        EXPECT_EQ(Renderer.PreviousSlot[0], 0);
        EXPECT_EQ(Renderer.CycleCounter, 0);
        EXPECT_EQ(Renderer.FreshScreen, 1);
        // The first ramp is FromColour's, in the place this display uses.
        const BYTE* top = palette ? Renderer.ColourRamp[255] : nullptr;
        if (palette) {
            EXPECT_EQ(top[0], from[0]);
            EXPECT_EQ(top[1], from[1]);
            EXPECT_EQ(top[2], from[2]);
        } else {
            // The bitmap's entry is blue first, so the components appear in reverse of the ramp's
            // order.
            const BYTE* entry = Renderer.ShadeImage + 40 + 255 * 4;
            EXPECT_EQ(entry[2], from[0]);
            EXPECT_EQ(entry[1], from[1]);
            EXPECT_EQ(entry[0], from[2]);
            for (int k = 0; k < 256; ++k)
                for (int c = 0; c < 4; ++c) ASSERT_EQ(Renderer.ColourRamp[k][c], 0);
        }
    }
}

}  // namespace
