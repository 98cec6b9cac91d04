// 8-bit (and other depth) device-independent bitmaps in one block: the
// 40-byte info header, a colour table of 256 entries whatever the depth,
// then the bottom-up pixel rows. The block's address is what StretchDIBits
// takes as its BITMAPINFO.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "render/renderer.h"

namespace {

constexpr std::int64_t kHeaderBytes = 40;
constexpr std::int64_t kColourTableBytes = 256 * 4;

BITMAPINFOHEADER ReadHeader(const DibSurface* surface) {
    BITMAPINFOHEADER header;
    std::memcpy(&header, surface, sizeof header);
    return header;
}

// Bits of a row rounded up to whole 32-bit words, in bytes.
std::int64_t RowStride(std::int64_t width, std::int64_t depth) {
    std::int64_t bits = width * depth + 31;
    bits -= ((bits % 32) + 32) % 32;  // down to a multiple of 32, also when negative
    return bits / 8;
}

[[noreturn]] void OutOfMemory() {
    std::fputs("Tessivane: out of memory for a bitmap (runtime error 203)\n", stderr);
    std::exit(203);
}

}  // namespace

DibSurface* CreateSurface(std::int32_t depth, std::int32_t width, std::int32_t height) {
    const std::int64_t stride = RowStride(width, static_cast<std::uint16_t>(depth));
    const std::int64_t imageBytes = stride * height;
    const std::int64_t blockBytes = kHeaderBytes + kColourTableBytes + imageBytes;
    // A size that cannot be described in the header, or not allocated,
    // ends the process: no caller ever gets a block shorter than its header
    // says.
    if (imageBytes < 0 || imageBytes > 0xFFFFFFFFll ||
        static_cast<std::uint64_t>(blockBytes) > static_cast<std::uint64_t>(SIZE_MAX)) {
        OutOfMemory();
    }
    void* block = std::malloc(static_cast<std::size_t>(blockBytes));
    if (block == nullptr) OutOfMemory();

    BITMAPINFOHEADER header;
    header.biSize = 40;
    header.biWidth = width;
    header.biHeight = height;
    header.biPlanes = 1;
    header.biBitCount = static_cast<WORD>(depth);
    header.biCompression = BI_RGB;
    header.biSizeImage = static_cast<DWORD>(imageBytes);
    header.biXPelsPerMeter = 0;
    header.biYPelsPerMeter = 0;
    header.biClrUsed = header.biBitCount == 4 ? 16u : header.biBitCount == 8 ? 256u : 0u;
    header.biClrImportant = 0;
    std::memcpy(block, &header, sizeof header);
    return static_cast<DibSurface*>(block);
}

BYTE* SurfaceBits(DibSurface* surface) { return surface + ReadHeader(surface).biSize + kColourTableBytes; }

BYTE* PixelAddress(DibSurface* surface, std::int32_t x, std::int32_t row) {
    const BITMAPINFOHEADER header = ReadHeader(surface);
    const std::int64_t stride = RowStride(header.biWidth, header.biBitCount);
    const std::int64_t offset = stride * row + (static_cast<std::int64_t>(x) * header.biBitCount) / 8;
    return SurfaceBits(surface) + offset;
}

std::int32_t ColourCount(const DibSurface* surface) {
    const BITMAPINFOHEADER header = ReadHeader(surface);
    if (header.biClrUsed != 0) return static_cast<std::int32_t>(header.biClrUsed);
    if (header.biBitCount <= 8) return std::int32_t{1} << header.biBitCount;
    return 0;
}

bool ImportPalette(DibSurface* surface, HPALETTE palette, std::int32_t mode) {
    if (palette == nullptr) palette = static_cast<HPALETTE>(GetStockObject(DEFAULT_PALETTE));
    std::int32_t count = ColourCount(surface);
    if (count == 3 && ReadHeader(surface).biCompression == BI_BITFIELDS) count = 0;
    if (count <= 0) return true;
    if (mode != 0) return true;
    if (count > 256) count = 256;

    PALETTEENTRY entries[256];
    std::memset(entries, 0, sizeof entries);
    GetPaletteEntries(palette, 0, static_cast<UINT>(count), entries);
    BYTE* table = surface + kHeaderBytes;
    for (std::int32_t i = 0; i < count; ++i) {
        table[i * 4 + 0] = entries[i].peBlue;
        table[i * 4 + 1] = entries[i].peGreen;
        table[i * 4 + 2] = entries[i].peRed;
        table[i * 4 + 3] = 0;
    }
    return true;
}

void FreeSurface(DibSurface*& surface) {
    if (surface != nullptr) std::free(surface);
    surface = nullptr;
}

std::int32_t DibWidth(const DibSurface* surface) { return ReadHeader(surface).biWidth; }

std::int32_t DibHeight(const DibSurface* surface) { return ReadHeader(surface).biHeight; }

std::ptrdiff_t DibStride(const DibSurface* surface) {
    const BITMAPINFOHEADER header = ReadHeader(surface);
    return static_cast<std::ptrdiff_t>(RowStride(header.biWidth, header.biBitCount));
}

std::uint32_t DibDepth(const DibSurface* surface) { return ReadHeader(surface).biBitCount; }

std::uint32_t DibCompression(const DibSurface* surface) { return ReadHeader(surface).biCompression; }
