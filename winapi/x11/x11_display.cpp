// The X11 display backend.
//
// What it does: every top-level window of the layer is an X window with a
// framebuffer of its own size; Present copies a rectangle of it to the
// window with XPutImage (no MIT-SHM: the frames are small sprite
// rectangles). A WS_POPUP window that covers the screen is an
// override-redirect window that grabs keyboard and pointer while shown; all
// others are ordinary managed windows whose close box arrives as Close.
// Foreign windows (the root window, XScreenSaver's window, any window by
// number) are drawn into with the same XPutImage; their destruction arrives
// as Gone. Exposed areas of our own windows are reported, not repainted.
// SIGTERM, SIGINT, SIGHUP, SIGQUIT and SIGALRM become one Terminate event; a lost connection becomes
// Gone for every window and Terminate, never an exit inside Xlib (SIGPIPE
// is ignored for that).
//
// Limitations: true-colour visuals of any channel layout and 8-bit
// PseudoColor (the realised palette becomes a private colormap); other
// visuals (StaticGray, 1-bit) are not supported. One screen: the default
// screen of the display. The frame-rate overlay and the message box use the
// core "fixed" font, Latin-1 only. No input method: keys are keysyms taken
// without modifiers.
//
// Depends on: Xlib (libX11) only.
#include "winapi/x11/x11_display.h"

#include <poll.h>
#include <signal.h>
#include <sys/time.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <map>
#include <string>

#include "winapi/core/dialog_template.h"
#include "winapi/core/kernel_host.h"
#include "winapi/w32user.h"
#include "winapi/x11/x11_internal.h"

namespace w32 {
namespace {
// Xlib's headers define FocusIn and FocusOut as macros.
constexpr EventKind kFocusInEvent = EventKind::FocusIn;
constexpr EventKind kFocusOutEvent = EventKind::FocusOut;
}  // namespace
}  // namespace w32

#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

#include "winapi/x11/x11_message_box.h"

namespace w32 {
namespace {

// Process-wide flags set from signal handlers and Xlib's error handlers.
volatile std::sig_atomic_t g_terminateRequested = 0;
volatile bool g_connectionLost = false;
// The last protocol error, for the trapped requests.
int g_errorCode = 0;
XID g_errorResource = 0;

void OnTerminateSignal(int) { g_terminateRequested = 1; }

int OnXError(::Display*, XErrorEvent* error) {
    // Foreign windows may vanish at any moment; every error is recorded and
    // the request that caused it is simply lost.
    g_errorCode = error->error_code;
    g_errorResource = error->resourceid;
    return 0;
}

int OnXIOError(::Display*) {
    g_connectionLost = true;
    return 0;
}

void OnXIOErrorExit(::Display*, void*) {
    // Returning leaves the connection marked dead; the backend stops using
    // it and the program ends through its own path.
    g_connectionLost = true;
}

std::uint64_t MonotonicMicroseconds() {
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<std::uint64_t>(now.tv_sec) * 1000000u + static_cast<std::uint64_t>(now.tv_nsec) / 1000u;
}

struct NativeWindow {
    ::Window xid = 0;
    bool own = false;         // created through CreateNative
    bool host = false;        // the -window mode's window, treated as foreign by the core
    bool fullScreen = false;  // override-redirect, grabs input while mapped
    bool mapped = false;
    bool gone = false;
    bool gotGone = false;     // Gone already reported
    int width = 1;
    int height = 1;
    Visual* visual = nullptr;
    int depth = 0;
    Colormap colormap = 0;    // private colormap on a palette display
    bool ownColormap = false;
    PALETTEENTRY installed[256] = {};
    bool paletteStored = false;
    GC gc = nullptr;
    Framebuffer pixels;
    XImage* image = nullptr;  // wraps pixels directly when the visual allows
    const void* imageData = nullptr;
    RECT fpsBox = {0, 0, 0, 0};
};

class X11Display final : public Display {
public:
    X11Display(::Display* display, const X11Options& options) : display_(display), options_(options) {
        screen_ = DefaultScreen(display_);
        root_ = RootWindow(display_, screen_);
        visual_ = DefaultVisual(display_, screen_);
        depth_ = DefaultDepth(display_, screen_);
        palette_ = visual_->c_class == PseudoColor && depth_ == 8;
        deleteWindow_ = XInternAtom(display_, "WM_DELETE_WINDOW", False);
        protocols_ = XInternAtom(display_, "WM_PROTOCOLS", False);
        classAtom_ = XInternAtom(display_, "_TESSIVANE_WINDOW_CLASS", False);
        netWmNameAtom_ = XInternAtom(display_, "_NET_WM_NAME", False);
        utf8StringAtom_ = XInternAtom(display_, "UTF8_STRING", False);
        startMicroseconds_ = MonotonicMicroseconds();
        trace_ = std::getenv("TESSIVANE_X11_TRACE") != nullptr;
        // A held key repeats as presses alone, as Windows repeats
        // WM_KEYDOWN, not as release and press pairs.
        Bool detectable = False;
        XkbSetDetectableAutoRepeat(display_, True, &detectable);
        fpsStart_ = startMicroseconds_;
        MakeInvisibleCursor();
        if (options_.fps) {
            font_ = XLoadQueryFont(display_, "fixed");
            if (!font_) std::fputs("tessivane: no \"fixed\" font, frame rate not shown\n", stderr);
        }
    }

