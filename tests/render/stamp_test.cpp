// Depth-tested stamping of the sphere into the sprite.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

#include "render/compose.h"
#include "render/disc_spans.h"
#include "render/dither_wide.h"
#include "sprite_fixture.h"

namespace {

class Stamp : public SpriteTest {
protected:
    void SetUp() override {
        PrepareSprite(28, true);
        ClearSprite();
    }
    static void ClearSprite() {
        const std::size_t bytes = std::size_t(Renderer.SurfaceWidth) * Renderer.SurfaceHeight;
        std::memset(SurfaceBits(Renderer.ShadeImage), 0, bytes);
        std::memset(SurfaceBits(Renderer.MaskImage), 255, bytes);
        std::memset(Renderer.DepthBuffer, 0, sizeof Renderer.DepthBuffer);
    }
    static std::vector<BYTE> Pixels(DibSurface* s) {
        return std::vector<BYTE>(SurfaceBits(s), SurfaceBits(s) + Renderer.SurfaceWidth * Renderer.SurfaceHeight);
    }
    static bool OnDisc(int x, int y) {
        const int r = Renderer.SphereRadius, dx = x - r, dy = y - r;
        return dx * dx + dy * dy < r * r;
    }
    const int w = 56, h = 58;
};

TEST_F(Stamp, DrawingStampOnAClearBufferWritesExactlyTheDisc) {
    StampSphere(0, 0, true);
    for (int x = 0; x < w; ++x) {
        for (int y = 0; y < h; ++y) {
            const bool disc = OnDisc(x, y);
            ASSERT_EQ(SpriteCell(Renderer.MaskImage, x, y), disc ? 0 : 255) << x << ", " << y;
            ASSERT_EQ(SpriteCell(Renderer.ShadeImage, x, y), disc ? Renderer.ShadeTable[x][y] : 0) << x << ", " << y;
            ASSERT_EQ(Renderer.DepthBuffer[x][y], disc ? Renderer.HeightTable[x][y] : 0) << x << ", " << y;
        }
    }
}

TEST_F(Stamp, EqualHeightsKeepWhatWasStampedFirst) {
    StampSphere(0, 0, false);
    StampSphere(0, 0, true);
    for (BYTE b : Pixels(Renderer.ShadeImage)) ASSERT_EQ(b, 0);
    for (BYTE b : Pixels(Renderer.MaskImage)) ASSERT_EQ(b, 255);
}

TEST_F(Stamp, OccluderHidesTheNewSphereWhereItStandsHigher) {
    StampSphere(3, 0, false);
    StampSphere(0, 0, true);
    int drawn = 0, hidden = 0;
    for (int x = 0; x < w; ++x) {
        for (int y = 0; y < h; ++y) {
            const std::int32_t occluder = x >= 3 ? Renderer.HeightTable[x - 3][y] : 0;
            const bool visible = Renderer.HeightTable[x][y] > occluder;
            ASSERT_EQ(SpriteCell(Renderer.MaskImage, x, y), visible ? 0 : 255) << x << ", " << y;
            ASSERT_EQ(SpriteCell(Renderer.ShadeImage, x, y), visible ? Renderer.ShadeTable[x][y] : 0);
            drawn += visible;
            hidden += OnDisc(x, y) && !visible;
        }
    }
    EXPECT_GT(drawn, 0);
    EXPECT_GT(hidden, 0);
}

TEST_F(Stamp, DepthOnlyStampLeavesPixelsAlone) {
    std::vector<BYTE> shade(w * h), mask(w * h);
    for (int i = 0; i < w * h; ++i) {
        shade[i] = BYTE(i * 13);
        mask[i] = BYTE(i * 7 + 1);
    }
    std::memcpy(SurfaceBits(Renderer.ShadeImage), shade.data(), shade.size());
    std::memcpy(SurfaceBits(Renderer.MaskImage), mask.data(), mask.size());
    for (int dx : {-20, 0, 11}) StampSphere(dx, dx / 2, false);
    EXPECT_EQ(Pixels(Renderer.ShadeImage), shade);
    EXPECT_EQ(Pixels(Renderer.MaskImage), mask);
    EXPECT_GT(Renderer.DepthBuffer[28][28], 0);
}

// The stamp as plainly stated, cell by cell in row order, to check the
// clipping and depth test at every kind of offset.
void ReferenceStamp(std::vector<std::int32_t>& depth, std::vector<BYTE>& shade, std::vector<BYTE>& mask, int ox,
                    int oy, bool draw) {
    const int w = Renderer.SurfaceWidth, h = Renderer.SurfaceHeight;
    for (int j = 0; j < h; ++j) {
        for (int i = 0; i < w; ++i) {
            const long long x = static_cast<long long>(ox) + i, y = static_cast<long long>(oy) + j;
            if (x < 0 || x >= w || y < 0 || y >= h) continue;
            const std::int32_t height = Renderer.HeightTable[i][j];
            if (depth[x * h + y] >= height) continue;
            depth[x * h + y] = height;
            if (draw) {
                shade[(h - 1 - y) * w + x] = BYTE(Renderer.ShadeTable[i][j]);
                mask[(h - 1 - y) * w + x] = 0;
            }
        }
    }
}

TEST_F(Stamp, ClipsAndTestsDepthAsTheCellByCellRuleAtEveryOffset) {
    const int offsets[][2] = {{0, 0},   {-5, 0},  {0, -5},  {17, 9},   {-30, 40}, {55, 57}, {-55, -57},
                              {56, 0},  {-56, 0}, {0, 58},  {0, -58},  {1000, 3}, {-2147483647, 0},
                              {3, 2147483647}, {-1, -1}, {40, -12}};
    std::vector<std::int32_t> depth(w * h, 0);
    std::vector<BYTE> shade = Pixels(Renderer.ShadeImage), mask = Pixels(Renderer.MaskImage);
    // A starting depth buffer with some height already in it.
    for (int x = 0; x < w; ++x)
        for (int y = 0; y < h; ++y) depth[x * h + y] = Renderer.DepthBuffer[x][y] = (x * 31 + y * 17) % 2300;
    int step = 0;
    for (const auto& o : offsets) {
        for (bool draw : {false, true}) {
            ReferenceStamp(depth, shade, mask, o[0], o[1], draw);
            StampSphere(o[0], o[1], draw);
            SCOPED_TRACE(::testing::Message() << "step " << step++ << ": offset " << o[0] << ", " << o[1]
                                              << (draw ? " drawing" : " depth only"));
            for (int x = 0; x < w; ++x)
                for (int y = 0; y < h; ++y) ASSERT_EQ(Renderer.DepthBuffer[x][y], depth[x * h + y]) << x << ", " << y;
            ASSERT_EQ(Pixels(Renderer.ShadeImage), shade);
            ASSERT_EQ(Pixels(Renderer.MaskImage), mask);
        }
    }
    // Nothing outside the sprite's part of the depth buffer is touched.
    for (int x = 0; x < kTableSize; ++x)
        for (int y = 0; y < kTableSize; ++y)
            if (x >= w || y >= h) ASSERT_EQ(Renderer.DepthBuffer[x][y], 0) << x << ", " << y;
}

// The frame's one-pass composition against the clear and the stamps one by
// one, from the same start: garbage everywhere, also outside the sprite's
// part of the depth buffer, which neither may touch. Every set of the
// composition's kernels this processor has, on sprites narrower than one
// vector and wider than several, with occluders overlapping by one cell,
// by half and wholly, and far away; by the runs of cells each row takes
// (where every height falls with the distance from the centre, the radii
// up to 50, and where some neighbouring distances share one) and by the
// heights alone.
TEST_F(Stamp, ComposedSpriteIsTheClearAndTheStampsInTurn) {
    struct Case {
        int count;
        std::int32_t offsets[2][2];
    };
    const std::size_t cells = std::size_t(kTableSize) * kTableSize;
    std::vector<std::int32_t> garbage(cells);
    for (std::size_t i = 0; i < cells; ++i) garbage[i] = std::int32_t((i * 2654435761u) % 9000);
    std::vector<std::int32_t> composedDepth(cells);
    for (const int radius : {4, 14, 28, 40, 50, 52, 100, 148}) {
        PrepareSprite(radius, true);
        ASSERT_TRUE(RowTables.byDistance) << "radius " << radius;
        EXPECT_EQ(RowTables.slack == 0, radius <= 50) << "radius " << radius;
        const int W = 2 * radius, H = 2 * radius + 2;
        const Case cases[] = {{0, {}},
                              {1, {{3, 0}}},
                              {2, {{-W / 3, H / 8}, {W / 5, -H / 11}}},
                              {2, {{-2 * W / 3, -H / 3}, {-W / 3, -H / 6}}},
                              {2, {{W - 1, H - 1}, {-(W - 1), -(H - 1)}}},
                              {2, {{-W / 2, 2 * H / 3}, {W / 3, H / 6}}},
                              {2, {{0, 0}, {0, 0}}},
                              {2, {{W - 2, -(H - 2)}, {-1, 1}}},
                              {2, {{-2147483647, 0}, {3, 2147483647}}},
                              {1, {{0, -(H - 1)}}}};
        std::vector<BYTE> noise(std::size_t(W) * H);
        for (std::size_t i = 0; i < noise.size(); ++i) noise[i] = BYTE(i * 29 + 3);
        auto start = [&] {
            std::memcpy(Renderer.DepthBuffer, garbage.data(), cells * sizeof(std::int32_t));
            std::memcpy(SurfaceBits(Renderer.ShadeImage), noise.data(), noise.size());
            std::memcpy(SurfaceBits(Renderer.MaskImage), noise.data(), noise.size());
        };
        for (const ComposeWidth width : {ComposeWidth::Bytes64, ComposeWidth::Bytes32, ComposeWidth::Bytes16}) {
            if (!CompositionAvailable(width)) continue;
            LimitComposition(width);
            for (const bool byRuns : {true, false}) {
                ComposeRunsFromWidth(byRuns ? 0 : kTableSize);
                for (const Case& c : cases) {
                    SCOPED_TRACE(::testing::Message() << "radius " << radius << ", " << (16 << static_cast<int>(width))
                                                      << "-byte kernels" << (byRuns ? " by runs, " : ", ") << c.count
                                                      << " occluders, first at " << c.offsets[0][0] << ", "
                                                      << c.offsets[0][1]);
                    start();
                    ComposeSprite(c.offsets, c.count);
                    SettleDepthBuffer();
                    std::memcpy(composedDepth.data(), Renderer.DepthBuffer, cells * sizeof(std::int32_t));
                    const std::vector<BYTE> composedShade = Pixels(Renderer.ShadeImage),
                                            composedMask = Pixels(Renderer.MaskImage);

                    start();
                    std::memset(SurfaceBits(Renderer.ShadeImage), 0, noise.size());
                    std::memset(SurfaceBits(Renderer.MaskImage), 255, noise.size());
                    for (int x = 0; x < W; ++x) std::memset(Renderer.DepthBuffer[x], 0, H * sizeof(std::int32_t));
                    for (int k = 0; k < c.count; ++k) StampSphere(c.offsets[k][0], c.offsets[k][1], false);
                    StampSphere(0, 0, true);

                    for (int x = 0; x < kTableSize; ++x)
                        for (int y = 0; y < kTableSize; ++y)
                            ASSERT_EQ(composedDepth[std::size_t(x) * kTableSize + y], Renderer.DepthBuffer[x][y])
                                << x << ", " << y;
                    ASSERT_EQ(composedShade, Pixels(Renderer.ShadeImage));
                    ASSERT_EQ(composedMask, Pixels(Renderer.MaskImage));
                }
            }
        }
        LimitComposition(ComposeWidth::Bytes64);
        ComposeRunsFromWidth(kRunsFromWidth);
    }
}

// The runs against the heights, which the test above holds to the stamps,
// at every shift of an occluder that overlaps the sprite: each row's run
// ends on a floor worked out from a rounded quotient, which can fall on
// either side of a whole number.
TEST_F(Stamp, RunsAgreeWithTheHeightsAtEveryShift) {
    // Every shift at two radii; at the largest, whose runs' quotients have
    // the largest numerators, every shift of a coarse grid that takes in
    // the extremes.
    for (const int radius : {28, 52, 148}) {
        PrepareSprite(radius, true);
        const int W = 2 * radius, H = 2 * radius + 2;
        const int stride = radius == 148 ? 23 : 1;
        const auto composed = [&](const std::int32_t (*offsets)[2], std::int32_t runsFrom) {
            ComposeRunsFromWidth(runsFrom);
            ComposeSprite(offsets, 1);
            return std::make_pair(Pixels(Renderer.ShadeImage), Pixels(Renderer.MaskImage));
        };
        // From one extreme to the other, the last step short if need be.
        const auto next = [stride](int at, int last) { return at == last ? last + 1 : std::min(at + stride, last); };
        for (int dx = -(W - 1); dx < W; dx = next(dx, W - 1)) {
            for (int dy = -(H - 1); dy < H; dy = next(dy, H - 1)) {
                const std::int32_t offsets[1][2] = {{dx, dy}};
                ASSERT_EQ(composed(offsets, 0), composed(offsets, kTableSize))
                    << "radius " << radius << ", shift " << dx << ", " << dy;
            }
        }
    }
    ComposeRunsFromWidth(kRunsFromWidth);
}

// A composition's runs are kept by its occluders' shifts: a sprite of
// another size, composed at the same shifts, gets runs of its own.
TEST_F(Stamp, RunsKeptForOneSpriteAreNotTakenForAnother) {
    const std::int32_t offsets[2][2] = {{10, 5}, {-17, 12}};
    const auto composed = [&](std::int32_t runsFrom) {
        ComposeRunsFromWidth(runsFrom);
        ComposeSprite(offsets, 2);
        return std::make_pair(Pixels(Renderer.ShadeImage), Pixels(Renderer.MaskImage));
    };
    for (const int radius : {28, 20, 28}) {
        PrepareSprite(radius, true);
        const auto byRuns = composed(0);
        EXPECT_EQ(byRuns, composed(kTableSize)) << "radius " << radius;
        EXPECT_EQ(composed(0), byRuns) << "radius " << radius << ", runs kept";
    }
    ComposeRunsFromWidth(kRunsFromWidth);
}

// A palette frame's composition and dither together against the two in
// turn, from sprites full of garbage: sprites one vector wide and less
// (where the rows of one step are dithered as they are composed), wider
// ones and narrow ones (which go apart), each composition's kernels and
// either dither pass, several window positions (so row and column phases),
// with and without occluders, on a ramp from black and on one whose shade 0
// is no cube colour (so that a row of background is dithered too).
TEST_F(Stamp, ComposedAndDitheredAtOnceIsTheTwoInTurn) {
    for (const int radius : {16, 20, 28, 32, 36}) {
        PrepareSprite(radius, true);
        const int W = 2 * radius, H = 2 * radius + 2;
        Renderer.PaletteDevice = 1;
        BuildColourRamp(201, 37, 118);
        std::vector<BYTE> noise(std::size_t(W) * H);
        for (std::size_t i = 0; i < noise.size(); ++i) noise[i] = BYTE(i * 29 + 3);
        const auto start = [&] {
            for (DibSurface* surface : {Renderer.ShadeImage, Renderer.MaskImage, Renderer.DitherImage})
                std::memcpy(SurfaceBits(surface), noise.data(), noise.size());
        };
        const auto sprite = [] {
            SettleShadeImage();
            return std::vector<std::vector<BYTE>>{Pixels(Renderer.ShadeImage), Pixels(Renderer.MaskImage),
                                                  Pixels(Renderer.DitherImage)};
        };
        const std::int32_t offsets[2][2] = {{W / 3, -H / 4}, {W / 2, H / 6}};
        const std::int32_t positions[][2] = {{0, 0}, {5, -3}, {-W + 1, 7}, {1021, 766}};
        for (const ComposeWidth width : {ComposeWidth::Bytes64, ComposeWidth::Bytes16}) {
            if (!CompositionAvailable(width)) continue;
            LimitComposition(width);
            for (const bool wide : {true, false}) {
                if (wide && !WideDitherAvailable()) continue;
                SetWideDither(wide);
                for (const int count : {0, 1, 2}) {
                    for (const auto& at : positions) {
                        for (const bool black : {true, false}) {
                            const BYTE first[3] = {0, 0, 0}, other[3] = {30, 61, 90};
                            std::memcpy(Renderer.ColourRamp[0], black ? first : other, 3);
                            SCOPED_TRACE(::testing::Message() << "radius " << radius << ", "
                                                              << (16 << static_cast<int>(width)) << "-byte kernels, "
                                                              << (wide ? "wide" : "16-byte") << " dither, " << count
                                                              << " occluders, at " << at[0] << ", " << at[1]
                                                              << (black ? "" : ", shade 0 not black"));
                            start();
                            ComposeAndDither(offsets, count, at[0], at[1]);
                            const auto together = sprite();
                            start();
                            ComposeSprite(offsets, count);
                            DitherToHalftone(at[0], at[1]);
                            ASSERT_EQ(together, sprite());
                        }
                    }
                }
            }
        }
        SetWideDither(true);
        LimitComposition(ComposeWidth::Bytes64);
    }
}

// Rows of one step store whole 64-byte steps where the surface has room
// past them, and stop at their ends where it has not: on sprites from a
// few rows' worth of 64 bytes down to less than one, composed alone and
// with the dither, nothing lands past the end of a surface.
TEST_F(Stamp, RowsOfOneStepWriteNothingPastTheSurfaces) {
    constexpr std::size_t kGuard = 64;
    for (const int radius : {2, 4, 6, 8, 16, 28, 32}) {
        PrepareSprite(radius, true);
        Renderer.PaletteDevice = 1;
        BuildColourRamp(201, 37, 118);
        const std::size_t cells = std::size_t(Renderer.SurfaceWidth) * Renderer.SurfaceHeight;
        // Each surface moved into a block with guard bytes after its cells.
        DibSurface** surfaces[3] = {&Renderer.ShadeImage, &Renderer.MaskImage, &Renderer.DitherImage};
        std::vector<BYTE> blocks[3];
        DibSurface* originals[3];
        for (int k = 0; k < 3; ++k) {
            originals[k] = *surfaces[k];
            const std::size_t head = std::size_t(SurfaceBits(originals[k]) - originals[k]);
            blocks[k].assign(head + cells + kGuard, 0xA5);
            std::memcpy(blocks[k].data(), originals[k], head + cells);
            *surfaces[k] = blocks[k].data();
        }
        const std::int32_t offsets[2][2] = {{radius / 2, -radius / 3}, {-radius, radius / 2}};
        ComposeRunsFromWidth(0);
        for (const int count : {0, 2}) {
            ComposeSprite(offsets, count);
            ComposeAndDither(offsets, count, 3, 5);
            SettleShadeImage();
        }
        ComposeRunsFromWidth(kRunsFromWidth);
        for (int k = 0; k < 3; ++k) {
            const std::size_t end = blocks[k].size() - kGuard;
            EXPECT_EQ(std::vector<BYTE>(blocks[k].begin() + end, blocks[k].end()), std::vector<BYTE>(kGuard, 0xA5))
                << "radius " << radius << ", surface " << k;
            *surfaces[k] = originals[k];
        }
    }
}

// A palette frame of one step a row leaves its shade surface to be written
// when something reads it: a stamp, the dither pass, or a new copy of the
// tables each meet the frame's shades, not what the surface held; after a
// composition that writes the shades itself, what is then written into the
// surface stays.
TEST_F(Stamp, ShadesLeftByAPaletteFrameAreThereWhenRead) {
    PrepareSprite(28, true);
    Renderer.PaletteDevice = 1;
    BuildColourRamp(201, 37, 118);
    const std::int32_t offsets[2][2] = {{19, -14}, {-23, 9}};
    ComposeSprite(offsets, 2);
    const std::vector<BYTE> composed = Pixels(Renderer.ShadeImage);
    const auto scribble = [] {
        const std::size_t cells = std::size_t(Renderer.SurfaceWidth) * Renderer.SurfaceHeight;
        std::memset(SurfaceBits(Renderer.ShadeImage), 0x5A, cells);
    };
    const std::vector<BYTE> scribbled(composed.size(), 0x5A);
    scribble();
    ComposeAndDither(offsets, 2, 7, 3);
    StampSphere(0, 0, false);
    EXPECT_EQ(Pixels(Renderer.ShadeImage), composed) << "after a depth-only stamp";

    scribble();
    ComposeAndDither(offsets, 2, 7, 3);
    const std::vector<BYTE> dithered = Pixels(Renderer.DitherImage);
    DitherToHalftone(7, 3);
    EXPECT_EQ(Pixels(Renderer.ShadeImage), composed) << "after the dither pass";
    EXPECT_EQ(Pixels(Renderer.DitherImage), dithered);

    scribble();
    ComposeAndDither(offsets, 2, 7, 3);
    CopyRowTables();
    EXPECT_EQ(Pixels(Renderer.ShadeImage), composed) << "after a new copy of the tables";

    ComposeAndDither(offsets, 2, 7, 3);
    ComposeRunsFromWidth(kTableSize);
    ComposeSprite(offsets, 1);
    ComposeRunsFromWidth(kRunsFromWidth);
    EXPECT_NE(Pixels(Renderer.ShadeImage), composed) << "one occluder";
    scribble();
    StampSphere(0, 0, false);
    EXPECT_EQ(Pixels(Renderer.ShadeImage), scribbled) << "written after a composition";
}

// The composition leaves its depth buffer to be written when it is next
// read; a stamp that follows must meet it, not what the buffer held before.
TEST_F(Stamp, StampAfterACompositionMeetsTheComposedDepths) {
    for (const int radius : {28, 100}) {
        PrepareSprite(radius, true);
        const int W = 2 * radius, H = 2 * radius + 2;
        for (int x = 0; x < W; ++x)
            for (int y = 0; y < H; ++y) Renderer.DepthBuffer[x][y] = 0;
        const std::int32_t offsets[2][2] = {{W / 4, H / 5}, {-W / 6, 0}};
        ComposeSprite(offsets, 2);
        const std::vector<BYTE> composedShade = Pixels(Renderer.ShadeImage);
        ASSERT_NE(composedShade, std::vector<BYTE>(composedShade.size(), 0));

        // Every height of the sphere at (0, 0) ties with the composed depth
        // buffer, so a drawing stamp there draws nothing.
        std::memset(SurfaceBits(Renderer.ShadeImage), 0, composedShade.size());
        std::memset(SurfaceBits(Renderer.MaskImage), 255, composedShade.size());
        StampSphere(0, 0, true);
        EXPECT_EQ(Pixels(Renderer.ShadeImage), std::vector<BYTE>(composedShade.size(), 0)) << "radius " << radius;
        EXPECT_EQ(Pixels(Renderer.MaskImage), std::vector<BYTE>(composedShade.size(), 255)) << "radius " << radius;
        // And the occluder that reaches farthest left keeps its height there.
        EXPECT_EQ(Renderer.DepthBuffer[0][radius], Renderer.HeightTable[W / 6][radius]) << "radius " << radius;
    }
}

}  // namespace
