// Sine and cosine of the heading, in 80-bit extended precision.
//
// On x86 hosts they come from the FPU's own fsin and fcos, so that every
// build of the saver walks the same path for the same seed. Hosts without
// an x87 unit use the C library's long double functions, whose last bits
// may differ; the walk is then only close, not bit-for-bit the same.
#ifndef TESSIVANE_RENDER_TRIG_H
#define TESSIVANE_RENDER_TRIG_H

long double HeadingCos(long double angle);
long double HeadingSin(long double angle);

// True when the two functions above are the x87 unit's instructions.
bool HeadingTrigIsX87();

#endif
