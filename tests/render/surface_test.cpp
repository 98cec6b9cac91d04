// Device-independent bitmap surfaces: header, strides, addressing, colour
// counts, palette import and release.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#ifdef __linux__
#include <sys/resource.h>
#endif

#include "render/renderer.h"

namespace {

// Checks each surface as one block of memory: a 40-byte header, a 1024-byte colour table and, from
// byte 1064, the pixels. Header and SetHeader copy the header out and back, so a changed field
// counts only once it is written back. The palette tests share a fixture that makes a 256-entry
// palette before each test and deletes it afterwards, while the surfaces are freed in the test
// bodies. The death tests run their call in a child process, because it is expected to end the
// process.
BITMAPINFOHEADER Header(const DibSurface* s) {
    BITMAPINFOHEADER h;
    std::memcpy(&h, s, sizeof h);
    return h;
}

void SetHeader(DibSurface* s, const BITMAPINFOHEADER& h) { std::memcpy(s, &h, sizeof h); }

struct SurfaceCase {
    std::int32_t depth, width, height;
    std::uint32_t stride, sizeImage, colours;
};

TEST(Surface, CreateFillsHeaderWithStrideAndSize) {
    // Rows are padded to a multiple of 4 bytes: 5 pixels of 24 bits take 15 bytes, so the stride
    // is 16; 33 pixels of 1 bit take 5 bytes, so it is 8. The image size is stride times height,
    // as in 56 x 58 = 3248.
    const SurfaceCase cases[] = {
        {8, 56, 58, 56, 3248, 256},  // the default sphere's sprite
        {8, 6, 3, 8, 24, 256},       {4, 9, 2, 8, 16, 16},   {24, 5, 1, 16, 16, 0},
        {1, 33, 2, 8, 16, 0},        {8, 0, 2, 0, 0, 256},   {32, 3, 3, 12, 36, 0},
    };
    for (const SurfaceCase& c : cases) {
        SCOPED_TRACE(::testing::Message() << "depth " << c.depth << ", " << c.width << " x " << c.height);
        DibSurface* s = CreateSurface(c.depth, c.width, c.height);
        ASSERT_NE(s, nullptr);
        const BITMAPINFOHEADER h = Header(s);
        EXPECT_EQ(h.biSize, 40u);
        EXPECT_EQ(h.biWidth, c.width);
        EXPECT_EQ(h.biHeight, c.height);
        EXPECT_EQ(h.biPlanes, 1);
        EXPECT_EQ(h.biBitCount, c.depth);
        EXPECT_EQ(h.biCompression, 0u);
        EXPECT_EQ(h.biSizeImage, c.sizeImage);
        EXPECT_EQ(h.biXPelsPerMeter, 0);
        EXPECT_EQ(h.biYPelsPerMeter, 0);
        // A 1-bit surface stores 0 here, although ColourCount derives 2 colours from that depth.
        EXPECT_EQ(h.biClrUsed, c.colours);
        EXPECT_EQ(h.biClrImportant, 0u);
        // 40 header bytes plus 256 entries of 4 bytes. The table has this size at each tested
        // depth, even where no colours are used.
        EXPECT_EQ(SurfaceBits(s) - s, 1064);
        if (c.height > 1) EXPECT_EQ(PixelAddress(s, 0, 1) - PixelAddress(s, 0, 0), std::ptrdiff_t(c.stride));
        EXPECT_EQ(DibWidth(s), c.width);
        EXPECT_EQ(DibHeight(s), c.height);
        EXPECT_EQ(DibDepth(s), std::uint32_t(c.depth));
        EXPECT_EQ(DibCompression(s), 0u);
        // The whole block is there: the last pixel byte can be written.
        if (c.sizeImage > 0) SurfaceBits(s)[c.sizeImage - 1] = 0xAB;
        FreeSurface(s);
    }
}

TEST(Surface, PixelAddressCountsStoredRowsAndSubByteColumns) {
    DibSurface* four = CreateSurface(4, 9, 2);
    DibSurface* eight = CreateSurface(8, 56, 58);
    DibSurface* one = CreateSurface(1, 40, 3);
    // Row 2 starts at 2 x 8 = 16, and column 3 at 4 bits lies in byte 3 x 4 / 8 = 1. The row is
    // not limited to the height of 2; the address is only compared, not read.
    EXPECT_EQ(PixelAddress(four, 3, 2), SurfaceBits(four) + 17);
    EXPECT_EQ(PixelAddress(four, 8, 0), SurfaceBits(four) + 4);
    EXPECT_EQ(PixelAddress(eight, 3, 2), SurfaceBits(eight) + 115);
    // The last pixel: 57 x 56 + 55 = 3247, one less than the image size.
    EXPECT_EQ(PixelAddress(eight, 55, 57), SurfaceBits(eight) + 3247);
    EXPECT_EQ(PixelAddress(one, 15, 1), SurfaceBits(one) + 8 + 1);
    FreeSurface(four);
    FreeSurface(eight);
    FreeSurface(one);
}

TEST(Surface, ColourCountFollowsClrUsedThenDepth) {
    struct Case {
        WORD depth;
        DWORD used;
        std::int32_t count;
    };
    // A nonzero biClrUsed wins at every depth tried here, even 20 colours at 1 bit. With 0, depths
    // up to 8 give two to the power of the depth, and deeper ones give none.
    const Case cases[] = {{1, 0, 2}, {4, 0, 16}, {8, 0, 256}, {16, 0, 0}, {24, 0, 0},
                          {32, 0, 0}, {8, 20, 20}, {24, 20, 20}, {1, 20, 20}};
    DibSurface* s = CreateSurface(8, 4, 4);
    for (const Case& c : cases) {
        BITMAPINFOHEADER h = Header(s);
        h.biBitCount = c.depth;
        h.biClrUsed = c.used;
        SetHeader(s, h);
        EXPECT_EQ(ColourCount(s), c.count) << "depth " << c.depth << ", biClrUsed " << c.used;
    }
    FreeSurface(s);
}

class ImportPaletteTest : public ::testing::Test {
protected:
    void SetUp() override {
        // LOGPALETTE already contains one entry, so 255 more make 256.
        std::vector<BYTE> block(sizeof(LOGPALETTE) + 255 * sizeof(PALETTEENTRY));
        LOGPALETTE* logical = reinterpret_cast<LOGPALETTE*>(block.data());
        logical->palVersion = 0x300;
        logical->palNumEntries = 256;
        for (int i = 0; i < 256; ++i) {
            // The three formulas differ so that swapped channels show: entry 40 is red 40, green
            // 215 and blue 24, since 280 wraps to a byte. The nonzero flag shows whether the
            // import clears the fourth byte.
            logical->palPalEntry[i] = {BYTE(i), BYTE(255 - i), BYTE(i * 7), BYTE(PC_NOCOLLAPSE)};
        }
        palette = CreatePalette(logical);
        ASSERT_NE(palette, nullptr);
    }
    void TearDown() override { DeleteObject(palette); }

