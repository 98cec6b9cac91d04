// The message box of the X11 backend: the text in the core "fixed" font
// (Latin-1 bytes; other encodings show as such), one OK button, centred on
// the screen, modal for the whole program.
#include "winapi/x11/x11_message_box.h"

#include "winapi/core/kernel_host.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>
#include <poll.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace w32 {
namespace x11 {

namespace {

std::vector<std::string> SplitLines(const char* text) {
    std::vector<std::string> lines;
    std::string line;
    for (const char* p = text; *p; ++p) {
        if (*p == '\r') continue;
        if (*p == '\n') {
            lines.push_back(line);
            line.clear();
        } else {
            line.push_back(*p);
        }
    }
    lines.push_back(line);
    return lines;
}

struct Layout {
    int width = 0;
    int height = 0;
    int lineHeight = 0;
    int ascent = 0;
    int buttonX = 0, buttonY = 0, buttonW = 0, buttonH = 0;
};

constexpr int kMargin = 16;

Layout LayOut(XFontStruct* font, const std::vector<std::string>& lines) {
    Layout layout;
    layout.ascent = font ? font->ascent : 10;
    layout.lineHeight = font ? font->ascent + font->descent : 13;
    int textWidth = 0;
    for (const std::string& line : lines) {
        const int w = font ? XTextWidth(font, line.c_str(), static_cast<int>(line.size()))
                           : static_cast<int>(line.size()) * 6;
        textWidth = std::max(textWidth, w);
    }
    layout.buttonW = 80;
    layout.buttonH = layout.lineHeight + 10;
    layout.width = std::max(textWidth + 2 * kMargin, layout.buttonW + 2 * kMargin);
    layout.width = std::max(layout.width, 200);
    const int textHeight = layout.lineHeight * static_cast<int>(lines.size());
    layout.height = kMargin + textHeight + kMargin + layout.buttonH + kMargin;
    layout.buttonX = (layout.width - layout.buttonW) / 2;
    layout.buttonY = layout.height - kMargin - layout.buttonH;
    return layout;
}

void Paint(::Display* display, ::Window window, GC gc, XFontStruct* font, const Layout& layout,
           const std::vector<std::string>& lines, unsigned long black, unsigned long white, unsigned long grey,
           bool pressed) {
    XSetForeground(display, gc, white);
    XFillRectangle(display, window, gc, 0, 0, static_cast<unsigned>(layout.width),
                   static_cast<unsigned>(layout.height));
    XSetForeground(display, gc, black);
    int y = kMargin + layout.ascent;
    for (const std::string& line : lines) {
        XDrawString(display, window, gc, kMargin, y, line.c_str(), static_cast<int>(line.size()));
        y += layout.lineHeight;
    }
    XSetForeground(display, gc, pressed ? black : grey);
    XFillRectangle(display, window, gc, layout.buttonX, layout.buttonY, static_cast<unsigned>(layout.buttonW),
                   static_cast<unsigned>(layout.buttonH));
    XSetForeground(display, gc, black);
    XDrawRectangle(display, window, gc, layout.buttonX, layout.buttonY, static_cast<unsigned>(layout.buttonW),
                   static_cast<unsigned>(layout.buttonH));
    const char* ok = "OK";
    const int okWidth = font ? XTextWidth(font, ok, 2) : 12;
    XSetForeground(display, gc, pressed ? white : black);
    XDrawString(display, window, gc, layout.buttonX + (layout.buttonW - okWidth) / 2,
                layout.buttonY + (layout.buttonH - layout.lineHeight) / 2 + layout.ascent, ok, 2);
    XFlush(display);
}

bool InButton(const Layout& layout, int x, int y) {
    return x >= layout.buttonX && x < layout.buttonX + layout.buttonW && y >= layout.buttonY &&
           y < layout.buttonY + layout.buttonH;
}

}  // namespace

bool RunMessageBox(::Display* display, const MessageBoxRequest& request, std::deque<XEvent>* deferred,
                   const volatile std::sig_atomic_t* stop, const volatile bool* connectionLost) {
    if (display == nullptr || *connectionLost) return false;
    const int screen = DefaultScreen(display);
    const ::Window root = RootWindow(display, screen);
    const unsigned long black = BlackPixel(display, screen);
    const unsigned long white = WhitePixel(display, screen);
    unsigned long grey = white;
    XColor colour;
    if (XParseColor(display, DefaultColormap(display, screen), "#d4d0c8", &colour) &&
        XAllocColor(display, DefaultColormap(display, screen), &colour)) {
        grey = colour.pixel;
    }

    XFontStruct* font = XLoadQueryFont(display, "fixed");
    const std::vector<std::string> lines = SplitLines(request.text ? request.text : "");
    const Layout layout = LayOut(font, lines);

    XSetWindowAttributes attributes;
    std::memset(&attributes, 0, sizeof attributes);
    attributes.background_pixel = white;
    attributes.border_pixel = black;
    attributes.override_redirect = request.aboveEverything ? True : False;
    attributes.event_mask = ExposureMask | KeyPressMask | ButtonPressMask | ButtonReleaseMask | StructureNotifyMask;
    const int x = (DisplayWidth(display, screen) - layout.width) / 2;
    const int y = (DisplayHeight(display, screen) - layout.height) / 2;
    const ::Window window =
        XCreateWindow(display, root, x, y, static_cast<unsigned>(layout.width), static_cast<unsigned>(layout.height), 1,
                      CopyFromParent, InputOutput, CopyFromParent,
                      CWBackPixel | CWBorderPixel | CWOverrideRedirect | CWEventMask, &attributes);

    const char* title = request.caption ? request.caption : "Error";
    XStoreName(display, window, title);
    XClassHint classHint;
    std::string resName = CurrentProgramNames().name + "-message";
    std::string resClass = CurrentProgramNames().resourceClass;
    classHint.res_name = resName.data();
    classHint.res_class = resClass.data();
    XSetClassHint(display, window, &classHint);
    XSizeHints* sizeHints = XAllocSizeHints();
    if (sizeHints) {
        sizeHints->flags = PPosition | PMinSize | PMaxSize;
        sizeHints->x = x;
        sizeHints->y = y;
        sizeHints->min_width = sizeHints->max_width = layout.width;
        sizeHints->min_height = sizeHints->max_height = layout.height;
        XSetWMNormalHints(display, window, sizeHints);
        XFree(sizeHints);
    }
    Atom deleteWindow = XInternAtom(display, "WM_DELETE_WINDOW", False);
    XSetWMProtocols(display, window, &deleteWindow, 1);
    Atom dialogType = XInternAtom(display, "_NET_WM_WINDOW_TYPE_DIALOG", False);
    XChangeProperty(display, window, XInternAtom(display, "_NET_WM_WINDOW_TYPE", False), XA_ATOM, 32,
                    PropModeReplace, reinterpret_cast<unsigned char*>(&dialogType), 1);

    GC gc = XCreateGC(display, window, 0, nullptr);
    if (font) XSetFont(display, gc, font->fid);
    XMapRaised(display, window);
    XFlush(display);

    bool done = false;
    bool pressed = false;
    bool mapped = false;
    const int fd = ConnectionNumber(display);
    while (!done && !*stop && !*connectionLost) {
        if (XPending(display) == 0) {
            if (*connectionLost) break;
            pollfd descriptor = {fd, POLLIN, 0};
            poll(&descriptor, 1, 100);
            continue;
        }
        XEvent event;
        XNextEvent(display, &event);
        if (event.xany.window != window) {
            deferred->push_back(event);
            continue;
        }
        switch (event.type) {
        case MapNotify:
            if (!mapped) {
                mapped = true;
                // Keys go to the box while it is up.
                XSetInputFocus(display, window, RevertToPointerRoot, CurrentTime);
            }
            break;
        case Expose:
            if (event.xexpose.count == 0) Paint(display, window, gc, font, layout, lines, black, white, grey, pressed);
            break;
        case ButtonPress:
            if (event.xbutton.button == Button1 && InButton(layout, event.xbutton.x, event.xbutton.y)) {
                pressed = true;
                Paint(display, window, gc, font, layout, lines, black, white, grey, pressed);
            }
            break;
        case ButtonRelease:
            if (event.xbutton.button == Button1 && pressed) {
                if (InButton(layout, event.xbutton.x, event.xbutton.y)) done = true;
                pressed = false;
                if (!done) Paint(display, window, gc, font, layout, lines, black, white, grey, pressed);
            }
            break;
        case KeyPress: {
            const KeySym key = XLookupKeysym(&event.xkey, 0);
            if (key == XK_Return || key == XK_KP_Enter || key == XK_Escape || key == XK_space) done = true;
            break;
        }
        case ClientMessage:
            if (static_cast<Atom>(event.xclient.data.l[0]) == deleteWindow) done = true;
            break;
        case DestroyNotify:
            done = true;
            break;
        default:
            break;
        }
    }
    if (!*connectionLost) {
        XFreeGC(display, gc);
        XDestroyWindow(display, window);
        if (font) XFreeFont(display, font);
        XSync(display, False);
        // Events for the destroyed box are of no further use.
        XEvent event;
        while (XCheckWindowEvent(display, window, ~0L, &event)) {
        }
    }
    return true;
}

}  // namespace x11
}  // namespace w32
