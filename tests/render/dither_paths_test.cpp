// Every form of the dither's pass that the build has, against the dither as
// plainly stated, on surfaces of any size. Each form runs on this machine;
// the emulated runs of the suite run them on older processors too.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "render/dither.h"
#include "sprite_fixture.h"

namespace {

int FloorMod8(long long v) { return int(((v % 8) + 8) % 8); }

BYTE ReferencePixel(const BYTE* rgb, long long columnPhase, long long rowPhase) {
    const int t = ThresholdMatrix[FloorMod8(columnPhase)][FloorMod8(rowPhase)];
    int level[3];
    for (int c = 0; c < 3; ++c) level[c] = rgb[c] / 51 + (rgb[c] % 51 > t ? 1 : 0);
    return CubeToHalftone[level[0] + 6 * level[1] + 36 * level[2]];
}

// Run once for each form of DitherFormList.
class DitherPaths : public SpriteTest, public ::testing::WithParamInterface<int> {
protected:
    // The sprite dithered at (x, y) by this form, with the phases
    // DitherToHalftone gives it.
    void Dither(int x, int y) { DitherFormList[GetParam()].Rows(SpriteDitherJob(x, y)); }

    std::uint32_t seed = 12345;
    BYTE Next() { return seed = seed * 1103515245u + 12345u, BYTE(seed >> 16); }

    // Shade and dither surfaces of any width, rows padded to whole words.
    void UseSurfaces(int width, int height) {
        ResetRenderer();
        Renderer.SurfaceWidth = width;
        Renderer.SurfaceHeight = height;
        Renderer.ShadeImage = CreateSurface(8, width, height);
        Renderer.DitherImage = CreateSurface(8, width, height);
        ASSERT_NE(Renderer.ShadeImage, nullptr);
        ASSERT_NE(Renderer.DitherImage, nullptr);
    }
    static int Stride(int width) { return (width + 3) / 4 * 4; }

