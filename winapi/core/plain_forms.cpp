// The true-colour row forms on processors without faster ones in this
// build: the plain row functions alone.
#include "winapi/core/blit_rows.h"

namespace w32 {

const RgbRowForm RgbRowFormList[] = {{"plain", CopyRgbRowPlain, AndRgbRowPlain, OrRgbRowPlain}};
const int RgbRowFormCount = 1;

}  // namespace w32
