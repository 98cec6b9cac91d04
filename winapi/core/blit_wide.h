// Wide-vector row kernels for the sprite blits on a true-colour
// framebuffer and on a palette one, used where the processor has 64-byte
// byte-permute instructions (checked once at run time); elsewhere the
// blits keep their 16-byte loops.
#ifndef TESSIVANE_WINAPI_CORE_BLIT_WIDE_H
#define TESSIVANE_WINAPI_CORE_BLIT_WIDE_H

#include <cstddef>
#include <cstdint>

namespace w32 {

// A colour table of 0x00RRGGBB values split into its blue, green and red
// bytes, so that 64 pixels look up each byte at once.
struct TablePlanes {
    alignas(64) std::uint8_t blue[256];
    alignas(64) std::uint8_t green[256];
    alignas(64) std::uint8_t red[256];
};

// Like the row kernels below, only to be called where WideBlitsEnabled().
void SplitTable(const std::uint32_t* table, TablePlanes* planes);

// A bitmap's whole colour table (256 RGBQUADs) in one pass: its values
// 0x00RRGGBB into table, their planes, and the table's bytes as they are
// into copy.
void TakeWholeTable(const unsigned char* quads, std::uint32_t* table, TablePlanes* planes, unsigned char* copy);

// Rows of a sprite blit: out[x] for x below count, on each of rows rows;
// from one row to the next, out moves by outStride pixels and source by
// sourceStep bytes.
template <typename Pixel>
struct SpriteSpan {
    Pixel* out;
    std::ptrdiff_t outStride;
    const std::uint8_t* source;
    std::ptrdiff_t sourceStep;
    std::int32_t rows;
    std::int32_t count;
};
using WideRows = SpriteSpan<std::uint32_t>;
using WideIndexRows = SpriteSpan<std::uint8_t>;

// On a true-colour framebuffer: out[x] = out[x] AND (or OR)
// table[source[x]]. Runs of 64 source bytes that all hold the neutral index
// (hasNeutral) are passed over; the result is the same either way.
void WideSpriteRowsAnd(const WideRows& rows, const TablePlanes& planes, bool hasNeutral, std::uint8_t neutral);
void WideSpriteRowsOr(const WideRows& rows, const TablePlanes& planes, bool hasNeutral, std::uint8_t neutral);

// On a palette framebuffer whose colour table maps every index to itself:
// out[x] = out[x] AND (or OR) source[x].
void WideDirectRowsAnd(const WideIndexRows& rows);
void WideDirectRowsOr(const WideIndexRows& rows);

// A mask's rows as bits, words 64-bit words a row: set where the byte is 0
// (AND with black), clear where it is 255 (AND with white). False if a byte
// holds any other index; the bits are then of no use.
bool WideMaskBits(const std::uint8_t* source, std::ptrdiff_t sourceStep, std::int32_t rows, std::int32_t count,
                  std::uint64_t* bits, std::int32_t words);

// On a true-colour framebuffer, a mask blit given by such bits and the
// image blit after it, in one pass: out[x] = (black ? 0 : out[x]) OR
// table[source[x]], with the neutral index as above.
void WideMaskedSpriteRowsOr(const WideRows& rows, const TablePlanes& planes, bool hasNeutral, std::uint8_t neutral,
                            const std::uint64_t* black, std::int32_t words);

// Whether the kernels may run here; tests turn them off to reach the
// narrow loops on the same machine.
bool WideBlitsAvailable();
void SetWideBlitsEnabled(bool enabled);
bool WideBlitsEnabled();

}  // namespace w32

#endif