    ~X11Display() override {
        if (g_connectionLost) {
            for (auto& entry : windows_) ReleaseClientSide(entry.second);
            return;
        }
        for (auto& entry : windows_) ReleaseWindow(entry.second, entry.second.own || entry.second.host);
        if (font_) XFreeFont(display_, font_);
        if (invisibleCursor_) XFreeCursor(display_, invisibleCursor_);
        XCloseDisplay(display_);
    }

    bool Start() {
        if (options_.mode == X11Mode::Root) {
            target_ = root_;
        } else if (options_.mode == X11Mode::Foreign) {
            // Whether it exists is the program's question, as for "/p ID":
            // its window creation fails when it does not.
            target_ = static_cast<::Window>(options_.windowId);
        } else if (options_.mode == X11Mode::OwnWindow) {
            target_ = CreateHostWindow();
        }
        return true;
    }

    NativeId Target() const { return target_; }

    int ScreenWidth() override { return DisplayWidth(display_, screen_); }
    int ScreenHeight() override { return DisplayHeight(display_, screen_); }
    bool PaletteDisplay() override { return palette_; }

    NativeId CreateNative(const RECT& screenRect, DWORD style, DWORD exStyle, const char* title) override {
        if (g_connectionLost) return 0;
        const int x = screenRect.left;
        const int y = screenRect.top;
        const int width = screenRect.right - screenRect.left;
        const int height = screenRect.bottom - screenRect.top;
        const bool fullScreen = (style & WS_POPUP) && (exStyle & WS_EX_TOPMOST) && x <= 0 && y <= 0 &&
                                screenRect.right >= ScreenWidth() && screenRect.bottom >= ScreenHeight();

        NativeWindow window;
        window.own = true;
        window.fullScreen = fullScreen;
        window.width = width > 0 ? width : 1;
        window.height = height > 0 ? height : 1;
        window.visual = visual_;
        window.depth = depth_;

        XSetWindowAttributes attributes;
        std::memset(&attributes, 0, sizeof attributes);
        attributes.background_pixel = BlackPixel(display_, screen_);
        attributes.border_pixel = BlackPixel(display_, screen_);
        attributes.override_redirect = fullScreen ? True : False;
        attributes.event_mask = KeyPressMask | KeyReleaseMask | ButtonPressMask | ButtonReleaseMask |
                                PointerMotionMask | ExposureMask | StructureNotifyMask | FocusChangeMask;
        unsigned long mask = CWBackPixel | CWBorderPixel | CWOverrideRedirect | CWEventMask;
        if (palette_) {
            window.colormap = XCreateColormap(display_, root_, visual_, AllocAll);
            window.ownColormap = true;
            attributes.colormap = window.colormap;
            mask |= CWColormap;
        }
        window.xid = XCreateWindow(display_, root_, x, y, static_cast<unsigned>(window.width),
                                   static_cast<unsigned>(window.height), 0, depth_, InputOutput, visual_, mask,
                                   &attributes);
        if (window.xid == 0) return 0;
        XStoreName(display_, window.xid, title ? title : "");
        SetClassHint(window.xid);
        XSetWMProtocols(display_, window.xid, &deleteWindow_, 1);
        if (!fullScreen) {
            XSizeHints* hints = XAllocSizeHints();
            if (hints) {
                hints->flags = USPosition | USSize;
                hints->x = x;
                hints->y = y;
                hints->width = window.width;
                hints->height = window.height;
                XSetWMNormalHints(display_, window.xid, hints);
                XFree(hints);
            }
        }
        if (!cursorVisible_) XDefineCursor(display_, window.xid, invisibleCursor_);
        window.gc = XCreateGC(display_, window.xid, 0, nullptr);
        window.pixels.Resize(window.width, window.height, palette_);
        const NativeId id = window.xid;
        windows_[id] = std::move(window);
        return id;
    }

