// Cosine and sine of the heading, in 80-bit extended precision.
//
// On x86 hosts they come from the FPU's own instructions, so that every
// build of the saver walks the same path for the same seed. Hosts without
// an x87 unit use the C library's long double functions, whose last bits
// may differ; the walk is then only close, not bit-for-bit the same.
#ifndef TESSIVANE_RENDER_TRIG_H
#define TESSIVANE_RENDER_TRIG_H

#include <cstdint>

struct HeadingTrig {
    long double cos;
    long double sin;
};

HeadingTrig HeadingCosSin(long double angle);

// True when the function above is the x87 unit's.
bool HeadingTrigIsX87();

// A step of the given length along a heading: its cosine and sine times
// the length, each rounded to the nearest integer, ties to even, as the
// default rounding mode rounds. The offsets are far inside 32 bits.
struct StepOffsets {
    std::int32_t dx;
    std::int32_t dy;
};
StepOffsets RoundedStep(const HeadingTrig& trig, std::int32_t length);

#endif
