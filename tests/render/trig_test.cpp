// The heading's sine and cosine: the x87 unit's, not the C library's.
#include <gtest/gtest.h>

#include <cmath>

#include "render/trig.h"

namespace {

TEST(HeadingTrig, CloseToTheLibraryButFromTheFpu) {
    if (!HeadingTrigIsX87()) GTEST_SKIP() << "no x87 unit on this build: the library's functions are used";
    int differ = 0;
    for (int n = 0; n < 20000; ++n) {
        // Headings as the walk makes them: a random start plus or minus
        // steps of 0.3, reaching some hundreds of radians.
        const long double angle = 0.61803398875L * n - 0.3L * (n % 97) + n * 0.0173L;
        const long double s = HeadingSin(angle), c = HeadingCos(angle);
        ASSERT_NEAR(static_cast<double>(s), static_cast<double>(std::sin(angle)), 1e-15) << static_cast<double>(angle);
        ASSERT_NEAR(static_cast<double>(c), static_cast<double>(std::cos(angle)), 1e-15) << static_cast<double>(angle);
        differ += s != std::sin(angle) || c != std::cos(angle);
    }
    EXPECT_GT(differ, 0) << "every value equals the C library's: the x87 instructions are not in use";
}

}  // namespace
