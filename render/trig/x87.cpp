// Heading cosine and sine from the x87 unit, both from one fsincos.
//
// fsincos gives the same bits as fsin and fcos apart (the unit runs one
// reduction and one approximation for all three) in well under the time of
// the two. Each takes any angle below 2^63 in magnitude and reduces it
// itself (with its own 66-bit approximation of pi); a heading never comes
// near that bound. The build picks this file on i686 and x86_64.
#include "render/trig.h"

HeadingTrig HeadingCosSin(long double angle) {
    long double cos, sin;
    // fsincos leaves the cosine on top of the stack and the sine below it.
    __asm__("fsincos" : "=t"(cos), "=u"(sin) : "0"(angle));
    return {cos, sin};
}

bool HeadingTrigIsX87() { return true; }

namespace {

// fistp stores by the rounding mode in force, to nearest with ties to even
// by default: no frndint, and no switch of the control word to truncation
// and back, which a cast after rint costs.
std::int32_t Rounded(long double value) {
    long long rounded;
    __asm__("fistpll %0" : "=m"(rounded) : "t"(value) : "st");
    return static_cast<std::int32_t>(rounded);
}

}  // namespace

StepOffsets RoundedStep(const HeadingTrig& trig, std::int32_t length) {
    // One call for both offsets, the cosine and sine read where they lie.
    const long double factor = length;
    return {Rounded(trig.cos * factor), Rounded(trig.sin * factor)};
}