    // Random shades; with a disc, shade 0 outside an ellipse the size of
    // the surface, as the sprite's background is. Shades may be kept to the
    // lower or the upper half of the tables.
    enum Half { Both, Lower, Upper };
    void FillShades(bool disc, int zeroPercent, Half half = Both) {
        const int w = Renderer.SurfaceWidth, h = Renderer.SurfaceHeight;
        BYTE* bits = SurfaceBits(Renderer.ShadeImage);
        for (int row = 0; row < h; ++row)
            for (int col = 0; col < w; ++col) {
                const double dx = (col + 0.5) / w * 2 - 1, dy = (row + 0.5) / h * 2 - 1;
                BYTE shade = Next();
                if (half == Lower) shade &= 0x7F;
                if (half == Upper) shade |= 0x80;
                if (Next() % 100 < zeroPercent) shade = 0;
                if (disc && dx * dx + dy * dy > 1) shade = 0;
                bits[row * Stride(w) + col] = shade;
            }
    }
    // Shade 0 black, on other cube levels (one index at every threshold
    // too), or anywhere.
    enum Background { Black, OnCubeLevels, Anywhere };
    void RandomRamp(Background background) {
        for (int k = 0; k < 256; ++k)
            for (int c = 0; c < 3; ++c) Renderer.ColourRamp[k][c] = Next();
        if (background == Black) std::memset(Renderer.ColourRamp[0], 0, 3);
        if (background == OnCubeLevels)
            for (int c = 0; c < 3; ++c) Renderer.ColourRamp[0][c] = BYTE(51 * (Next() % 6));
    }
    // Every pixel of the last dither at (x, y) against the reference.
    void ExpectReference(int x, int y) {
        const int w = Renderer.SurfaceWidth, h = Renderer.SurfaceHeight;
        const BYTE* shades = SurfaceBits(Renderer.ShadeImage);
        const BYTE* out = SurfaceBits(Renderer.DitherImage);
        for (int row = 0; row < h; ++row)
            for (int col = 0; col < w; ++col) {
                const BYTE shade = shades[row * Stride(w) + col];
                ASSERT_EQ(out[row * Stride(w) + col],
                          ReferencePixel(Renderer.ColourRamp[shade], (long long)x + col, (long long)y + h + row))
                    << w << " x " << h << " at " << x << ", " << y << ": column " << col << ", stored row " << row
                    << ", shade " << int(shade);
            }
    }
};

// Widths on either side of the vector group sizes; backgrounds black and on other
// cube levels (written as runs) and anywhere; shades in a disc, sparse, and
// all in one half of the tables; positions on both sides of the window
// origin.
TEST_P(DitherPaths, EveryPassMatchesThePlainDither) {
    const int sizes[][2] = {{1, 1},   {3, 5},   {7, 9},   {15, 4},  {16, 18}, {17, 3},  {23, 11}, {31, 33},
                            {33, 31}, {56, 58}, {61, 7},  {90, 91}, {103, 106}, {105, 105}, {211, 53}, {200, 202}};
    const int positions[][2] = {{0, 0}, {-3, -1}, {5, -77}, {-2147483647, 2147483600}, {1001, 13}};
    for (const auto& size : sizes) {
        UseSurfaces(size[0], size[1]);
        for (int variant = 0; variant < 12; ++variant) {
            RandomRamp(static_cast<Background>(variant % 3));
            switch (variant / 3) {
            case 0: FillShades(true, 0); break;
            case 1: FillShades(false, 30); break;
            case 2: FillShades(false, 0, Lower); break;
            default: FillShades(false, 0, Upper); break;
            }
            for (const auto& p : positions) {
                Dither(p[0], p[1]);
                ExpectReference(p[0], p[1]);
                if (HasFatalFailure()) return;
            }
        }
    }
}

// The pass follows the ramp when it changes between frames
// of one size, down to one component of one shade, and not only when it
// grows a new colour.
TEST_P(DitherPaths, ChangedRampIsDitheredWithTheNewColours) {
    for (const auto& size : {std::vector<int>{56, 58}, std::vector<int>{200, 202}}) {
        UseSurfaces(size[0], size[1]);
        RandomRamp(Black);
        FillShades(false, 0);
        Dither(3, 4);
        ExpectReference(3, 4);
        for (int k : {0, 1, 128, 255}) {
            Renderer.ColourRamp[k][1] = BYTE(Renderer.ColourRamp[k][1] + 17);
            Dither(3, 4);
            ExpectReference(3, 4);
            if (HasFatalFailure()) return;
        }
    }
}

// Every component value, remainder order and tie between remainders: one
// shade per ramp entry over all thresholds, on both passes.
TEST_P(DitherPaths, EveryComponentValueAndRemainderOrder) {
    for (const auto& size : {std::vector<int>{64, 8}, std::vector<int>{256, 64}}) {
        UseSurfaces(size[0], size[1]);
        BYTE* bits = SurfaceBits(Renderer.ShadeImage);
        for (int row = 0; row < size[1]; ++row)
            for (int col = 0; col < size[0]; ++col) bits[row * size[0] + col] = BYTE(col * 7 + row * 29);
        for (int pass = 0; pass < 4; ++pass) {
            for (int k = 0; k < 256; ++k) {
                const int values[4][3] = {{k, 255 - k, (k * 5) % 256},
                                          {k, k, 255 - k},
                                          {255 - k, k, k % 51 + 51},
                                          {k % 51, (k + 17) % 51 + 102, 255}};
                for (int c = 0; c < 3; ++c) Renderer.ColourRamp[k][c] = BYTE(values[pass][c]);
            }
            for (int x = 0; x < 8; ++x) {
                Dither(x, -x);
                ExpectReference(x, -x);
                if (HasFatalFailure()) return;
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Forms, DitherPaths, ::testing::Range(0, DitherFormCount),
                         [](const ::testing::TestParamInfo<int>& info) { return DitherFormList[info.param].Name; });

}  // namespace
