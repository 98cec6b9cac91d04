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

// The phases DitherToHalftone(x, y) dithers the sprite at: columnBase for
// its column 0, rowBase for its stored row 0.
struct DitherPhase {
    std::uint32_t columnBase, rowBase;
};
DitherPhase DitherPhaseAt(std::int32_t x, std::int32_t y);

// Of the h rows of a sprite surface whose rows are exactly w bytes long,
// the first ones from whose start 64 bytes stay within the surface. Rows
// stored in address order may store those whole: what lands past a row's
// end is the start of rows stored after it.
inline std::int32_t WholeStepRows(std::int32_t w, std::int32_t h) {
    const std::int64_t bytes = static_cast<std::int64_t>(w) * h;
    if (w <= 0 || bytes < 64) return 0;
    return static_cast<std::int32_t>((bytes - 64) / w + 1);
}

// The composition's rows of one step (a sprite at most 64 cells wide, h
// rows of exactly w bytes) and their dither in one pass: stored row h - 1 -
// y takes the shades of line y (lines lineStride bytes apart) in the lanes
// of lanes[y] and clears the rest, its mask row goes into mask as the
// composition stores it, and its dither into out, at the phases of
// DitherWide; the shades themselves are not stored. False, with nothing
// written, where the wide pass is not available or is off.
bool ComposeDitherWide(const BYTE (*ramp)[4], const BYTE* lines, std::ptrdiff_t lineStride,
                       const std::uint64_t* lanes, BYTE* mask, BYTE* out, std::int32_t w, std::int32_t h,
                       std::uint32_t columnBase, std::uint32_t rowBase);

#endif
