// Heading cosine and sine for hosts without an x87 unit: the C library's
// long double functions. Not bit-exact with the x87 builds: a walk from
// the same seed may drift by a pixel once a rounding falls differently.
#include <cmath>

#include "render/trig.h"

HeadingTrig HeadingCosSin(long double angle) { return {std::cos(angle), std::sin(angle)}; }

bool HeadingTrigIsX87() { return false; }

StepOffsets RoundedStep(const HeadingTrig& trig, std::int32_t length) {
    const long double factor = length;
    return {static_cast<std::int32_t>(std::lrint(trig.cos * factor)),
            static_cast<std::int32_t>(std::lrint(trig.sin * factor))};
}
