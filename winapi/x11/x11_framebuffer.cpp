// The X11 backend's pixels: a window's framebuffer copied to the window with
// XPutImage (wrapped directly where the visual has the framebuffer's layout,
// else converted per rectangle), the private colormap of a palette display,
// the flushes that keep the server near, and the frame-rate overlay.
// Limitations: no MIT-SHM (the frames are small rectangles); true-colour
// visuals and 8-bit PseudoColor only; the overlay's font is "fixed".
// Depends on: Xlib (libX11) only.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "winapi/x11/x11_backend.h"
#include "winapi/x11/x11_internal.h"

namespace w32 {
namespace x11 {

// The pointer refers to a record inside the windows_ map, so it stays valid while other windows
// come and go, until this window's own record is erased. The origin is always 0,0 because each
// window has a framebuffer of its own; a null origin is accepted. The result is null when the id
// has no record and ForeignWindow refuses it.
Framebuffer* X11Display::Pixels(NativeId id, POINT* origin) {
    if (id == 0) id = root_;  // the screen's own device context draws on the root window
    NativeWindow* window = Find(id);
    if (!window && !ForeignWindow(id, nullptr)) return nullptr;
    // Looked up again because an id without a record at first may have one once ForeignWindow has
    // succeeded.
    window = Find(id);
    if (!window) return nullptr;
    if (origin) {
        origin->x = 0;
        origin->y = 0;
    }
    return &window->pixels;
}

// Copies the part of area that lies inside the framebuffer and only queues the requests; BeginPoll
// sends them on.
void X11Display::Present(NativeId id, const RECT& area) {
    if (id == 0) id = root_;
    NativeWindow* window = Find(id);
    if (!window || window->gone || ConnectionLost) return;
    // PutPixels indexes the framebuffer by this rectangle without checks of its own, so it has to
    // be clipped here. In an 800 by 600 framebuffer, {-10, 590, 50, 620} becomes {0, 590, 50,
    // 600}; a rectangle wholly outside ends up empty and is dropped.
    RECT clip = area;
    if (clip.left < 0) clip.left = 0;
    if (clip.top < 0) clip.top = 0;
    if (clip.right > window->pixels.width) clip.right = window->pixels.width;
    if (clip.bottom > window->pixels.height) clip.bottom = window->pixels.height;
    if (clip.right <= clip.left || clip.bottom <= clip.top) return;
    PutPixels(*window, clip);
    // The overlay exists only on the window, so a copy that touches its box has just painted over
    // it and the box must be drawn again. Copies elsewhere leave it alone.
    if (options_.fps && font_ && id == fpsWindow_ && Intersects(clip, window->fpsBox)) DrawFps(*window);
    // The overlay follows the window presented last. As fpsWindow_ is set only here, a nonzero
    // value implies that font_ is loaded, which UpdateFps relies on.
    if (options_.fps && font_ && fpsWindow_ != id) {
        fpsWindow_ = id;
        DrawFps(*window);
    }
    presentsSinceFlush_++;
}

void X11Display::BeginPoll() {
    if (ConnectionLost) return;
    // Counts polls, not presents, so the rate shown is that of the program's message loop.
    ++frames_;
    if (options_.fps) UpdateFps();
    // Keep the server no more than a few frames behind us, so input is
    // answered at once and the picture does not lag.
    if (presentsSinceFlush_ > 0) {
        // XSync waits until the server has handled everything sent, which XFlush does not. Only
        // polls that follow a present count: seven of them flush and the eighth waits.
        if (++framesSinceSync_ >= 8) {
            XSync(display_, False);
            framesSinceSync_ = 0;
        } else {
            XFlush(display_);
        }
        presentsSinceFlush_ = 0;
    }
}

// Edges on the right and bottom are exclusive, so rectangles that merely touch do not intersect.
// The initial all-zero fpsBox meets no clipped rectangle.
bool X11Display::Intersects(const RECT& a, const RECT& b) {
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

// Decides whether PutPixels may hand the framebuffer's memory to Xlib as it is. Palette indices
// need a depth of 8; colours need the 0xRRGGBB masks and four bytes per pixel.
bool X11Display::DirectLayout(const NativeWindow& window) {
    if (window.pixels.indexed) return window.depth == 8;
    if (window.visual->c_class != TrueColor && window.visual->c_class != DirectColor) return false;
    if (window.visual->red_mask != 0xFF0000 || window.visual->green_mask != 0xFF00 ||
        window.visual->blue_mask != 0xFF)
        return false;
    // Depth alone does not settle this: a server may store depth 24 in 24 or in 32 bits per pixel,
    // and the packed form has to be converted.
    return BitsPerPixel(window.depth) == 32;
}

// An unlisted depth gives 0, which sends DirectLayout to the converting path.
int X11Display::BitsPerPixel(int depth) const {
    const auto found = bitsPerPixel_.find(depth);
    return found == bitsPerPixel_.end() ? 0 : found->second;
}

void X11Display::StorePalette(NativeWindow& window) {
    if (!window.ownColormap) return;
    // Presents are frequent and palette changes rare, so the 256 colours are sent only when they
    // differ from the last ones stored. paletteStored forces the first store, even of an all-zero
    // palette that already equals installed.
    if (window.paletteStored &&
        std::memcmp(window.installed, window.pixels.palette, sizeof window.installed) == 0)
        return;
    XColor colours[256];
    for (int i = 0; i < 256; ++i) {
        colours[i].pixel = static_cast<unsigned long>(i);
        // X colour channels have 16 bits; multiplying by 257 repeats the byte, so 0x80 becomes
        // 0x8080 and 0xFF becomes the full 0xFFFF.
        colours[i].red = static_cast<unsigned short>(window.pixels.palette[i].peRed * 257);
        colours[i].green = static_cast<unsigned short>(window.pixels.palette[i].peGreen * 257);
        colours[i].blue = static_cast<unsigned short>(window.pixels.palette[i].peBlue * 257);
        colours[i].flags = DoRed | DoGreen | DoBlue;
    }
    XStoreColors(display_, window.colormap, colours, 256);
    if (!window.own) {
        XSetWindowColormap(display_, window.xid, window.colormap);
        XInstallColormap(display_, window.colormap);
    }
    // DrawFps also reads this copy to choose its colours, so it must match what the colormap
    // holds.
    std::memcpy(window.installed, window.pixels.palette, sizeof window.installed);
    window.paletteStored = true;
}

// Expects a non-empty clip inside the framebuffer, as Present provides.
void X11Display::PutPixels(NativeWindow& window, const RECT& clip) {
    Framebuffer& pixels = window.pixels;
    const int width = clip.right - clip.left;
    const int height = clip.bottom - clip.top;
    if (pixels.indexed) StorePalette(window);
    if (DirectLayout(window)) {
        const void* data = pixels.indexed ? static_cast<const void*>(pixels.index.data())
                                          : static_cast<const void*>(pixels.rgb.data());
        // The cached image points into the framebuffer's vector, so it is rebuilt when that
        // storage has moved or the size has changed.
        if (!window.image || window.imageData != data || window.image->width != pixels.width ||
            window.image->height != pixels.height) {
            if (window.image) {
                // XDestroyImage frees the data pointer too, but the framebuffer owns these pixels;
                // clearing it first prevents that.
                window.image->data = nullptr;
                XDestroyImage(window.image);
            }
            const int bits = pixels.indexed ? 8 : 32;
            window.image = XCreateImage(display_, window.visual, static_cast<unsigned>(window.depth), ZPixmap, 0,
                                        static_cast<char*>(const_cast<void*>(data)),
                                        static_cast<unsigned>(pixels.width), static_cast<unsigned>(pixels.height),
                                        bits, pixels.width * (bits / 8));
            if (!window.image) return;
            window.image->byte_order = LSBFirst;  // our uint32 pixels, on a little-endian host
            window.imageData = data;
        }
        XPutImage(display_, window.xid, window.gc, window.image, clip.left, clip.top, clip.left, clip.top,
                  static_cast<unsigned>(width), static_cast<unsigned>(height));
        return;
    }
    // Any other visual: convert the rectangle.
    XImage* image = XCreateImage(display_, window.visual, static_cast<unsigned>(window.depth), ZPixmap, 0, nullptr,
                                 static_cast<unsigned>(width), static_cast<unsigned>(height), 32, 0);
    if (!image) return;
    // Xlib computed bytes_per_line with rows padded to 32 bits: five pixels of 16 bits take 12
    // bytes, not 10. scratch_ keeps its capacity between calls.
    scratch_.assign(static_cast<std::size_t>(image->bytes_per_line) * static_cast<std::size_t>(height), 0);
    image->data = scratch_.data();
    const x11::Channel red = x11::ChannelFromMask(window.visual->red_mask);
    const x11::Channel green = x11::ChannelFromMask(window.visual->green_mask);
    const x11::Channel blue = x11::ChannelFromMask(window.visual->blue_mask);
    for (int y = 0; y < height; ++y) {
        const std::size_t row = static_cast<std::size_t>(clip.top + y) * static_cast<std::size_t>(pixels.width);
        for (int x = 0; x < width; ++x) {
            const std::size_t at = row + static_cast<std::size_t>(clip.left + x);
            std::uint32_t rgb;
            if (pixels.indexed) {
                const PALETTEENTRY& entry = pixels.palette[pixels.index[at]];
                rgb = (static_cast<std::uint32_t>(entry.peRed) << 16) |
                      (static_cast<std::uint32_t>(entry.peGreen) << 8) | entry.peBlue;
            } else {
                rgb = pixels.rgb[at];
            }
            XPutPixel(image, x, y, x11::PackPixel(rgb, red, green, blue));
        }
    }
    XPutImage(display_, window.xid, window.gc, image, 0, 0, clip.left, clip.top, static_cast<unsigned>(width),
              static_cast<unsigned>(height));
    // scratch_ owns this memory, so it is detached before the image is destroyed.
    image->data = nullptr;
    XDestroyImage(image);
}

void X11Display::UpdateFps() {
    const std::uint64_t now = HostMonotonicMicroseconds();
    const std::uint64_t elapsed = now - fpsStart_;
    if (elapsed < 500000) return;
    // 30 polls in 500000 microseconds give 60.0 fps.
    const double rate = static_cast<double>(frames_ - fpsFrames_) * 1e6 / static_cast<double>(elapsed);
    std::snprintf(fpsText_, sizeof fpsText_, "%.1f fps", rate);
    fpsStart_ = now;
    fpsFrames_ = frames_;
    if (NativeWindow* window = Find(fpsWindow_)) {
        if (!window->gone) DrawFps(*window);
    }
}

void X11Display::DrawFps(NativeWindow& window) {
    const int length = static_cast<int>(std::strlen(fpsText_));
    const int textWidth = XTextWidth(font_, fpsText_, length);
    const int boxWidth = textWidth + 8;
    const int boxHeight = font_->ascent + font_->descent + 6;
    // Bottom left, where XScreenSaver's hacks show theirs.
    const int left = 4;
    // In a 600-pixel-high window, a font with ascent 11 and descent 2 gives a box height of 19 and
    // a top of 577.
    const int top = std::max(0, window.pixels.height - boxHeight - 4);
    // The box is only drawn on the window, never into its framebuffer.
    unsigned long black = BlackPixel(display_, screen_);
    unsigned long white = WhitePixel(display_, screen_);
    if (window.ownColormap) {
        // The window shows the program's palette: its darkest and
        // brightest entries.
        int darkest = 0, brightest = 0;
        for (int i = 0; i < 256; ++i) {
            const PALETTEENTRY& e = window.installed[i];
            const int sum = e.peRed + e.peGreen + e.peBlue;
            const PALETTEENTRY& d = window.installed[darkest];
            const PALETTEENTRY& b = window.installed[brightest];
            if (sum < d.peRed + d.peGreen + d.peBlue) darkest = i;
            if (sum > b.peRed + b.peGreen + b.peBlue) brightest = i;
        }
        black = static_cast<unsigned long>(darkest);
        white = static_cast<unsigned long>(brightest);
    }
    // Changing the shared graphics context does not disturb the picture, since XPutImage ignores
    // font and foreground for ZPixmap images.
    XSetFont(display_, window.gc, font_->fid);
    XSetForeground(display_, window.gc, black);
    XFillRectangle(display_, window.xid, window.gc, left, top, static_cast<unsigned>(boxWidth),
                   static_cast<unsigned>(boxHeight));
    XSetForeground(display_, window.gc, white);
    XDrawString(display_, window.xid, window.gc, left + 4, top + 3 + font_->ascent, fpsText_, length);
    window.fpsBox = {left, top, left + boxWidth, top + boxHeight};
}

void X11Display::FillBlack(NativeWindow& window, int x, int y, int width, int height) {
    Framebuffer& pixels = window.pixels;
    // The exposed rectangle may reach beyond the framebuffer: x 790 and width 20 in an 800-pixel
    // row clear columns 790 to 799.
    const int right = std::min(x + width, pixels.width);
    const int bottom = std::min(y + height, pixels.height);
    for (int row = std::max(y, 0); row < bottom; ++row) {
        for (int column = std::max(x, 0); column < right; ++column) {
            const std::size_t at =
                static_cast<std::size_t>(row) * static_cast<std::size_t>(pixels.width) +
                static_cast<std::size_t>(column);
            if (pixels.indexed) pixels.index[at] = 0;
            else pixels.rgb[at] = 0;
        }
    }
}

}  // namespace x11
}  // namespace w32