    void ShowNative(NativeId id, bool visible) override {
        NativeWindow* window = Find(id);
        if (!window || !window->own || window->gone || g_connectionLost) return;
        if (visible == window->mapped) return;
        window->mapped = visible;
        if (!visible) {
            if (window->fullScreen) {
                XUngrabKeyboard(display_, CurrentTime);
                XUngrabPointer(display_, CurrentTime);
            }
            XUnmapWindow(display_, window->xid);
            XFlush(display_);
            return;
        }
        NoteKeysHeld();
        XMapRaised(display_, window->xid);
        if (window->ownColormap && window->fullScreen) XInstallColormap(display_, window->colormap);
        WaitForMap(window->xid);
        if (window->fullScreen) Grab(*window);
        else XSetInputFocus(display_, window->xid, RevertToPointerRoot, CurrentTime);
    }

    void DestroyNative(NativeId id) override {
        auto found = windows_.find(id);
        if (found == windows_.end() || !found->second.own) return;
        if (!g_connectionLost) {
            if (found->second.fullScreen && found->second.mapped) {
                XUngrabKeyboard(display_, CurrentTime);
                XUngrabPointer(display_, CurrentTime);
            }
            ReleaseWindow(found->second, !found->second.gone);
            XFlush(display_);
        } else {
            ReleaseClientSide(found->second);
        }
        windows_.erase(found);
    }

    bool ForeignWindow(NativeId number, RECT* screenRect) override {
        if (g_connectionLost || number == 0 || number > 0x1FFFFFFFu) return false;
        NativeWindow* known = Find(number);
        if (known && known->gone) return false;
        if (known && known->own) return false;  // ours, not foreign
        const ::Window xid = static_cast<::Window>(number);
        XWindowAttributes attributes;
        if (!TrappedAttributes(xid, &attributes)) {
            if (known) MarkGone(*known);
            return false;
        }
        int rootX = 0, rootY = 0;
        ::Window child = 0;
        XTranslateCoordinates(display_, xid, root_, 0, 0, &rootX, &rootY, &child);
        if (screenRect) {
            screenRect->left = rootX;
            screenRect->top = rootY;
            screenRect->right = rootX + attributes.width;
            screenRect->bottom = rootY + attributes.height;
        }
        if (!known) AdoptForeign(xid, attributes);
        return true;
    }

    Framebuffer* Pixels(NativeId id, POINT* origin) override {
        if (id == 0) id = root_;  // the screen's own device context draws on the root window
        NativeWindow* window = Find(id);
        if (!window && !ForeignWindow(id, nullptr)) return nullptr;
        window = Find(id);
        if (!window) return nullptr;
        if (origin) {
            origin->x = 0;
            origin->y = 0;
        }
        return &window->pixels;
    }

    void Present(NativeId id, const RECT& area) override {
        if (id == 0) id = root_;
        NativeWindow* window = Find(id);
        if (!window || window->gone || g_connectionLost) return;
        RECT clip = area;
        if (clip.left < 0) clip.left = 0;
        if (clip.top < 0) clip.top = 0;
        if (clip.right > window->pixels.width) clip.right = window->pixels.width;
        if (clip.bottom > window->pixels.height) clip.bottom = window->pixels.height;
        if (clip.right <= clip.left || clip.bottom <= clip.top) return;
        PutPixels(*window, clip);
        if (options_.fps && font_ && id == fpsWindow_ && Intersects(clip, window->fpsBox)) DrawFps(*window);
        if (options_.fps && font_ && fpsWindow_ != id) {
            fpsWindow_ = id;
            DrawFps(*window);
        }
        presentsSinceFlush_++;
    }

    bool PollEvent(DisplayEvent* event) override {
        if (!ready_.empty()) {
            *event = ready_.front();
            ready_.pop_front();
            return true;
        }
        if (g_terminateRequested && !terminateSent_) {
            terminateSent_ = true;
            *event = DisplayEvent();
            event->kind = EventKind::Terminate;
            return true;
        }
        if (g_connectionLost) {
            ReportConnectionLost();
            if (!ready_.empty()) return PollEvent(event);
            return false;
        }
        while (!deferred_.empty() || XPending(display_) > 0) {
            XEvent xevent;
            if (!deferred_.empty()) {
                xevent = deferred_.front();
                deferred_.pop_front();
            } else {
                XNextEvent(display_, &xevent);
            }
            Translate(xevent);
            if (!ready_.empty()) {
                *event = ready_.front();
                ready_.pop_front();
                return true;
            }
            if (g_connectionLost) break;
        }
        if (g_connectionLost) return PollEvent(event);
        return false;
    }

    std::uint32_t TickCount() override {
        return static_cast<std::uint32_t>((MonotonicMicroseconds() - startMicroseconds_) / 1000u);
    }

    std::uint64_t Microseconds() override { return MonotonicMicroseconds() - startMicroseconds_; }

    void SystemTime(SYSTEMTIME* time) override { HostSystemTime(time); }

