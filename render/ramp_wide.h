// The colour ramp's entries made in 64-byte vectors, where the build and
// the processor have them (x86 with AVX-512 BW and VBMI); tests turn it
// off to check the 16-byte loop on the same machine.
#ifndef TESSIVANE_RENDER_RAMP_WIDE_H
#define TESSIVANE_RENDER_RAMP_WIDE_H

#include "winapi/win32.h"

bool WideRampAvailable();
void SetWideRamp(bool enabled);

// Entry k of the 256 four-byte entries takes first[k], green[k] and
// third[k] as its first three bytes; its fourth is kept (keepFourth) or 0.
// False, with nothing written, where the wide pass is not available or is
// off.
bool BuildRampWide(BYTE* entries, const BYTE* first, const BYTE* green, const BYTE* third, bool keepFourth);

#endif
