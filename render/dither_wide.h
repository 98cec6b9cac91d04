// The dither pass in 64-byte vectors, where the build and the processor
// have them (x86 with AVX-512 BW and VBMI); tests turn it off to check the
// 16-byte passes on the same machine.
#ifndef TESSIVANE_RENDER_DITHER_WIDE_H
#define TESSIVANE_RENDER_DITHER_WIDE_H

#include <cstddef>
#include <cstdint>

#include "winapi/win32.h"

bool WideDitherAvailable();
void SetWideDither(bool enabled);

// Dithers `height` stored rows of `width` shades (rows `stride` bytes
// apart) through the ramp into out, the column phase of column 0 being
// columnBase mod 8 and the row phase of stored row 0 rowBase mod 8. False,
// with nothing written, where the wide pass is not available or is off.
bool DitherWide(const BYTE (*ramp)[4], const BYTE* shades, BYTE* out, std::int32_t width, std::int32_t height,
                std::ptrdiff_t stride, std::uint32_t columnBase, std::uint32_t rowBase);

#endif