    void BeginPoll() override {
        if (g_connectionLost) return;
        ++frames_;
        if (options_.fps) UpdateFps();
        // Keep the server no more than a few frames behind us, so input is
        // answered at once and the picture does not lag.
        if (presentsSinceFlush_ > 0) {
            if (++framesSinceSync_ >= 8) {
                XSync(display_, False);
                framesSinceSync_ = 0;
            } else {
                XFlush(display_);
            }
            presentsSinceFlush_ = 0;
        }
    }

    void SetCursorVisible(bool visible) override {
        if (visible == cursorVisible_) return;
        cursorVisible_ = visible;
        if (g_connectionLost) return;
        for (auto& entry : windows_) {
            NativeWindow& window = entry.second;
            if (!window.own || window.gone) continue;
            if (visible) XUndefineCursor(display_, window.xid);
            else XDefineCursor(display_, window.xid, invisibleCursor_);
            if (window.fullScreen && window.mapped) {
                XChangeActivePointerGrab(display_, ButtonPressMask | ButtonReleaseMask | PointerMotionMask,
                                         visible ? 0 : invisibleCursor_, CurrentTime);
            }
        }
        XFlush(display_);
    }

    int MessageBox(const char* text, const char* caption) override {
        std::fprintf(stderr, "%s\n", text ? text : "");
        if (g_connectionLost) return IDOK;
        // A grabbed full-screen window would keep the box from its input and
        // cover it: let go while the box is up, and put the box above it.
        NativeWindow* grabbing = nullptr;
        for (auto& entry : windows_) {
            if (entry.second.fullScreen && entry.second.mapped && !entry.second.gone) grabbing = &entry.second;
        }
        if (grabbing) {
            XUngrabKeyboard(display_, CurrentTime);
            XUngrabPointer(display_, CurrentTime);
        }
        x11::MessageBoxRequest request;
        request.text = text;
        request.caption = caption;
        request.aboveEverything = grabbing != nullptr;
        x11::RunMessageBox(display_, request, &deferred_, &g_terminateRequested, &g_connectionLost);
        if (grabbing && !g_connectionLost) Grab(*grabbing);
        return IDOK;
    }

    std::vector<NativeId> ForeignTopLevelWindows() override {
        std::vector<NativeId> result;
        if (g_connectionLost) return result;
        ::Window rootReturn = 0, parent = 0;
        ::Window* children = nullptr;
        unsigned int count = 0;
        if (!XQueryTree(display_, root_, &rootReturn, &parent, &children, &count)) return result;
        // The server lists them bottom to top; callers want front to back.
        for (unsigned int i = count; i-- > 0;) {
            NativeWindow* known = Find(children[i]);
            if (known && known->own) continue;
            result.push_back(children[i]);
        }
        if (children) XFree(children);
        return result;
    }

    bool ForeignWindowText(NativeId id, std::string* title, std::string* className) override {
        if (g_connectionLost || id == 0 || id > 0x1FFFFFFFu) return false;
        const ::Window xid = static_cast<::Window>(id);
        XSync(display_, False);
        g_errorCode = 0;
        // Titles reach the program in its code page, 932: the UTF-8 title of
        // today's window managers first, else the ICCCM one.
        std::string fetchedName = ReadStringProperty(xid, netWmNameAtom_, utf8StringAtom_);
        if (fetchedName.empty()) {
            XTextProperty property = {nullptr, 0, 0, 0};
            if (XGetWMName(display_, xid, &property) && property.value) {
                char** list = nullptr;
                int count = 0;
                if (Xutf8TextPropertyToTextList(display_, &property, &list, &count) >= Success && list) {
                    if (count > 0 && list[0]) fetchedName = list[0];
                    XFreeStringList(list);
                }
                XFree(property.value);
            }
        }
        fetchedName = Utf8ToCp932(fetchedName);
        std::string fetchedClass = ReadStringProperty(xid, classAtom_);
        if (fetchedClass.empty()) {
            XClassHint hint = {nullptr, nullptr};
            if (XGetClassHint(display_, xid, &hint)) {
                if (hint.res_class) fetchedClass = hint.res_class;
                if (hint.res_name) XFree(hint.res_name);
                if (hint.res_class) XFree(hint.res_class);
            }
        }
        XSync(display_, False);
        if (g_errorCode != 0 || g_connectionLost) return false;
        if (title) *title = fetchedName;
        if (className) *className = fetchedClass;
        return true;
    }

    void SetNativeText(NativeId id, const char* title) override {
        NativeWindow* window = Find(id);
        if (!window || !window->own || g_connectionLost) return;
        // The program's titles are code page 932 bytes; X wants UTF-8.
        const std::string utf8 = Cp932ToUtf8(title ? title : "");
        Xutf8SetWMProperties(display_, window->xid, utf8.c_str(), nullptr, nullptr, 0, nullptr, nullptr, nullptr);
        XChangeProperty(display_, window->xid, netWmNameAtom_, utf8StringAtom_, 8, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(utf8.data()), static_cast<int>(utf8.size()));
        XFlush(display_);
    }

