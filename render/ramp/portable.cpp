// Builds without the wide ramp pass: the 16-byte loop makes every ramp.
#include "render/ramp_wide.h"

bool WideRampAvailable() { return false; }

void SetWideRamp(bool) {}

bool BuildRampWide(BYTE*, const BYTE*, const BYTE*, const BYTE*, bool) { return false; }
