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
// SIGTERM, SIGINT, SIGHUP, SIGQUIT and SIGALRM become one Terminate event;
// a lost connection becomes Gone for every window and Terminate, never an
// exit inside Xlib (SIGPIPE is ignored for that).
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

#include <signal.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "winapi/w32user.h"
#include "winapi/x11/x11_backend.h"
#include "winapi/x11/x11_message_box.h"

#include <X11/XKBlib.h>

namespace w32 {
namespace x11 {

// Process-wide flags set from signal handlers and Xlib's error handlers.
volatile std::sig_atomic_t TerminateRequested = 0;
volatile bool ConnectionLost = false;
// The last protocol error, for the trapped requests.
int ErrorCode = 0;
XID ErrorResource = 0;

namespace {

void OnTerminateSignal(int) { TerminateRequested = 1; }

int OnXError(::Display*, XErrorEvent* error) {
    // Foreign windows may vanish at any moment; every error is recorded and
    // the request that caused it is simply lost.
    ErrorCode = error->error_code;
    ErrorResource = error->resourceid;
    return 0;
}

int OnXIOError(::Display*) {
    ConnectionLost = true;
    return 0;
}

void OnXIOErrorExit(::Display*, void*) {
    // Returning leaves the connection marked dead; the backend stops using
    // it and the program ends through its own path.
    ConnectionLost = true;
}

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

X11Display::X11Display(::Display* display, const X11Options& options) : display_(display), options_(options) {
    screen_ = DefaultScreen(display_);
    root_ = RootWindow(display_, screen_);
    visual_ = DefaultVisual(display_, screen_);
    depth_ = DefaultDepth(display_, screen_);
    palette_ = visual_->c_class == PseudoColor && depth_ == 8;
    int formatCount = 0;
    if (XPixmapFormatValues* formats = XListPixmapFormats(display_, &formatCount)) {
        for (int i = 0; i < formatCount; ++i) bitsPerPixel_[formats[i].depth] = formats[i].bits_per_pixel;
        XFree(formats);
    }
    deleteWindow_ = XInternAtom(display_, "WM_DELETE_WINDOW", False);
    protocols_ = XInternAtom(display_, "WM_PROTOCOLS", False);
    classAtom_ = XInternAtom(display_, ("_" + UpperCaseProgramName() + "_WINDOW_CLASS").c_str(), False);
    netWmNameAtom_ = XInternAtom(display_, "_NET_WM_NAME", False);
    utf8StringAtom_ = XInternAtom(display_, "UTF8_STRING", False);
    startMicroseconds_ = HostMonotonicMicroseconds();
    trace_ = std::getenv((UpperCaseProgramName() + "_X11_TRACE").c_str()) != nullptr;
    // A held key repeats as presses alone, as Windows repeats
    // WM_KEYDOWN, not as release and press pairs.
    Bool detectable = False;
    XkbSetDetectableAutoRepeat(display_, True, &detectable);
    fpsStart_ = startMicroseconds_;
    MakeInvisibleCursor();
    if (options_.fps) {
        font_ = XLoadQueryFont(display_, "fixed");
        if (!font_) std::fprintf(stderr, "%s: no \"fixed\" font, frame rate not shown\n", CurrentProgramNames().name.c_str());
    }
}

X11Display::~X11Display() {
    if (ConnectionLost) {
        for (auto& entry : windows_) ReleaseClientSide(entry.second);
        return;
    }
    for (auto& entry : windows_) ReleaseWindow(entry.second, entry.second.own || entry.second.host);
    if (font_) XFreeFont(display_, font_);
    if (invisibleCursor_) XFreeCursor(display_, invisibleCursor_);
    XCloseDisplay(display_);
}

bool X11Display::Start() {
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

std::uint32_t X11Display::TickCount() {
    return static_cast<std::uint32_t>(Microseconds() / 1000u);
}

int X11Display::MessageBox(const char* text, const char* caption) {
    std::fprintf(stderr, "%s\n", text ? text : "");
    if (ConnectionLost) return IDOK;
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
    x11::RunMessageBox(display_, request, &deferred_, &TerminateRequested, &ConnectionLost);
    if (grabbing && !ConnectionLost) Grab(*grabbing);
    return IDOK;
}

}  // namespace x11

std::unique_ptr<Display> CreateX11Display(const X11Options& options) {
    // A new connection starts with no request to end and a live server.
    x11::TerminateRequested = 0;
    x11::ConnectionLost = false;
    XSetErrorHandler(x11::OnXError);
    XSetIOErrorHandler(x11::OnXIOError);
    ::Display* display = XOpenDisplay(options.displayName.empty() ? nullptr : options.displayName.c_str());
    if (display == nullptr) {
        std::fprintf(stderr, "%s: cannot open display \"%s\"\n", CurrentProgramNames().name.c_str(), XDisplayName(options.displayName.empty()
                                                                                         ? nullptr
                                                                                         : options.displayName.c_str()));
        return nullptr;
    }
    XSetIOErrorExitHandler(display, x11::OnXIOErrorExit, nullptr);
    x11::InstallSignalHandlers();
    auto backend = std::make_unique<x11::X11Display>(display, options);
    if (!backend->Start()) return nullptr;
    return backend;
}

NativeId X11TargetWindow(Display& display) {
    x11::X11Display* x11 = dynamic_cast<x11::X11Display*>(&display);
    return x11 ? x11->Target() : 0;
}

}  // namespace w32