    void SetNativeClass(NativeId id, const char* className) override {
        NativeWindow* window = Find(id);
        if (!window || !window->own || g_connectionLost || !className) return;
        // The layer's class name, so that another instance's FindWindowA
        // finds this window by it.
        XChangeProperty(display_, window->xid, classAtom_, XA_STRING, 8, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(className), static_cast<int>(std::strlen(className)));
        XFlush(display_);
    }

    void WaitForEvent(std::uint32_t milliseconds) override {
        if (g_connectionLost || g_terminateRequested || !ready_.empty() || !deferred_.empty()) return;
        if (XPending(display_) > 0) return;
        // Short naps, so that a signal that came just before is seen soon.
        const int timeout = milliseconds > 100 ? 100 : static_cast<int>(milliseconds);
        pollfd descriptor = {ConnectionNumber(display_), POLLIN, 0};
        poll(&descriptor, 1, timeout);
    }

private:
    std::string ReadStringProperty(::Window xid, Atom property, Atom wanted = XA_STRING) {
        Atom type = 0;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        std::string text;
        if (XGetWindowProperty(display_, xid, property, 0, 1024, False, wanted, &type, &format, &count, &after,
                               &data) == Success &&
            data != nullptr) {
            if (type == wanted && format == 8) text.assign(reinterpret_cast<const char*>(data), count);
            XFree(data);
        }
        return text;
    }

    NativeWindow* Find(NativeId id) {
        auto found = windows_.find(id);
        return found == windows_.end() ? nullptr : &found->second;
    }

    void SetClassHint(::Window xid) {
        XClassHint hint;
        char name[] = "tessivane";
        char cls[] = "Tessivane";
        hint.res_name = name;
        hint.res_class = cls;
        XSetClassHint(display_, xid, &hint);
    }

    void NoteKeysHeld() {
        char keys[32];
        XQueryKeymap(display_, keys);
        for (int code = 0; code < 256; ++code) {
            if (keys[code / 8] & (1 << (code % 8))) staleKeys_[code] = true;
        }
    }

    void MakeInvisibleCursor() {
        char empty[8] = {0};
        Pixmap bitmap = XCreateBitmapFromData(display_, root_, empty, 8, 8);
        XColor black;
        std::memset(&black, 0, sizeof black);
        invisibleCursor_ = XCreatePixmapCursor(display_, bitmap, bitmap, &black, &black, 0, 0);
        XFreePixmap(display_, bitmap);
    }

    ::Window CreateHostWindow() {
        XSetWindowAttributes attributes;
        std::memset(&attributes, 0, sizeof attributes);
        attributes.background_pixel = BlackPixel(display_, screen_);
        attributes.event_mask = StructureNotifyMask | ExposureMask;
        // Never larger than the screen.
        const int width = std::max(1, std::min(options_.windowWidth, ScreenWidth()));
        const int height = std::max(1, std::min(options_.windowHeight, ScreenHeight()));
        const ::Window xid = XCreateWindow(display_, root_, 0, 0, static_cast<unsigned>(width),
                                           static_cast<unsigned>(height), 0, depth_, InputOutput, visual_,
                                           CWBackPixel | CWEventMask, &attributes);
        XStoreName(display_, xid, "Tessivane Vol.1");
        SetClassHint(xid);
        XSetWMProtocols(display_, xid, &deleteWindow_, 1);
        XMapWindow(display_, xid);
        WaitForMap(xid);
        XWindowAttributes current;
        if (TrappedAttributes(xid, &current)) AdoptForeign(xid, current);
        if (NativeWindow* window = Find(xid)) {
            window->host = true;
            XSelectInput(display_, xid, StructureNotifyMask | ExposureMask);
        }
        return xid;
    }

    bool TrappedAttributes(::Window xid, XWindowAttributes* attributes) {
        XSync(display_, False);
        g_errorCode = 0;
        const Status status = XGetWindowAttributes(display_, xid, attributes);
        XSync(display_, False);
        return status != 0 && g_errorCode == 0 && !g_connectionLost;
    }

    void AdoptForeign(::Window xid, const XWindowAttributes& attributes) {
        NativeWindow window;
        window.xid = xid;
        window.width = attributes.width > 0 ? attributes.width : 1;
        window.height = attributes.height > 0 ? attributes.height : 1;
        window.visual = attributes.visual;
        window.depth = attributes.depth;
        window.mapped = attributes.map_state == IsViewable;
        const bool palette = attributes.visual->c_class == PseudoColor && attributes.depth == 8;
        if (palette) {
            window.colormap = XCreateColormap(display_, xid, attributes.visual, AllocAll);
            window.ownColormap = true;
        }
        g_errorCode = 0;
        // Only the structure events: the window is another client's, whose
        // own masks stay as they are.
        XSelectInput(display_, xid, StructureNotifyMask);
        window.gc = XCreateGC(display_, xid, 0, nullptr);
        XSync(display_, False);
        if (g_errorCode != 0) window.gone = true;
        window.pixels.Resize(window.width, window.height, palette);
        windows_[xid] = std::move(window);
    }

