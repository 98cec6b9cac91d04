// Builds without the wide dither pass: the 16-byte and plain passes of the
// dither itself do all the work.
#include "render/dither_wide.h"

bool WideDitherAvailable() { return false; }

void SetWideDither(bool) {}

bool DitherWide(const BYTE (*)[4], const BYTE*, BYTE*, std::int32_t, std::int32_t, std::ptrdiff_t, std::uint32_t,
                std::uint32_t) {
    return false;
}

bool ComposeDitherWide(const BYTE (*)[4], const BYTE*, std::ptrdiff_t, const std::uint64_t*, BYTE*, BYTE*,
                       std::int32_t, std::int32_t, std::uint32_t, std::uint32_t) {
    return false;
}