    static std::vector<BYTE> Table(const DibSurface* s) { return std::vector<BYTE>(s + 40, s + 40 + 1024); }
    static void Fill(DibSurface* s, BYTE value) { std::memset(s + 40, value, 1024); }

    HPALETTE palette = nullptr;
};

TEST_F(ImportPaletteTest, CopiesEntriesAsBlueGreenRedReserved) {
    DibSurface* s = CreateSurface(8, 8, 2);
    // Filling the table first makes an entry that was not written, or a reserved byte not set to
    // 0, stand out.
    Fill(s, 0xEE);
    EXPECT_TRUE(ImportPalette(s, palette, 0));
    for (int i = 0; i < 256; ++i) {
        const BYTE* e = s + 40 + i * 4;
        ASSERT_EQ(e[0], BYTE(i * 7)) << i;
        ASSERT_EQ(e[1], BYTE(255 - i)) << i;
        ASSERT_EQ(e[2], BYTE(i)) << i;
        ASSERT_EQ(e[3], 0) << i;
    }
    FreeSurface(s);
}

TEST_F(ImportPaletteTest, CopiesOnlyTheDescribedEntries) {
    DibSurface* s = CreateSurface(4, 9, 2);  // 16 colours
    Fill(s, 0xEE);
    EXPECT_TRUE(ImportPalette(s, palette, 0));
    EXPECT_EQ(s[40 + 15 * 4 + 2], 15);
    // Entry 16 is the first beyond the 16 colours and must keep its filler.
    EXPECT_EQ(s[40 + 16 * 4 + 2], 0xEE);
    FreeSurface(s);
}

TEST_F(ImportPaletteTest, LeavesTableAloneWhenNothingIsToBeCopied) {
    DibSurface* modeOne = CreateSurface(8, 8, 2);
    DibSurface* trueColour = CreateSurface(24, 5, 1);
    DibSurface* bitFields = CreateSurface(16, 4, 1);
    BITMAPINFOHEADER h = Header(bitFields);
    // With bit fields the three table entries are colour masks. The count of 3 alone would let the
    // palette overwrite them, so the compression has to be looked at as well.
    h.biClrUsed = 3;
    h.biCompression = BI_BITFIELDS;
    SetHeader(bitFields, h);
    for (DibSurface* s : {modeOne, trueColour, bitFields}) {
        Fill(s, 0x5A);
        const std::vector<BYTE> before = Table(s);
        // Only the 8-bit surface gets mode 1; with mode 0 its 256 entries would be replaced.
        // Having nothing to copy still counts as success.
        EXPECT_TRUE(ImportPalette(s, palette, s == modeOne ? 1 : 0));
        EXPECT_EQ(Table(s), before);
        // This nulls the loop's copy only; the three named pointers keep their old values and are
        // not dereferenced again.
        FreeSurface(s);
    }
}

TEST_F(ImportPaletteTest, NullPaletteMeansTheStockDefaultPalette) {
    HPALETTE stock = static_cast<HPALETTE>(GetStockObject(DEFAULT_PALETTE));
    PALETTEENTRY expected[256] = {};
    // The stock palette may hold fewer than 256 entries, so only the number delivered is compared.
    const UINT delivered = GetPaletteEntries(stock, 0, 256, expected);
    ASSERT_GT(delivered, 0u);
    DibSurface* s = CreateSurface(8, 8, 2);
    Fill(s, 0xEE);
    EXPECT_TRUE(ImportPalette(s, nullptr, 0));
    for (UINT i = 0; i < delivered; ++i) {
        const BYTE* e = s + 40 + i * 4;
        EXPECT_EQ(e[0], expected[i].peBlue) << i;
        EXPECT_EQ(e[1], expected[i].peGreen) << i;
        EXPECT_EQ(e[2], expected[i].peRed) << i;
        EXPECT_EQ(e[3], 0) << i;
    }
    FreeSurface(s);
}

TEST(Surface, FreeReleasesOnceAndNullsTheReference) {
    DibSurface* s = CreateSurface(8, 16, 18);
    FreeSurface(s);
    EXPECT_EQ(s, nullptr);
    FreeSurface(s);  // a second call must not release the block again
    EXPECT_EQ(s, nullptr);
}

using SurfaceDeathTest = ::testing::Test;

TEST(SurfaceDeathTest, SizeBeyondTheHeaderEndsTheProcessWith203) {
    EXPECT_EXIT(CreateSurface(8, 0x7FFFFFF0, 0x7FFFFFF0), ::testing::ExitedWithCode(203), "out of memory");
}

#if defined(__linux__) && !defined(__SANITIZE_ADDRESS__)
// With the address space capped, an allocation of 1.6 GB cannot succeed.
// (Not under AddressSanitizer, whose own mappings fail under such a cap.)
void CreateSurfaceWithCappedMemory() {
    rlimit limit{256u << 20, 256u << 20};
    setrlimit(RLIMIT_AS, &limit);
    // 1.6 billion bytes still fit an unsigned 32-bit size, so unlike the case above it is the
    // allocation that fails. The cap is set in the child and leaves the test process alone.
    DibSurface* s = CreateSurface(8, 40000, 40000);
    // Only reached if a missing block was handed back.
    std::fputs(s == nullptr ? "null surface\n" : "surface\n", stderr);
    // Exit code 0 fails the expectation of 203, and the line on stderr tells what was returned.
    std::exit(0);
}

TEST(SurfaceDeathTest, FailedAllocationEndsTheProcessWith203) {
    EXPECT_EXIT(CreateSurfaceWithCappedMemory(), ::testing::ExitedWithCode(203), "out of memory");
}
#endif

}  // namespace
