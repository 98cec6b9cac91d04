// The kernel forms on processors without faster ones in this build: the
// plain row functions alone.
#include "render/dither.h"
#include "render/stamp.h"

const ComposeForm ComposeFormList[] = {{"plain", ComposeRowPlain, DepthColumnPlain}};
const int ComposeFormCount = 1;

const DitherForm DitherFormList[] = {{"plain", DitherRowsPlain}};
const int DitherFormCount = 1;
