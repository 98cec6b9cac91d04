// The ordered dither into the halftone palette and its constant tables.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <set>
#include <vector>

#include "render/dither.h"
#include "sprite_fixture.h"

namespace {

// The 8 x 8 Bayer index matrix, built by its recursion from [[0]].
std::vector<std::vector<int>> Bayer(int n) {
    if (n == 1) return {{0}};
    const auto b = Bayer(n / 2);
    const int m = n / 2;
    std::vector<std::vector<int>> out(n, std::vector<int>(n));
    for (int r = 0; r < m; ++r)
        for (int c = 0; c < m; ++c) {
            out[r][c] = 4 * b[r][c];
            out[r][c + m] = 4 * b[r][c] + 2;
            out[r + m][c] = 4 * b[r][c] + 3;
            out[r + m][c + m] = 4 * b[r][c] + 1;
        }
    return out;
}

int FloorMod8(long long v) { return int(((v % 8) + 8) % 8); }

TEST(DitherTables, AgreeWithTheirDefinitions) {
    const auto bayer = Bayer(8);
    EXPECT_EQ(bayer[0], (std::vector<int>{0, 32, 8, 40, 2, 34, 10, 42}));
    EXPECT_EQ(bayer[1], (std::vector<int>{48, 16, 56, 24, 50, 18, 58, 26}));
    for (int i = 0; i < 8; ++i)
        for (int j = 0; j < 8; ++j) EXPECT_EQ(ThresholdMatrix[i][j], 51 * bayer[j][i] / 64) << i << ", " << j;
    for (int v = 0; v < 256; ++v) {
        EXPECT_EQ(LevelTable[v], v / 51) << v;
        EXPECT_EQ(ExcessTable[v], v % 51) << v;
    }
    for (int level = 0; level < 6; ++level) {
        EXPECT_EQ(GreenStride[level], 6 * level);
        EXPECT_EQ(BlueStride[level], 36 * level);
    }
}

TEST(DitherTables, CubeCornersGoToTheFixedColoursAndOnlyPrimariesShare) {
    auto cube = [](int r, int g, int b) { return CubeToHalftone[r + 6 * g + 36 * b]; };
    EXPECT_EQ(cube(0, 0, 0), 0);
    EXPECT_EQ(cube(5, 5, 5), 255);
    EXPECT_EQ(cube(5, 0, 0), 249);
    EXPECT_EQ(cube(0, 5, 0), 250);
    EXPECT_EQ(cube(5, 5, 0), 251);
    EXPECT_EQ(cube(0, 0, 5), 252);
    EXPECT_EQ(cube(5, 0, 5), 253);
    EXPECT_EQ(cube(0, 5, 5), 254);
    std::multiset<int> seen(CubeToHalftone, CubeToHalftone + 216);
    for (int index : seen) {
        const std::size_t n = seen.count(index);
        if (index == 250 || index == 252) {
            EXPECT_EQ(n, 3u) << index;
        } else {
            EXPECT_EQ(n, 1u) << index;
        }
    }
}

// Where the halftone palette is the platform's (here the layer's), every
// cube cell with an index of its own shows its own colour.
TEST(DitherTables, CubeIndicesNameTheirColoursInTheHalftonePalette) {
    HPALETTE halftone = CreateHalftonePalette(nullptr);
    ASSERT_NE(halftone, nullptr);
    PALETTEENTRY entries[256] = {};
    ASSERT_EQ(GetPaletteEntries(halftone, 0, 256, entries), 256u);
    for (int cell = 0; cell < 216; ++cell) {
        const int index = CubeToHalftone[cell];
        if (index == 250 || index == 252) continue;
        const PALETTEENTRY& e = entries[index];
        EXPECT_EQ(e.peRed, 51 * (cell % 6)) << "cell " << cell;
        EXPECT_EQ(e.peGreen, 51 * (cell / 6 % 6)) << "cell " << cell;
        EXPECT_EQ(e.peBlue, 51 * (cell / 36)) << "cell " << cell;
    }
    EXPECT_EQ(entries[250].peGreen, 255);
    EXPECT_EQ(entries[252].peBlue, 255);
    DeleteObject(halftone);
}

class Dither : public SpriteTest {
protected:
    void SetUp() override { PrepareSprite(8, false); }  // a 16 x 18 sprite
    void FillShades(BYTE shade) {
        std::memset(SurfaceBits(Renderer.ShadeImage), shade, std::size_t(Renderer.SurfaceWidth) * Renderer.SurfaceHeight);
    }
    static void SetRamp(int k, int r, int g, int b) {
        Renderer.ColourRamp[k][0] = BYTE(r);
        Renderer.ColourRamp[k][1] = BYTE(g);
        Renderer.ColourRamp[k][2] = BYTE(b);
    }
    BYTE Out(int c, int storedRow) { return *PixelAddress(Renderer.DitherImage, c, storedRow); }
};

TEST_F(Dither, FlatColoursGiveOneIndexEverywhere) {
    struct Case {
        int r, g, b, index;
    };
    const Case cases[] = {{0, 0, 0, 0},         {255, 255, 255, 255}, {255, 0, 0, 249},
                          {51, 102, 153, 139},  {204, 0, 255, 128},   {0, 255, 0, 250}};
    for (const Case& c : cases) {
        SetRamp(9, c.r, c.g, c.b);
        FillShades(9);
        for (int x : {-17, -1, 0, 5}) {
            DitherToHalftone(x, x * 3 - 40);
            for (int row = 0; row < 18; ++row)
                for (int col = 0; col < 16; ++col)
                    ASSERT_EQ(Out(col, row), c.index) << c.r << "," << c.g << "," << c.b << " at " << col << ", " << row;
        }
    }
}

TEST_F(Dither, RemainderRisesAtCeilOfItsShareOfTheBlock) {
    PrepareSprite(4, false);  // an 8 x 10 sprite: one full block per frame
    for (int e = 0; e <= 50; ++e) {
        SetRamp(1, e, 51 + e, 204 + e);
        FillShades(1);
        DitherToHalftone(0, -10);  // row phase = stored row
        int raised = 0;
        for (int row = 0; row < 8; ++row)
            for (int col = 0; col < 8; ++col) {
                const BYTE index = Out(col, row);
                const bool redUp = index != CubeToHalftone[0 + 6 * 1 + 36 * 4];
                if (redUp) EXPECT_EQ(index, CubeToHalftone[1 + 6 * 2 + 36 * 5]) << "all components rise together";
                raised += redUp;
                if (e == 50 && !redUp) {
                    EXPECT_EQ(col, 0);
                    EXPECT_EQ(row, 7);
                }
            }
        EXPECT_EQ(raised, (64 * e + 50) / 51) << "remainder " << e;
    }
}

// The dither as plainly stated, with floor remainders and divisions by 51.
BYTE ReferencePixel(const BYTE* rgb, long long columnPhase, long long rowPhase) {
    const int t = ThresholdMatrix[FloorMod8(columnPhase)][FloorMod8(rowPhase)];
    int level[3];
    for (int c = 0; c < 3; ++c) level[c] = rgb[c] / 51 + (rgb[c] % 51 > t ? 1 : 0);
    return CubeToHalftone[level[0] + 6 * level[1] + 36 * level[2]];
}

TEST_F(Dither, EveryPixelFollowsItsWindowPhase) {
    std::uint32_t seed = 99;
    auto next = [&seed] { return seed = seed * 1103515245u + 12345u, BYTE(seed >> 16); };
    for (int k = 0; k < 256; ++k) SetRamp(k, next(), next(), next());
    const int w = Renderer.SurfaceWidth, h = Renderer.SurfaceHeight;
    BYTE* shades = SurfaceBits(Renderer.ShadeImage);
    for (int i = 0; i < w * h; ++i) shades[i] = next();
    const int positions[][2] = {{0, 0}, {-1, -16}, {-8, 5}, {-16, -16}, {13, 1000}, {1919, -3}, {-2147483647, 2147483600}};
    for (const auto& p : positions) {
        DitherToHalftone(p[0], p[1]);
        for (int row = 0; row < h; ++row)
            for (int col = 0; col < w; ++col) {
                const BYTE shade = shades[row * w + col];
                ASSERT_EQ(Out(col, row), ReferencePixel(Renderer.ColourRamp[shade], (long long)p[0] + col,
                                                        (long long)p[1] + h + row))
                    << "at " << p[0] << ", " << p[1] << ": column " << col << ", stored row " << row;
            }
    }
    // Same colour, same phase, same index: X = -1 and X = 7 share column phase 7.
    DitherToHalftone(-1, 3);
    const std::vector<BYTE> left(SurfaceBits(Renderer.DitherImage), SurfaceBits(Renderer.DitherImage) + w * h);
    DitherToHalftone(7, 3);
    EXPECT_EQ(left, std::vector<BYTE>(SurfaceBits(Renderer.DitherImage), SurfaceBits(Renderer.DitherImage) + w * h));
}

}  // namespace
