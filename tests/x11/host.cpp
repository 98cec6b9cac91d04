// A small X client for the end-to-end tests, on $DISPLAY:
//
//   x11_host window W H [TITLE]   maps a window (the preview's host), prints
//                                 its id, then obeys lines on standard input:
//                                 "destroy" destroys it, "quit" or end of
//                                 input ends the client (and the window).
//   x11_host colours ID           prints "distinct N lit M": the number of
//                                 distinct pixel values in the window and of
//                                 pixels that are not black.
//   x11_host outside ID X Y W H   the same, for the pixels outside that
//                                 rectangle of the window.
//   x11_host watch ID SECONDS     for SECONDS, prints "T LIT" for one sample
//                                 after another: the seconds since the start
//                                 and the window's pixels that are not black.
//   x11_host close ID             asks the window to close, as a window
//                                 manager's close box does (WM_DELETE_WINDOW).
//   x11_host exists ID            exit code 0 when the window exists.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <set>
#include <string>

namespace {

int Fail(const char* what) {
    std::fprintf(stderr, "x11_host: %s\n", what);
    return 2;
}

bool g_error = false;
int OnError(Display*, XErrorEvent*) {
    g_error = true;
    return 0;
}

int HostWindow(Display* display, int width, int height, const char* title) {
    const Window window =
        XCreateSimpleWindow(display, DefaultRootWindow(display), 20, 20, static_cast<unsigned>(width),
                            static_cast<unsigned>(height), 0, BlackPixel(display, DefaultScreen(display)),
                            BlackPixel(display, DefaultScreen(display)));
    XStoreName(display, window, title);
    XMapWindow(display, window);
    XSync(display, False);
    std::printf("%lu\n", window);
    std::fflush(stdout);
    std::string line;
    while (std::getline(std::cin, line)) {
        if (line == "destroy") {
            XDestroyWindow(display, window);
            XSync(display, False);
            std::printf("destroyed\n");
            std::fflush(stdout);
        } else if (line == "quit") {
            break;
        }
    }
    return 0;
}

// The window's pixels, or null with the reason on standard error.
XImage* ReadWindow(Display* display, Window window) {
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(display, window, &attributes) || g_error) {
        Fail("no such window");
        return nullptr;
    }
    XImage* image = XGetImage(display, window, 0, 0, static_cast<unsigned>(attributes.width),
                              static_cast<unsigned>(attributes.height), AllPlanes, ZPixmap);
    if (!image) Fail("cannot read the window");
    return image;
}

// Counts over the whole window, or (outside) only the pixels outside the
// rectangle x, y, w, h of it.
int Colours(Display* display, Window window, bool outside = false, int ox = 0, int oy = 0, int ow = 0, int oh = 0) {
    XImage* image = ReadWindow(display, window);
    if (!image) return 2;
    std::set<unsigned long> distinct;
    long lit = 0;
    for (int y = 0; y < image->height; ++y) {
        for (int x = 0; x < image->width; ++x) {
            if (outside && x >= ox && x < ox + ow && y >= oy && y < oy + oh) continue;
            const unsigned long pixel = XGetPixel(image, x, y);
            distinct.insert(pixel);
            lit += pixel != BlackPixel(display, DefaultScreen(display));
        }
    }
    XDestroyImage(image);
    std::printf("distinct %zu lit %ld\n", distinct.size(), lit);
    return 0;
}

// The window's pixels that are not black, as Colours counts them, or -1
// where it cannot be read.
long LitPixels(Display* display, Window window) {
    XImage* image = ReadWindow(display, window);
    if (!image) return -1;
    const unsigned long black = BlackPixel(display, DefaultScreen(display));
    const std::uint32_t one = 1;
    const bool littleHost = *reinterpret_cast<const unsigned char*>(&one) == 1;
    const bool raw = image->bits_per_pixel == 32 && image->byte_order == (littleHost ? LSBFirst : MSBFirst);
    // The bits of the window's depth, as XGetPixel keeps them.
    const std::uint32_t depthBits = image->depth >= 32 ? 0xFFFFFFFFu : (1u << image->depth) - 1;
    long lit = 0;
    for (int y = 0; y < image->height; ++y) {
        if (raw) {
            // Read straight from the rows: a sample must be quick.
            const char* row = image->data + static_cast<long>(y) * image->bytes_per_line;
            for (int x = 0; x < image->width; ++x) {
                std::uint32_t pixel;
                std::memcpy(&pixel, row + 4 * x, 4);
                lit += (pixel & depthBits) != black;
            }
        } else {
            for (int x = 0; x < image->width; ++x) lit += XGetPixel(image, x, y) != black;
        }
    }
    XDestroyImage(image);
    return lit;
}

int Watch(Display* display, Window window, double seconds) {
    using Clock = std::chrono::steady_clock;
    const auto start = Clock::now();
    for (;;) {
        const double t = std::chrono::duration<double>(Clock::now() - start).count();
        if (t > seconds) return 0;
        const long lit = LitPixels(display, window);
        if (lit < 0) return 2;  // the reason is given
        std::printf("%.4f %ld\n", t, lit);
        std::fflush(stdout);
    }
}

int Close(Display* display, Window window) {
    XEvent message;
    std::memset(&message, 0, sizeof message);
    message.xclient.type = ClientMessage;
    message.xclient.window = window;
    message.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    message.xclient.format = 32;
    message.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
    message.xclient.data.l[1] = CurrentTime;
    XSendEvent(display, window, False, NoEventMask, &message);
    XSync(display, False);
    return g_error ? Fail("no such window") : 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) return Fail("usage: x11_host window W H [TITLE] | colours ID | watch ID SECONDS | close ID | exists ID");
    Display* display = XOpenDisplay(nullptr);
    if (!display) return Fail("cannot open the display");
    XSetErrorHandler(OnError);
    const std::string command = argv[1];
    int result = 2;
    if (command == "window" && argc >= 4) {
        result = HostWindow(display, std::atoi(argv[2]), std::atoi(argv[3]), argc >= 5 ? argv[4] : "host");
    } else {
        const Window window = static_cast<Window>(std::strtoul(argv[2], nullptr, 0));
        if (command == "colours") result = Colours(display, window);
        else if (command == "outside" && argc >= 7)
            result = Colours(display, window, true, std::atoi(argv[3]), std::atoi(argv[4]), std::atoi(argv[5]),
                             std::atoi(argv[6]));
        else if (command == "watch" && argc >= 4) result = Watch(display, window, std::atof(argv[3]));
        else if (command == "close") result = Close(display, window);
        else if (command == "exists") {
            XWindowAttributes attributes;
            result = XGetWindowAttributes(display, window, &attributes) && !g_error ? 0 : 1;
        }
    }
    XCloseDisplay(display);
    return result;
}
