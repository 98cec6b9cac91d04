// Row functions of the unstretched 8-bit blits: one row of source indices
// through a colour table onto a line of the framebuffer, for the raster
// operations the program draws with. StretchDIBits (winapi/core/blit.cpp)
// picks one per blit; the rest of its operations go pixel by pixel.
//
// The true-colour rows come in forms: the plain loops here, and faster
// ones for a processor family where this build has them (sse2/ on x86-64),
// listed first in RgbRowFormList. All give the same pixels.
#ifndef TESSIVANE_WINAPI_CORE_BLIT_ROWS_H
#define TESSIVANE_WINAPI_CORE_BLIT_ROWS_H

#include <cstdint>

namespace w32 {

// out[x] = out[x] op table[source[x]] for x below count; table holds 256
// framebuffer values (palette indices on a palette framebuffer).
using IndexRowFunction = void (*)(std::uint8_t* out, const std::uint8_t* source, std::int32_t count,
                                  const std::uint32_t* table);
using RgbRowFunction = void (*)(std::uint32_t* out, const std::uint8_t* source, std::int32_t count,
                                const std::uint32_t* table);

// The row function for a raster operation's code (SRCCOPY 0xCC, SRCAND
// 0x88, SRCPAINT 0xEE), null for the others. identity: the table maps
// every index to itself, and the rows use the indices as they are.
IndexRowFunction IndexRowFor(std::uint8_t code, bool identity);
RgbRowFunction RgbRowFor(std::uint8_t code);

// The plain true-colour rows. The framebuffer's pixels and the table's
// values hold no bits above 0x00FFFFFF.
void CopyRgbRowPlain(std::uint32_t* out, const std::uint8_t* source, std::int32_t count, const std::uint32_t* table);
void AndRgbRowPlain(std::uint32_t* out, const std::uint8_t* source, std::int32_t count, const std::uint32_t* table);
void OrRgbRowPlain(std::uint32_t* out, const std::uint8_t* source, std::int32_t count, const std::uint32_t* table);

// Every form of the true-colour rows this build has, the one RgbRowFor
// takes first; the plain one is always among them.
struct RgbRowForm {
    const char* name;
    RgbRowFunction copyRow;  // SRCCOPY
    RgbRowFunction andRow;   // SRCAND
    RgbRowFunction orRow;    // SRCPAINT
};
extern const RgbRowForm RgbRowFormList[];
extern const int RgbRowFormCount;

}  // namespace w32

#endif
