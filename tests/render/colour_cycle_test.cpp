// The colour ramp and the 20-frame colour cycle.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>

#include "render/random.h"
#include "sprite_fixture.h"

namespace {

using Rgb = std::array<int, 3>;

// Entry k of the ramp where this display keeps it, as red, green, blue.
Rgb RampEntry(int k) {
    if (Renderer.PaletteDevice) return {Renderer.ColourRamp[k][0], Renderer.ColourRamp[k][1], Renderer.ColourRamp[k][2]};
    const BYTE* e = Renderer.ShadeImage + 40 + k * 4;
    return {e[2], e[1], e[0]};
}

// The generator's next draws, computed apart from the program's own.
std::uint32_t NextBelow(std::uint32_t* state, std::uint32_t bound) {
    *state = *state * 134775813u + 1u;
    return static_cast<std::uint32_t>((std::uint64_t(*state) * bound) >> 32);
}

// On either display.
class ColourCycle : public SpriteTest, public ::testing::WithParamInterface<bool> {
protected:
    void SetUp() override {
        PrepareSprite(8, false);
        Renderer.PaletteDevice = GetParam() ? 1 : 0;
    }
    void SetColours(Rgb from, Rgb to, int counter) {
        for (int c = 0; c < 3; ++c) {
            Renderer.FromColour[c] = from[c];
            Renderer.ToColour[c] = to[c];
        }
        Renderer.CycleCounter = counter;
    }
};

TEST_P(ColourCycle, RampScalesTheBaseColourAndKeepsTheOtherPlaceUntouched) {
    std::memset(Renderer.ShadeImage + 40, 0x77, 1024);
    for (int k = 0; k < 256; ++k) Renderer.ColourRamp[k][3] = static_cast<BYTE>(Renderer.PaletteDevice ? k ^ 0x5A : 0);
    BuildColourRamp(249, 50, 100);
    EXPECT_EQ(RampEntry(255), (Rgb{249, 50, 100}));
    EXPECT_EQ(RampEntry(128), (Rgb{124, 25, 50}));
    EXPECT_EQ(RampEntry(2), (Rgb{1, 0, 0}));
    EXPECT_EQ(RampEntry(1), (Rgb{0, 0, 0}));
    EXPECT_EQ(RampEntry(0), (Rgb{0, 0, 0}));
    BuildColourRamp(0, 254, 17);
    for (int k = 0; k < 256; ++k) {
        const Rgb e = RampEntry(k);
        ASSERT_EQ(e[0], 0) << k;
        ASSERT_EQ(e[1], 254 * k / 255) << k;
        ASSERT_EQ(e[2], 17 * k / 255) << k;
    }
    EXPECT_EQ(RampEntry(128)[1], 127);
    if (Renderer.PaletteDevice) {
        for (int i = 0; i < 1024; ++i) ASSERT_EQ(Renderer.ShadeImage[40 + i], 0x77) << "colour table byte " << i;
        for (int k = 0; k < 256; ++k) ASSERT_EQ(Renderer.ColourRamp[k][3], k ^ 0x5A) << "fourth byte of entry " << k;
    } else {
        for (int k = 0; k < 256; ++k) {
            ASSERT_EQ(Renderer.ShadeImage[40 + k * 4 + 3], 0);
            for (int c = 0; c < 4; ++c) ASSERT_EQ(Renderer.ColourRamp[k][c], 0);
        }
    }
}

// Every component value on each of the three places, every shade; and
// beside a component outside 0 to 255, which the ramp takes one component
// at a time (each level the low byte of the wide quotient).
TEST_P(ColourCycle, RampIsExactForEveryComponentValue) {
    for (int value = 0; value < 256; ++value) {
        for (const Rgb& colour : {Rgb{value, 255 - value, (value * 7 + 3) % 256}, Rgb{value, 256 + value, 255 - value},
                                  Rgb{-1 - value, value, 255 - value}}) {
            BuildColourRamp(colour[0], colour[1], colour[2]);
            for (int k = 0; k < 256; ++k) {
                const Rgb e = RampEntry(k);
                for (int c = 0; c < 3; ++c)
                    ASSERT_EQ(e[c], BYTE(static_cast<std::int64_t>(colour[c]) * k / 255))
                        << "component " << c << " = " << colour[c] << ", shade " << k;
            }
        }
    }
}

TEST_P(ColourCycle, InterpolationRoundsToNearestNineteenth) {
    struct Case {
        Rgb from, to;
        int counterBefore;
        Rgb expected;
    };
    const Case cases[] = {
        {{0, 0, 0}, {190, 95, 19}, 0, {10, 5, 1}},     {{0, 0, 0}, {190, 95, 19}, 9, {100, 50, 10}},
        {{0, 0, 0}, {190, 95, 19}, 18, {190, 95, 19}}, {{0, 0, 0}, {10, 10, 10}, 0, {1, 1, 1}},
        {{0, 0, 0}, {10, 10, 10}, 8, {5, 5, 5}},       {{0, 0, 0}, {10, 10, 10}, 9, {5, 5, 5}},
        {{200, 200, 200}, {50, 50, 50}, 0, {192, 192, 192}},
        {{254, 0, 127}, {0, 254, 127}, 12, {80, 174, 127}},
    };
    for (const Case& c : cases) {
        SetColours(c.from, c.to, c.counterBefore);
        AdvanceColourCycle();
        EXPECT_EQ(Renderer.CycleCounter, c.counterBefore + 1);
        EXPECT_EQ(RampEntry(255), c.expected) << "counter " << c.counterBefore + 1;
    }
}

// Far outside the colour range, both ways and below zero, the values are
// still those of an extended-precision division by 19 rounded to nearest
// (as the low byte that the ramp's last entry keeps of each).
TEST_P(ColourCycle, InterpolationMatchesExtendedPrecisionRoundingEverywhere) {
    const int ends[] = {-100000, -2543, -256, -1, 0, 1, 7, 254, 255, 256, 9999, 1234567};
    for (int from : ends) {
        for (int to : ends) {
            for (int counter = 0; counter < 19; ++counter) {
                SetColours({from, to, from + to}, {to, from, to - from}, counter);
                const int froms[3] = {from, to, from + to}, tos[3] = {to, from, to - from};
                AdvanceColourCycle();
                const Rgb got = RampEntry(255);
                for (int c = 0; c < 3; ++c) {
                    const long double exact =
                        static_cast<long double>(froms[c]) +
                        static_cast<long double>(static_cast<std::int64_t>(tos[c] - froms[c]) * (counter + 1)) / 19;
                    const std::int64_t want = static_cast<std::int64_t>(std::rint(exact));
                    ASSERT_EQ(got[c], static_cast<int>(want & 0xFF))
                        << "from " << froms[c] << " to " << tos[c] << " at counter " << counter + 1;
                }
            }
        }
    }
}

TEST_P(ColourCycle, TwentiethStepDrawsNewTargetWithoutRebuildingTheRamp) {
    SetColours({30, 60, 90}, {200, 100, 20}, 0);
    BuildColourRamp(30, 60, 90);
    RandomState = 12345u;
    std::uint32_t state = RandomState;
    for (int counter = 1; counter <= 19; ++counter) {
        AdvanceColourCycle();
        const Rgb want = {int(std::lround(30 + 170.0 * counter / 19)), int(std::lround(60 + 40.0 * counter / 19)),
                          int(std::lround(90 - 70.0 * counter / 19))};
        ASSERT_EQ(RampEntry(255), want) << "counter " << counter;
        ASSERT_EQ(RandomState, 12345u) << "no draw before the cycle ends";
    }
    EXPECT_EQ(RampEntry(255), (Rgb{200, 100, 20}));
    const std::array<std::uint8_t, 1024> before = [] {
        std::array<std::uint8_t, 1024> t{};
        for (int k = 0; k < 256; ++k)
            for (int c = 0; c < 3; ++c) t[k * 4 + c] = std::uint8_t(RampEntry(k)[c]);
        return t;
    }();

    AdvanceColourCycle();  // the counter reaches 20
    EXPECT_EQ(Renderer.CycleCounter, 0);
    EXPECT_EQ((Rgb{Renderer.FromColour[0], Renderer.FromColour[1], Renderer.FromColour[2]}), (Rgb{200, 100, 20}));
    for (int c = 0; c < 3; ++c) EXPECT_EQ(Renderer.ToColour[c], int(NextBelow(&state, 200)) + 50);
    EXPECT_EQ(RandomState, state);
    for (int k = 0; k < 256; ++k)
        for (int c = 0; c < 3; ++c) ASSERT_EQ(before[k * 4 + c], RampEntry(k)[c]) << "ramp rebuilt at entry " << k;
}

TEST_P(ColourCycle, EqualColoursKeepTheRampThroughACycle) {
    SetColours({77, 88, 99}, {77, 88, 99}, 0);
    BuildColourRamp(77, 88, 99);
    for (int step = 1; step <= 19; ++step) {
        AdvanceColourCycle();
        ASSERT_EQ(RampEntry(255), (Rgb{77, 88, 99}));
        ASSERT_EQ(RampEntry(100), (Rgb{30, 34, 38}));
    }
}

TEST_P(ColourCycle, TargetsStayInFiftyToTwoFortyNineOverManyCycles) {
    SetColours({0, 0, 0}, {254, 254, 254}, 0);
    RandomState = 0xDEADBEEFu;
    for (int step = 0; step < 20 * 500; ++step) {
        AdvanceColourCycle();
        for (int c = 0; c < 3; ++c) {
            ASSERT_GE(Renderer.FromColour[c], 0);
            ASSERT_LE(Renderer.FromColour[c], 254);
            if (step >= 19) {
                ASSERT_GE(Renderer.ToColour[c], 50);
                ASSERT_LE(Renderer.ToColour[c], 249);
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Displays, ColourCycle, ::testing::Bool(), [](const ::testing::TestParamInfo<bool>& info) {
    return std::string(info.param ? "Palette" : "TrueColour");
});

}  // namespace
