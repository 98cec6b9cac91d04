// The sphere's height and shade tables.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

#include "sprite_fixture.h"

namespace {

using SphereTables = SpriteTest;

// Holds the sphere's height and shade tables to fixed values and to a second model. PrepareSprite
// zeroes the renderer record, sets the sizes for a radius and builds the tables, so each call
// replaces the tables of the one before. The tests then read both tables by column first, x before
// y. They go from every cell of a small sphere, through counts on a larger one, to all admitted
// radii.
TEST_F(SphereTables, RadiusFourCellByCell) {
    PrepareSprite(4, true);
    // Written as seen, a line for each y, hence the swapped indices below. Cell (3, 4) is one
    // column from the centre: sqrt(16 - 1) = 3.873, stored as 387.
    const std::int32_t heights[10][8] = {
        {0, 0, 0, 0, 0, 0, 0, 0},
        {0, 0, 173, 245, 265, 245, 173, 0},
        {0, 173, 283, 332, 346, 332, 283, 173},
        {0, 245, 332, 374, 387, 374, 332, 245},
        {0, 265, 346, 387, 400, 387, 346, 265},
        {0, 245, 332, 374, 387, 374, 332, 245},
        {0, 173, 283, 332, 346, 332, 283, 173},
        {0, 0, 173, 245, 265, 245, 173, 0},
        {0, 0, 0, 0, 0, 0, 0, 0},
        {0, 0, 0, 0, 0, 0, 0, 0},
    };
    const std::int32_t shades[10][8] = {
        {0, 0, 0, 0, 0, 0, 0, 0},
        {0, 0, 206, 204, 177, 145, 106, 0},
        {0, 206, 246, 212, 180, 148, 114, 72},
        {0, 204, 212, 255, 167, 139, 108, 71},
        {0, 177, 180, 167, 146, 122, 94, 59},
        {0, 145, 148, 139, 122, 100, 73, 50},
        {0, 106, 114, 108, 94, 73, 50, 50},
        {0, 0, 72, 71, 59, 50, 50, 0},
        {0, 0, 0, 0, 0, 0, 0, 0},
        {0, 0, 0, 0, 0, 0, 0, 0},
    };
    int inside = 0;
    for (int y = 0; y < 10; ++y) {
        for (int x = 0; x < 8; ++x) {
            EXPECT_EQ(Renderer.HeightTable[x][y], heights[y][x]) << "height at (" << x << ", " << y << ")";
            EXPECT_EQ(Renderer.ShadeTable[x][y], shades[y][x]) << "shade at (" << x << ", " << y << ")";
            inside += Renderer.HeightTable[x][y] != 0;
        }
    }
    EXPECT_EQ(inside, 45);
    EXPECT_EQ(Renderer.HeightTable[8][4], 0);  // cells beyond the sprite are not written
}

TEST_F(SphereTables, RadiusTwentyEightFacts) {
    PrepareSprite(28, true);
    int inside = 0, capped = 0, floorShade = 0;
    for (int x = 0; x < 56; ++x) {
        for (int y = 0; y < 58; ++y) {
            const std::int32_t shade = Renderer.ShadeTable[x][y];
            // Cells outside have shade 0 and would only blur the counts.
            if (Renderer.HeightTable[x][y] == 0) continue;
            ++inside;
            floorShade += shade == 50;
            if (shade == 255) {
                ++capped;
                // With the count of 9 below, this range means that the whole 3 by 3 block is
                // capped.
                EXPECT_TRUE(x >= 19 && x <= 21 && y >= 19 && y <= 21) << x << ", " << y;
            }
        }
    }
    EXPECT_EQ(inside, 2449);
    EXPECT_EQ(capped, 9);
    EXPECT_EQ(floorShade, 390);
    EXPECT_EQ(Renderer.HeightTable[28][28], 2800);
    EXPECT_EQ(Renderer.ShadeTable[28][28], 146);
    EXPECT_EQ(Renderer.HeightTable[28][0], 0);  // on the outline: outside
    EXPECT_EQ(Renderer.ShadeTable[28][0], 0);
}

// An independent form of the same model in 64-bit floating point, with the
// arccosine for the angle and a power for the highlight, which must give
// the same integers for every radius the tables admit.
void ReferenceCell(int radius, int x, int y, std::int32_t* height, std::int32_t* shade) {
    const double r = radius, dx = x - r, dy = y - r;
    // Must come first: it keeps the square root's argument positive, and it catches every cell of
    // radius 0 before the division by r.
    if (dx * dx + dy * dy >= r * r) {
        *height = 0;
        *shade = 0;
        return;
    }
    const double z = std::sqrt(r * r - dx * dx - dy * dy);
    // The length of the light's direction (-6, -6, 8), as 36 + 36 + 64 = 136.
    const double l = std::sqrt(136.0);
    const double f = (dx * -6 / l + dy * -6 / l + z * 8 / l) / r;
    // Falls evenly from 1 facing the light to 0 at a right angle. At the centre f is 8 / l =
    // 0.686, an angle of 46.7 degrees, so g is 0.481 and the shade 50 + 96 = 146, at any radius.
    const double g = f > 0 ? 1 - std::acos(f) * 2 / 3.141592653589 : 0;
    // The z part of the reflected light. It is clamped before the power because 51 is odd: a
    // negative base would give a negative highlight and pull the shade below 50.
    const double s = std::fmax(0.0, 2 * f * z / r - 8 / l);
    *height = static_cast<std::int32_t>(std::nearbyint(z * 100));
    *shade = static_cast<std::int32_t>(std::fmin(255.0, std::nearbyint(g * 200 + std::pow(s, 51) * 80 + 50)));
}

TEST_F(SphereTables, EveryAdmittedRadiusMatchesAnIndependentModel) {
    for (int radius = 0; radius <= 148; radius += 4) {
        PrepareSprite(radius, true);
        const int w = 2 * radius, h = 2 * radius + 2;
        int mismatches = 0;
        // Goes over the whole table, so that a write beyond the sprite counts as a mismatch too.
        for (int x = 0; x < kTableSize; ++x) {
            for (int y = 0; y < kTableSize; ++y) {
                std::int32_t height = 0, shade = 0;
                if (x < w && y < h) ReferenceCell(radius, x, y, &height, &shade);
                const std::int32_t gotHeight = Renderer.HeightTable[x][y], gotShade = Renderer.ShadeTable[x][y];
                mismatches += gotHeight != height || gotShade != shade;
                if (gotHeight != 0) {
                    // Inside, r * r - dx * dx - dy * dy is a whole number of at least 1, so z is
                    // at least 1 and the height at least 100.
                    EXPECT_GE(gotHeight, 100);
                    EXPECT_GE(gotShade, 50);
                    EXPECT_LE(gotShade, 255);
                }
                // The light leans equally in x and y, so swapping them changes nothing. The
                // sprite's two extra rows have no matching columns and are left out.
                if (x < w && y < w) {
                    EXPECT_EQ(gotHeight, Renderer.HeightTable[y][x]);
                    EXPECT_EQ(gotShade, Renderer.ShadeTable[y][x]);
                }
            }
        }
        EXPECT_EQ(mismatches, 0) << "radius " << radius;
        if (radius >= 4) {
            EXPECT_EQ(Renderer.HeightTable[radius][radius], 100 * radius) << "radius " << radius;
            EXPECT_EQ(Renderer.ShadeTable[radius][radius], 146) << "radius " << radius;
        }
        for (int i = 0; i < h; ++i) {
            // Row 0 and row w lie a full radius from the centre, so they are outside, as is row w
            // + 1; the OR is 0 only if all three are.
            if (i < w) EXPECT_EQ(Renderer.HeightTable[i][0] | Renderer.HeightTable[i][w] | Renderer.HeightTable[i][w + 1], 0);
            EXPECT_EQ(Renderer.HeightTable[0][i], 0);
        }
        // Stops at the first failing radius, to keep the report short.
        if (::testing::Test::HasFailure()) break;
    }
}

}  // namespace
