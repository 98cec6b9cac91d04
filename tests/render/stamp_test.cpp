// Depth-tested stamping of the sphere into the sprite.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

#include "render/dither.h"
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
// part of the depth buffer, which neither may touch. Sprites narrower than
// one vector and wider than several (and one whose rows are padded), with
// occluders overlapping by one cell, by half and wholly, and far away.
TEST_F(Stamp, ComposedSpriteIsTheClearAndTheStampsInTurn) {
    struct Case {
        int count;
        std::int32_t offsets[2][2];
    };
    const std::size_t cells = std::size_t(kTableSize) * kTableSize;
    std::vector<std::int32_t> garbage(cells);
    for (std::size_t i = 0; i < cells; ++i) garbage[i] = std::int32_t((i * 2654435761u) % 9000);
    std::vector<std::int32_t> composedDepth(cells);
    for (const int radius : {1, 2, 4, 14, 28, 40, 52, 100, 148}) {
        PrepareSprite(radius, true);
        const int W = 2 * radius, H = 2 * radius + 2;
        const std::size_t bytes = std::size_t((W + 3) / 4 * 4) * H;
        const Case cases[] = {{0, {}},
                              {1, {{3, 0}}},
                              {2, {{-W / 3, H / 8}, {W / 5, -H / 11}}},
                              {2, {{-2 * W / 3, -H / 3}, {-W / 3, -H / 6}}},
                              {2, {{W - 1, H - 1}, {-(W - 1), -(H - 1)}}},
                              {2, {{-W / 2, 2 * H / 3}, {W / 3, H / 6}}},
                              {2, {{0, 0}, {0, 0}}},
                              {2, {{W - 2, -(H - 2)}, {-1, 1}}},
                              {2, {{-2147483647, 0}, {3, 2147483647}}},
                              {2, {{0, -2147483647}, {-2147483647, -2147483647}}},
                              {1, {{0, -(H - 1)}}}};
        std::vector<BYTE> noise(bytes);
        for (std::size_t i = 0; i < noise.size(); ++i) noise[i] = BYTE(i * 29 + 3);
        const auto pixels = [&](DibSurface* surface) {
            return std::vector<BYTE>(SurfaceBits(surface), SurfaceBits(surface) + bytes);
        };
        auto start = [&] {
            std::memcpy(Renderer.DepthBuffer, garbage.data(), cells * sizeof(std::int32_t));
            std::memcpy(SurfaceBits(Renderer.ShadeImage), noise.data(), noise.size());
            std::memcpy(SurfaceBits(Renderer.MaskImage), noise.data(), noise.size());
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(::testing::Message() << "radius " << radius << ", " << c.count << " occluders, first at "
                                              << c.offsets[0][0] << ", " << c.offsets[0][1]);
            start();
            ComposeSprite(c.offsets, c.count);
            std::memcpy(composedDepth.data(), Renderer.DepthBuffer, cells * sizeof(std::int32_t));
            const std::vector<BYTE> composedShade = pixels(Renderer.ShadeImage),
                                    composedMask = pixels(Renderer.MaskImage);

            start();
            const std::size_t stride = std::size_t(W + 3) / 4 * 4;
            for (int row = 0; row < H; ++row) {
                std::memset(SurfaceBits(Renderer.ShadeImage) + row * stride, 0, std::size_t(W));
                std::memset(SurfaceBits(Renderer.MaskImage) + row * stride, 255, std::size_t(W));
            }
            for (int x = 0; x < W; ++x) std::memset(Renderer.DepthBuffer[x], 0, H * sizeof(std::int32_t));
            for (int k = 0; k < c.count; ++k) StampSphere(c.offsets[k][0], c.offsets[k][1], false);
            StampSphere(0, 0, true);

            for (int x = 0; x < kTableSize; ++x)
                for (int y = 0; y < kTableSize; ++y)
                    ASSERT_EQ(composedDepth[std::size_t(x) * kTableSize + y], Renderer.DepthBuffer[x][y])
                        << x << ", " << y;
            ASSERT_EQ(composedShade, pixels(Renderer.ShadeImage));
            ASSERT_EQ(composedMask, pixels(Renderer.MaskImage));
        }
    }
}

// The composition and each form of the dither write within their surfaces:
// on sprites from a few 16-byte vectors down to less than one, nothing
// lands past the end of a surface.
TEST_F(Stamp, CompositionAndDitherWriteNothingPastTheSurfaces) {
    constexpr std::size_t kGuard = 64;
    for (const int radius : {1, 2, 4, 6, 8, 16, 28, 32}) {
        PrepareSprite(radius, true);
        Renderer.PaletteDevice = 1;
        BuildColourRamp(201, 37, 118);
        const std::size_t cells = std::size_t((Renderer.SurfaceWidth + 3) / 4 * 4) * Renderer.SurfaceHeight;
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
        for (const int count : {0, 2}) {
            ComposeSprite(offsets, count);
            for (int form = 0; form < DitherFormCount; ++form) DitherFormList[form].Rows(SpriteDitherJob(3, 5));
        }
        for (int k = 0; k < 3; ++k) {
            const std::size_t end = blocks[k].size() - kGuard;
            EXPECT_EQ(std::vector<BYTE>(blocks[k].begin() + end, blocks[k].end()), std::vector<BYTE>(kGuard, 0xA5))
                << "radius " << radius << ", surface " << k;
            *surfaces[k] = originals[k];
        }
    }
}

// The composition writes its depth buffer: a stamp that follows meets it,
// not what the buffer held before.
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