    // A window's image and graphics context. They are client memory: once
    // the connection is lost, when nothing can be sent any more, Xlib still
    // frees them and, the connection marked dead, sends nothing.
    void ReleaseClientSide(NativeWindow& window) {
        if (window.image) {
            window.image->data = nullptr;  // the framebuffer's memory, not Xlib's
            XDestroyImage(window.image);
            window.image = nullptr;
        }
        if (window.gc) XFreeGC(display_, window.gc);
        window.gc = nullptr;
    }

    void ReleaseWindow(NativeWindow& window, bool destroy) {
        ReleaseClientSide(window);
        if (window.ownColormap) XFreeColormap(display_, window.colormap);
        window.ownColormap = false;
        if (destroy && window.own) XDestroyWindow(display_, window.xid);
        if (destroy && window.host) XDestroyWindow(display_, window.xid);
    }

    void WaitForMap(::Window xid) {
        XSync(display_, False);
        // Up to a second for the window manager (if any) to map it.
        for (int i = 0; i < 200 && !g_connectionLost; ++i) {
            XWindowAttributes attributes;
            if (!XGetWindowAttributes(display_, xid, &attributes)) return;
            if (attributes.map_state == IsViewable) break;
            usleep(5000);
        }
        // The core erases a window it shows; the first exposure of the
        // mapping would only erase it a second time, over the first frames.
        XSync(display_, False);
        XEvent event;
        while (XCheckTypedWindowEvent(display_, xid, Expose, &event)) {
        }
    }

    void Grab(NativeWindow& window) {
        for (int i = 0; i < 100 && !g_connectionLost; ++i) {
            if (XGrabKeyboard(display_, window.xid, True, GrabModeAsync, GrabModeAsync, CurrentTime) ==
                GrabSuccess)
                break;
            usleep(10000);
        }
        for (int i = 0; i < 100 && !g_connectionLost; ++i) {
            if (XGrabPointer(display_, window.xid, True, ButtonPressMask | ButtonReleaseMask | PointerMotionMask,
                             GrabModeAsync, GrabModeAsync, None, cursorVisible_ ? 0 : invisibleCursor_,
                             CurrentTime) == GrabSuccess)
                break;
            usleep(10000);
        }
        XSetInputFocus(display_, window.xid, RevertToPointerRoot, CurrentTime);
        XFlush(display_);
    }

    void MarkGone(NativeWindow& window) {
        if (window.gone) return;
        window.gone = true;
        if (!window.gotGone) {
            window.gotGone = true;
            DisplayEvent event;
            event.kind = EventKind::Gone;
            event.window = window.xid;
            ready_.push_back(event);
        }
    }

    void ReportConnectionLost() {
        for (auto& entry : windows_) MarkGone(entry.second);
        if (!terminateSent_) {
            terminateSent_ = true;
            DisplayEvent event;
            event.kind = EventKind::Terminate;
            ready_.push_back(event);
        }
    }

    static bool Intersects(const RECT& a, const RECT& b) {
        return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
    }

    // The image for a window: the framebuffer itself where the visual has
    // the framebuffer's layout, else null (converted per Present).
    bool DirectLayout(const NativeWindow& window) {
        if (window.pixels.indexed) return window.depth == 8;
        if (window.visual->c_class != TrueColor && window.visual->c_class != DirectColor) return false;
        if (window.visual->red_mask != 0xFF0000 || window.visual->green_mask != 0xFF00 ||
            window.visual->blue_mask != 0xFF)
            return false;
        return BitsPerPixel(window.depth) == 32;
    }

    int BitsPerPixel(int depth) {
        int count = 0;
        XPixmapFormatValues* formats = XListPixmapFormats(display_, &count);
        int bits = 0;
        for (int i = 0; i < count; ++i) {
            if (formats[i].depth == depth) bits = formats[i].bits_per_pixel;
        }
        if (formats) XFree(formats);
        return bits;
    }

