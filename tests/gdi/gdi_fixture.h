// Small helpers for the GDI tests: a framebuffer with a DC on it, and an
// 8-bit device-independent bitmap built in one block as the program builds
// its surfaces (header, colour table, rows).
#ifndef TESSIVANE_TESTS_GDI_FIXTURE_H
#define TESSIVANE_TESTS_GDI_FIXTURE_H

#include <cstdint>
#include <cstring>
#include <vector>

#include "winapi/core/dc.h"
#include "winapi/win32.h"

struct Screen {
    w32::Framebuffer pixels;
    HDC dc = nullptr;

    // A framebuffer of w x h; the DC's origin at (ox, oy) and its clip
    // rectangle as given (framebuffer coordinates).
    Screen(int w, int h, bool indexed, POINT origin, RECT clip) {
        pixels.Resize(w, h, indexed);
        w32::DrawTarget target;
        target.pixels = &pixels;
        target.origin = origin;
        target.clip = clip;
        dc = w32::NewDeviceContext(nullptr, target);
    }
    Screen(int w, int h, bool indexed) : Screen(w, h, indexed, POINT{0, 0}, RECT{0, 0, w, h}) {}
    ~Screen() { w32::DeleteDeviceContext(dc); }
    Screen(const Screen&) = delete;
    Screen& operator=(const Screen&) = delete;

    // A pixel to read or write.
    std::uint32_t& Rgb(int x, int y) { return pixels.rgb[std::size_t(y) * pixels.width + x]; }
    std::uint8_t& Index(int x, int y) { return pixels.index[std::size_t(y) * pixels.width + x]; }
    w32::DeviceContext& Record() { return *w32::LookUpDeviceContext(dc); }
};

struct Dib {
    std::vector<std::uint8_t> block;
    int width = 0, height = 0, stride = 0;

    // height < 0: a top-down bitmap.
    Dib(int w, int h, int colours = 256) : width(w), height(h) {
        stride = (w + 3) & ~3;
        const int rows = h < 0 ? -h : h;
        block.assign(40 + 4 * 256 + std::size_t(stride) * rows, 0);
        BITMAPINFOHEADER header = {};
        header.biSize = 40;
        header.biWidth = w;
        header.biHeight = h;
        header.biPlanes = 1;
        header.biBitCount = 8;
        header.biCompression = BI_RGB;
        header.biSizeImage = stride * rows;
        header.biClrUsed = colours;
        std::memcpy(block.data(), &header, sizeof(header));
    }
    BITMAPINFO* Info() { return reinterpret_cast<BITMAPINFO*>(block.data()); }
    RGBQUAD& Colour(int i) { return reinterpret_cast<RGBQUAD*>(block.data() + 40)[i]; }
    void SetColour(int i, std::uint32_t rgb) {
        Colour(i) = RGBQUAD{BYTE(rgb & 0xFF), BYTE((rgb >> 8) & 0xFF), BYTE((rgb >> 16) & 0xFF), 0};
    }
    std::uint8_t* Bits() { return block.data() + 40 + 1024; }
    // Pixel x of stored row r (row 0 first in memory).
    std::uint8_t& At(int x, int storedRow) { return Bits()[std::size_t(storedRow) * stride + x]; }
};

#endif
