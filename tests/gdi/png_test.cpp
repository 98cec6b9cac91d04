// PNG snapshots read back with libpng itself: true colour as RGB, palette
// screens as indexed images with their palette.
#include <gtest/gtest.h>

#include <png.h>

#include <cstdio>
#include <memory>

#include "tests/gdi/temp_dir.h"
#include "linux/png_file.h"

namespace {

struct Decoded {
    int width = 0, height = 0, colourType = -1, bitDepth = 0;
    std::vector<std::vector<unsigned char>> rows;
    std::vector<png_color> palette;
};

bool Decode(const std::string& path, Decoded* out) {
    FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) return false;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        std::fclose(file);
        return false;
    }
    png_init_io(png, file);
    png_read_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
    out->width = png_get_image_width(png, info);
    out->height = png_get_image_height(png, info);
    out->colourType = png_get_color_type(png, info);
    out->bitDepth = png_get_bit_depth(png, info);
    png_bytepp rows = png_get_rows(png, info);
    const std::size_t rowBytes = png_get_rowbytes(png, info);
    for (int y = 0; y < out->height; ++y) out->rows.emplace_back(rows[y], rows[y] + rowBytes);
    png_colorp palette = nullptr;
    int entries = 0;
    if (png_get_PLTE(png, info, &palette, &entries) & PNG_INFO_PLTE) out->palette.assign(palette, palette + entries);
    png_destroy_read_struct(&png, &info, nullptr);
    std::fclose(file);
    return true;
}

TEST(Png, TrueColourIsWrittenAsRgb) {
    TempDir dir;
    w32::Framebuffer pixels;
    pixels.Resize(5, 3, false);
    for (int i = 0; i < 15; ++i) pixels.rgb[i] = (0x010203u * i) | (i == 14 ? 0x800000u : 0u);
    const std::string path = dir / "shot.png";
    WriteText(path, "an older file");
    ASSERT_TRUE(w32::WritePng(pixels, path.c_str()));
    Decoded png;
    ASSERT_TRUE(Decode(path, &png));
    EXPECT_EQ(png.width, 5);
    EXPECT_EQ(png.height, 3);
    EXPECT_EQ(png.colourType, PNG_COLOR_TYPE_RGB);
    EXPECT_EQ(png.bitDepth, 8);
    for (int y = 0; y < 3; ++y) {
        for (int x = 0; x < 5; ++x) {
            const std::uint32_t rgb = pixels.rgb[y * 5 + x];
            const unsigned char* p = &png.rows[y][3 * x];
            EXPECT_EQ((p[0] << 16) | (p[1] << 8) | p[2], rgb) << x << "," << y;
        }
    }
    EXPECT_EQ(Listing(dir.path), std::vector<std::string>{"shot.png"});
}

TEST(Png, PaletteScreensAreIndexedWithTheirPalette) {
    TempDir dir;
    w32::Framebuffer pixels;
    pixels.Resize(16, 16, true);
    for (int i = 0; i < 256; ++i) {
        pixels.index[i] = static_cast<std::uint8_t>(255 - i);
        pixels.palette[i] = PALETTEENTRY{BYTE(i), BYTE(i * 3), BYTE(255 - i), 0};
    }
    const std::string path = dir / "indexed.png";
    ASSERT_TRUE(w32::WritePng(pixels, path.c_str()));
    Decoded png;
    ASSERT_TRUE(Decode(path, &png));
    EXPECT_EQ(png.colourType, PNG_COLOR_TYPE_PALETTE);
    ASSERT_EQ(png.palette.size(), 256u);
    for (int i = 0; i < 256; ++i) {
        EXPECT_EQ(png.palette[i].red, pixels.palette[i].peRed);
        EXPECT_EQ(png.palette[i].green, pixels.palette[i].peGreen);
        EXPECT_EQ(png.palette[i].blue, pixels.palette[i].peBlue);
        EXPECT_EQ(png.rows[i / 16][i % 16], pixels.index[i]);
    }
}

TEST(Png, RefusesWhatItCannotWrite) {
    TempDir dir;
    w32::Framebuffer empty;
    EXPECT_FALSE(w32::WritePng(empty, (dir / "empty.png").c_str()));
    w32::Framebuffer pixels;
    pixels.Resize(2, 2, false);
    EXPECT_FALSE(w32::WritePng(pixels, (dir / "missing/dir/shot.png").c_str()));
    EXPECT_FALSE(w32::WritePng(pixels, nullptr));
    EXPECT_TRUE(Listing(dir.path).empty());
}

}  // namespace
