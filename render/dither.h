// The constant tables of the halftone dither, for the dither pass and for
// checking them.
#ifndef TESSIVANE_RENDER_DITHER_H
#define TESSIVANE_RENDER_DITHER_H

#include "winapi/win32.h"

extern const BYTE LevelTable[256];
extern const BYTE ExcessTable[256];
extern const BYTE GreenStride[6];
extern const BYTE BlueStride[6];
extern const BYTE ThresholdMatrix[8][8];
extern const BYTE CubeToHalftone[216];

#endif