    void StorePalette(NativeWindow& window) {
        if (!window.ownColormap) return;
        if (window.paletteStored &&
            std::memcmp(window.installed, window.pixels.palette, sizeof window.installed) == 0)
            return;
        XColor colours[256];
        for (int i = 0; i < 256; ++i) {
            colours[i].pixel = static_cast<unsigned long>(i);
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
        std::memcpy(window.installed, window.pixels.palette, sizeof window.installed);
        window.paletteStored = true;
    }

    void PutPixels(NativeWindow& window, const RECT& clip) {
        Framebuffer& pixels = window.pixels;
        const int width = clip.right - clip.left;
        const int height = clip.bottom - clip.top;
        if (pixels.indexed) StorePalette(window);
        if (DirectLayout(window)) {
            const void* data = pixels.indexed ? static_cast<const void*>(pixels.index.data())
                                              : static_cast<const void*>(pixels.rgb.data());
            if (!window.image || window.imageData != data || window.image->width != pixels.width ||
                window.image->height != pixels.height) {
                if (window.image) {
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
        image->data = nullptr;
        XDestroyImage(image);
    }

    void UpdateFps() {
        const std::uint64_t now = MonotonicMicroseconds();
        const std::uint64_t elapsed = now - fpsStart_;
        if (elapsed < 500000) return;
        const double rate = static_cast<double>(frames_ - fpsFrames_) * 1e6 / static_cast<double>(elapsed);
        std::snprintf(fpsText_, sizeof fpsText_, "%.1f fps", rate);
        fpsStart_ = now;
        fpsFrames_ = frames_;
        if (NativeWindow* window = Find(fpsWindow_)) {
            if (!window->gone) DrawFps(*window);
        }
    }

    void DrawFps(NativeWindow& window) {
        const int length = static_cast<int>(std::strlen(fpsText_));
        const int textWidth = XTextWidth(font_, fpsText_, length);
        const int boxWidth = textWidth + 8;
        const int boxHeight = font_->ascent + font_->descent + 6;
        // Bottom left, where XScreenSaver's hacks show theirs.
        const int left = 4;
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
        XSetFont(display_, window.gc, font_->fid);
        XSetForeground(display_, window.gc, black);
        XFillRectangle(display_, window.xid, window.gc, left, top, static_cast<unsigned>(boxWidth),
                       static_cast<unsigned>(boxHeight));
        XSetForeground(display_, window.gc, white);
        XDrawString(display_, window.xid, window.gc, left + 4, top + 3 + font_->ascent, fpsText_, length);
        window.fpsBox = {left, top, left + boxWidth, top + boxHeight};
    }

    void Translate(const XEvent& xevent) {
        NativeWindow* window = Find(xevent.xany.window);
        if (!window) return;
        DisplayEvent event;
        event.window = window->xid;
        switch (xevent.type) {
        case KeyPress:
        case KeyRelease: {
            if (!window->own) return;
            XKeyEvent key = xevent.xkey;
            const unsigned int code = key.keycode & 0xFF;
            if (staleKeys_[code]) {
                // Held since before the window was shown (the Return that
                // started the program from a shell): its repeats and its
                // release do not reach the program.
                if (xevent.type == KeyRelease) staleKeys_[code] = false;
                return;
            }
            const KeySym keysym = XLookupKeysym(&key, 0);
            event.kind = xevent.type == KeyPress ? EventKind::KeyDown : EventKind::KeyUp;
            event.vk = x11::VirtualKeyFromKeysym(keysym);
            event.system = x11::IsSystemKey(event.vk, (key.state & Mod1Mask) != 0, (key.state & ControlMask) != 0);
            event.x = key.x;
            event.y = key.y;
            break;
        }
        case ButtonPress:
        case ButtonRelease: {
            if (!window->own) return;
            const unsigned int button = xevent.xbutton.button;
            if (button == Button1) event.button = 0;
            else if (button == Button3) event.button = 1;
            else if (button == Button2) event.button = 2;
            else return;  // wheel and extra buttons
            event.kind = xevent.type == ButtonPress ? EventKind::ButtonDown : EventKind::ButtonUp;
            event.x = xevent.xbutton.x;
            event.y = xevent.xbutton.y;
            break;
        }
        case MotionNotify:
            if (!window->own) return;
            event.kind = EventKind::MouseMove;
            event.x = xevent.xmotion.x;
            event.y = xevent.xmotion.y;
            break;
        case Expose:
            if (window->host) {
                // The stand-in host window has a black background, which
                // the server has just painted; keep its pixels the same.
                FillBlack(*window, xevent.xexpose.x, xevent.xexpose.y, xevent.xexpose.width, xevent.xexpose.height);
                return;
            }
            if (!window->own) return;
            event.kind = EventKind::Exposed;
            event.area = {xevent.xexpose.x, xevent.xexpose.y, xevent.xexpose.x + xevent.xexpose.width,
                          xevent.xexpose.y + xevent.xexpose.height};
            break;
        case FocusIn:
        case FocusOut:
            if (!window->own) return;
            if (xevent.xfocus.mode == NotifyGrab || xevent.xfocus.mode == NotifyUngrab) return;
            // Only the window itself gaining or losing the focus counts.
            if (xevent.xfocus.detail == NotifyPointer || xevent.xfocus.detail == NotifyPointerRoot ||
                xevent.xfocus.detail == NotifyDetailNone || xevent.xfocus.detail == NotifyInferior)
                return;
            event.kind = xevent.type == FocusIn ? kFocusInEvent : kFocusOutEvent;
            break;
        case ClientMessage:
            if (xevent.xclient.message_type != protocols_ ||
                static_cast<Atom>(xevent.xclient.data.l[0]) != deleteWindow_)
                return;
            if (window->host) {
                // Closing the stand-in host ends the run as a destroyed
                // preview host does.
                XDestroyWindow(display_, window->xid);
                XFlush(display_);
                MarkGone(*window);
                return;
            }
            event.kind = EventKind::Close;
            break;
        case DestroyNotify:
            if (xevent.xdestroywindow.window != window->xid) return;  // a child's, via SubstructureNotify
            MarkGone(*window);
            return;
        default:
            // ConfigureNotify among others: a foreign window that changes
            // size keeps the framebuffer the program set its scene up for,
            // and the server clips what does not fit.
            return;
        }
        if (trace_) {
            std::fprintf(stderr, "x11: event %d window 0x%lx vk 0x%x system %d button %u at %d,%d\n",
                         static_cast<int>(event.kind), static_cast<unsigned long>(event.window), event.vk,
                         event.system ? 1 : 0, event.button, event.x, event.y);
        }
        ready_.push_back(event);
    }

    void FillBlack(NativeWindow& window, int x, int y, int width, int height) {
        Framebuffer& pixels = window.pixels;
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

    ::Display* display_;
    X11Options options_;
    int screen_ = 0;
    ::Window root_ = 0;
    Visual* visual_ = nullptr;
    int depth_ = 0;
    bool palette_ = false;
    Atom deleteWindow_ = 0;
    Atom protocols_ = 0;
    Atom classAtom_ = 0;
    Atom netWmNameAtom_ = 0;
    Atom utf8StringAtom_ = 0;
    Cursor invisibleCursor_ = 0;
    bool cursorVisible_ = true;
    ::Window target_ = 0;
    std::map<NativeId, NativeWindow> windows_;
    std::deque<XEvent> deferred_;
    std::deque<DisplayEvent> ready_;
    bool terminateSent_ = false;
    bool trace_ = false;  // TESSIVANE_X11_TRACE set: every event on standard error
    bool staleKeys_[256] = {};  // by keycode: held down already when our window was shown
    std::uint64_t startMicroseconds_ = 0;
    std::vector<char> scratch_;
    int presentsSinceFlush_ = 0;
    int framesSinceSync_ = 0;
    // Frame rate overlay.
    XFontStruct* font_ = nullptr;
    std::uint64_t frames_ = 0;
    std::uint64_t fpsFrames_ = 0;
    std::uint64_t fpsStart_ = 0;
    NativeId fpsWindow_ = 0;
    char fpsText_[32] = "-- fps";
};

void InstallSignalHandlers() {
    struct sigaction action;
    std::memset(&action, 0, sizeof action);
    action.sa_handler = OnTerminateSignal;
    sigemptyset(&action.sa_mask);
    // Every signal that by default would end the process without its
    // clean-up, and that someone may send to end a run.
    for (const int signal : {SIGTERM, SIGINT, SIGHUP, SIGQUIT, SIGALRM}) sigaction(signal, &action, nullptr);
    // A write to a server that has gone must fail as an I/O error, which
    // ends the run cleanly, not kill the process with SIGPIPE.
    std::signal(SIGPIPE, SIG_IGN);
}

}  // namespace

std::unique_ptr<Display> CreateX11Display(const X11Options& options) {
    // A new connection starts with no request to end and a live server.
    g_terminateRequested = 0;
    g_connectionLost = false;
    XSetErrorHandler(OnXError);
    XSetIOErrorHandler(OnXIOError);
    ::Display* display = XOpenDisplay(options.displayName.empty() ? nullptr : options.displayName.c_str());
    if (display == nullptr) {
        std::fprintf(stderr, "tessivane: cannot open display \"%s\"\n", XDisplayName(options.displayName.empty()
                                                                                         ? nullptr
                                                                                         : options.displayName.c_str()));
        return nullptr;
    }
    XSetIOErrorExitHandler(display, OnXIOErrorExit, nullptr);
    InstallSignalHandlers();
    auto backend = std::make_unique<X11Display>(display, options);
    if (!backend->Start()) return nullptr;
    return backend;
}

NativeId X11TargetWindow(Display& display) {
    X11Display* x11 = dynamic_cast<X11Display*>(&display);
    return x11 ? x11->Target() : 0;
}

}  // namespace w32
