// Heading sine and cosine from the x87 unit's fsin and fcos.
//
// Both instructions take any angle below 2^63 in magnitude and reduce it
// themselves (with their own 66-bit approximation of pi); a heading never
// comes near that bound. The build picks this file on i686 and x86_64.
#include "render/trig.h"

long double HeadingCos(long double angle) {
    long double result;
    __asm__("fcos" : "=t"(result) : "0"(angle));
    return result;
}

long double HeadingSin(long double angle) {
    long double result;
    __asm__("fsin" : "=t"(result) : "0"(angle));
    return result;
}

bool HeadingTrigIsX87() { return true; }
