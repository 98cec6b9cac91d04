// The dither's forms on processors without a faster one in this build: the
// plain pass alone.
#include "render/dither.h"

const DitherForm DitherFormList[] = {{"plain", DitherRowsPlain}};
const int DitherFormCount = 1;
