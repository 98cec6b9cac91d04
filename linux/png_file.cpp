// Snapshots of a framebuffer as PNG files, written whole or not at all
// (through the layer's atomic file). Depends on libpng.
#include "linux/png_file.h"

#include <png.h>

#include <cstdint>
#include <string>
#include <vector>

#include "winapi/core/atomic_file.h"

namespace w32 {

namespace {

void Append(png_structp png, png_bytep data, png_size_t length) {
    auto* out = static_cast<std::vector<unsigned char>*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}

void Flush(png_structp) {}

// Encodes rows that are already laid out as the PNG wants them. Nothing
// here owns memory, so libpng's error jump leaves no destructor unrun.
bool Encode(const Framebuffer& pixels, png_bytep* rows, const png_color* palette,
            std::vector<unsigned char>* out) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (!png) return false;
    png_infop info = png_create_info_struct(png);
    if (!info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_set_write_fn(png, out, Append, Flush);
    png_set_IHDR(png, info, pixels.width, pixels.height, 8,
                 pixels.indexed ? PNG_COLOR_TYPE_PALETTE : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (pixels.indexed) png_set_PLTE(png, info, palette, 256);
    png_set_rows(png, info, rows);
    png_write_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

}  // namespace

bool WritePng(const Framebuffer& pixels, const char* path) {
    if (!path || pixels.width <= 0 || pixels.height <= 0) return false;
    const std::size_t count = std::size_t(pixels.width) * std::size_t(pixels.height);
    if ((pixels.indexed ? pixels.index.size() : pixels.rgb.size()) < count) return false;

    std::vector<unsigned char> data;
    const int channels = pixels.indexed ? 1 : 3;
    data.resize(count * channels);
    for (std::size_t i = 0; i < count; ++i) {
        if (pixels.indexed) {
            data[i] = pixels.index[i];
        } else {
            const std::uint32_t rgb = pixels.rgb[i];
            data[3 * i] = (rgb >> 16) & 0xFF;
            data[3 * i + 1] = (rgb >> 8) & 0xFF;
            data[3 * i + 2] = rgb & 0xFF;
        }
    }
    std::vector<png_bytep> rows(pixels.height);
    for (int y = 0; y < pixels.height; ++y) rows[y] = data.data() + std::size_t(y) * pixels.width * channels;
    png_color palette[256];
    for (int i = 0; i < 256; ++i) {
        palette[i].red = pixels.palette[i].peRed;
        palette[i].green = pixels.palette[i].peGreen;
        palette[i].blue = pixels.palette[i].peBlue;
    }
    std::vector<unsigned char> file;
    if (!Encode(pixels, rows.data(), palette, &file)) return false;
    return WriteFileAtomically(path, file.data(), file.size());
}

}  // namespace w32
