// The heading's cosine and sine: the x87 unit's, not the C library's, and
// the same bits as its fsin and fcos taken one at a time; and the rounding
// of the step they make.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "render/trig.h"

namespace {

#if defined(__i386__) || defined(__x86_64__)
long double SeparateCos(long double a) {
    long double r;
    __asm__("fcos" : "=t"(r) : "0"(a));
    return r;
}
long double SeparateSin(long double a) {
    long double r;
    __asm__("fsin" : "=t"(r) : "0"(a));
    return r;
}
#endif

// Headings as the walk makes them: a random start plus or minus steps of
// 0.3, reaching some hundreds of radians.
long double WalkLikeAngle(int n) { return 0.61803398875L * n - 0.3L * (n % 97) + n * 0.0173L; }

// The ten bytes of an extended real that carry its value.
bool SameBits(long double a, long double b) { return std::memcmp(&a, &b, 10) == 0; }

TEST(HeadingTrig, CloseToTheLibraryButFromTheFpu) {
    if (!HeadingTrigIsX87()) GTEST_SKIP() << "no x87 unit on this build: the library's functions are used";
    int differ = 0;
    for (int n = 0; n < 20000; ++n) {
        const long double angle = WalkLikeAngle(n);
        const HeadingTrig trig = HeadingCosSin(angle);
        ASSERT_NEAR(static_cast<double>(trig.sin), static_cast<double>(std::sin(angle)), 1e-15)
            << static_cast<double>(angle);
        ASSERT_NEAR(static_cast<double>(trig.cos), static_cast<double>(std::cos(angle)), 1e-15)
            << static_cast<double>(angle);
        differ += trig.sin != std::sin(angle) || trig.cos != std::cos(angle);
    }
    EXPECT_GT(differ, 0) << "every value equals the C library's: the x87 instructions are not in use";
}

#if defined(__i386__) || defined(__x86_64__)
// The walk is defined by fsin and fcos; the renderer takes both from one
// fsincos, which must not differ from them in any bit.
TEST(HeadingTrig, OneInstructionGivesTheBitsOfTheTwo) {
    if (!HeadingTrigIsX87()) GTEST_SKIP() << "no x87 unit on this build";
    for (int n = -200000; n < 200000; ++n) {
        const long double angle = WalkLikeAngle(n) + n * 1e-7L;
        const HeadingTrig trig = HeadingCosSin(angle);
        ASSERT_TRUE(SameBits(trig.cos, SeparateCos(angle))) << static_cast<double>(angle);
        ASSERT_TRUE(SameBits(trig.sin, SeparateSin(angle))) << static_cast<double>(angle);
    }
}
#endif

// A step's offsets go to the nearest integer, and a tie to the even one,
// on either side of 0; what lies just off a half goes to its side. A
// length of 1 rounds the cosine and sine themselves.
TEST(StepRounding, NearestWithTiesToEven) {
    const struct {
        long double value;
        std::int32_t rounded;
    } cases[] = {{0.5L, 0},    {1.5L, 2},    {2.5L, 2},          {17.5L, 18},         {-0.5L, 0},
                 {-1.5L, -2},  {-2.5L, -2},  {2.4999999999L, 2}, {2.5000000001L, 3},  {-17.49L, -17},
                 {-18.0L, -18}, {0.0L, 0},   {12.7279L, 13},     {-12.7279L, -13}};
    for (const auto& c : cases) {
        const StepOffsets step = RoundedStep(HeadingTrig{c.value, -c.value}, 1);
        EXPECT_EQ(step.dx, c.rounded) << static_cast<double>(c.value);
        EXPECT_EQ(step.dy, -c.rounded) << static_cast<double>(c.value);
    }
    // The product is taken before the rounding: 0.25 x 18 = 4.5 goes to 4,
    // 0.75 x 18 = 13.5 to 14.
    const StepOffsets step = RoundedStep(HeadingTrig{0.25L, 0.75L}, 18);
    EXPECT_EQ(step.dx, 4);
    EXPECT_EQ(step.dy, 14);
}

}  // namespace
