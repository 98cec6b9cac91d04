// The X11 display backend on a private Xvfb, driven with real input
// (xdotool) and inspected through a second connection.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "tests/gdi/temp_dir.h"
#include "tests/x11/xvfb.h"
#include "winapi/core/kernel_host.h"
#include "winapi/core/profile_overrides.h"
#include "winapi/w32kernel.h"
#include "winapi/w32user.h"
#include "linux/hack_options.h"
#include "winapi/x11/x11_display.h"
#include "winapi/x11/x11_internal.h"

namespace {
constexpr w32::EventKind kFocusIn = w32::EventKind::FocusIn;
constexpr w32::EventKind kFocusOut = w32::EventKind::FocusOut;
}  // namespace

// Xlib last: its macros (None, Bool, FocusIn) clash with names above.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xfixes.h>
#include <X11/keysym.h>

namespace {

using w32::DisplayEvent;
using w32::EventKind;

int Shell(const std::string& command) { return std::system(command.c_str()); }

// A case's arguments as the argv the option parsers take.
std::vector<char*> Argv(const std::vector<const char*>& args) {
    std::vector<char*> argv;
    for (const char* a : args) argv.push_back(const_cast<char*>(a));
    return argv;
}

// The arguments as typed, for a case's trace.
std::string Spelled(const std::vector<const char*>& args) {
    std::string line;
    for (const char* a : args) line += (line.empty() ? "" : " ") + std::string(a);
    return line;
}

class X11Backend : public ::testing::Test {
protected:
    explicit X11Backend(const char* screen = "640x480x24") : xvfb_(screen) {}

    void SetUp() override {
        ASSERT_TRUE(xvfb_.Running()) << "Xvfb did not start";
        setenv("DISPLAY", xvfb_.Name().c_str(), 1);
        peer_ = XOpenDisplay(xvfb_.Name().c_str());
        ASSERT_NE(peer_, nullptr);
        w32::X11Options options;
        options.displayName = xvfb_.Name();
        display_ = w32::CreateX11Display(options);
        ASSERT_NE(display_, nullptr);
    }

    void TearDown() override {
        display_.reset();
        if (peer_) XCloseDisplay(peer_);
    }

    // Polls the backend until `done` holds for the events so far, or two
    // seconds pass; returns every event taken.
    std::vector<DisplayEvent> Pump(const std::function<bool(const std::vector<DisplayEvent>&)>& done,
                                   std::chrono::milliseconds timeout = std::chrono::milliseconds(2000)) {
        std::vector<DisplayEvent> events;
        const auto until = std::chrono::steady_clock::now() + timeout;
        while (std::chrono::steady_clock::now() < until) {
            display_->BeginPoll();
            DisplayEvent event;
            while (display_->PollEvent(&event)) events.push_back(event);
            if (done(events)) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return events;
    }

    static std::function<bool(const std::vector<DisplayEvent>&)> Has(EventKind kind) {
        return [kind](const std::vector<DisplayEvent>& events) {
            for (const DisplayEvent& e : events) {
                if (e.kind == kind) return true;
            }
            return false;
        };
    }

    // Focus changes come and go with the grabs; input tests look past them.
    static std::vector<DisplayEvent> WithoutFocus(const std::vector<DisplayEvent>& events) {
        std::vector<DisplayEvent> kept;
        for (const DisplayEvent& e : events) {
            if (e.kind != kFocusIn && e.kind != kFocusOut) kept.push_back(e);
        }
        return kept;
    }

    w32::NativeId FullScreenWindow() {
        const RECT rect = {0, 0, display_->ScreenWidth(), display_->ScreenHeight()};
        const w32::NativeId id = display_->CreateNative(rect, WS_POPUP, WS_EX_TOPMOST | WS_EX_TOOLWINDOW, "screensaver");
        display_->ShowNative(id, true);
        return id;
    }

    // The pixel at (x, y) of a window, as the server holds it.
    unsigned long PixelOf(Window window, int x, int y) {
        XSync(peer_, False);
        XImage* image = XGetImage(peer_, window, x, y, 1, 1, AllPlanes, ZPixmap);
        if (!image) return ~0ul;
        const unsigned long pixel = XGetPixel(image, 0, 0);
        XDestroyImage(image);
        return pixel;
    }

    // The backend's requests travel on its own connection: wait until the
    // server has carried them out as far as this pixel.
    unsigned long PixelSoon(Window window, int x, int y, unsigned long expected) {
        unsigned long pixel = PixelOf(window, x, y);
        for (int i = 0; i < 200 && pixel != expected; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            pixel = PixelOf(window, x, y);
        }
        return pixel;
    }

    PrivateXvfb xvfb_;
    ::Display* peer_ = nullptr;
    std::unique_ptr<w32::Display> display_;
};

TEST_F(X11Backend, FullScreenPopupCoversTheScreenAndShowsWhatIsPresented) {
    EXPECT_EQ(display_->ScreenWidth(), 640);
    EXPECT_EQ(display_->ScreenHeight(), 480);
    EXPECT_FALSE(display_->PaletteDisplay());
    const w32::NativeId id = FullScreenWindow();
    ASSERT_NE(id, 0u);

    XWindowAttributes attributes;
    ASSERT_TRUE(XGetWindowAttributes(peer_, id, &attributes));
    EXPECT_TRUE(attributes.override_redirect);
    EXPECT_EQ(attributes.map_state, IsViewable);
    EXPECT_EQ(attributes.width, 640);
    EXPECT_EQ(attributes.height, 480);
    char* name = nullptr;
    ASSERT_TRUE(XFetchName(peer_, id, &name));
    EXPECT_STREQ(name, "screensaver");
    XFree(name);

    POINT origin = {-1, -1};
    w32::Framebuffer* pixels = display_->Pixels(id, &origin);
    ASSERT_NE(pixels, nullptr);
    EXPECT_EQ(origin.x, 0);
    EXPECT_EQ(origin.y, 0);
    ASSERT_EQ(pixels->width, 640);
    ASSERT_EQ(pixels->height, 480);
    ASSERT_FALSE(pixels->indexed);
    for (int y = 100; y < 120; ++y) {
        for (int x = 200; x < 260; ++x) pixels->rgb[static_cast<std::size_t>(y) * 640 + x] = 0x123456u + x;
    }
    // Only the presented half reaches the window.
    display_->Present(id, RECT{200, 100, 230, 120});
    display_->BeginPoll();
    EXPECT_EQ(PixelSoon(id, 229, 119, 0x123456u + 229), 0x123456u + 229);
    EXPECT_EQ(PixelOf(id, 200, 100), 0x123456u + 200);
    EXPECT_EQ(PixelOf(id, 230, 110), 0u);
    EXPECT_EQ(PixelOf(id, 10, 10), 0u);
    // A rectangle reaching past the edges is clipped, not refused.
    display_->Present(id, RECT{-50, -50, 10000, 10000});
    EXPECT_EQ(PixelSoon(id, 259, 119, 0x123456u + 259), 0x123456u + 259);

    // The whole screen's keyboard and pointer belong to the saver.
    EXPECT_EQ(XGrabKeyboard(peer_, DefaultRootWindow(peer_), True, GrabModeAsync, GrabModeAsync, CurrentTime),
              AlreadyGrabbed);
    display_->DestroyNative(id);
    // Let go once the window is gone (as soon as the server has seen it).
    int grab = AlreadyGrabbed;
    for (int i = 0; i < 200 && grab != GrabSuccess; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        grab = XGrabKeyboard(peer_, DefaultRootWindow(peer_), True, GrabModeAsync, GrabModeAsync, CurrentTime);
    }
    EXPECT_EQ(grab, GrabSuccess);
}

TEST_F(X11Backend, CursorIsHiddenWhileTheCoreSaysSo) {
    int eventBase = 0, errorBase = 0;
    ASSERT_TRUE(XFixesQueryExtension(peer_, &eventBase, &errorBase));
    // Opaque pixels of the cursor the pointer shows now.
    auto opaque = [this]() {
        XSync(peer_, False);
        XFixesCursorImage* image = XFixesGetCursorImage(peer_);
        if (!image) return -1;
        int count = 0;
        for (int i = 0; i < image->width * image->height; ++i) count += (image->pixels[i] >> 24) != 0;
        XFree(image);
        return count;
    };
    FullScreenWindow();
    ASSERT_EQ(Shell("xdotool mousemove 200 200"), 0);
    EXPECT_GT(opaque(), 0);
    display_->SetCursorVisible(false);
    int shown = opaque();
    for (int i = 0; i < 100 && shown != 0; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        shown = opaque();
    }
    EXPECT_EQ(shown, 0);
    display_->SetCursorVisible(true);
    for (int i = 0; i < 100 && shown == 0; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        shown = opaque();
    }
    EXPECT_GT(shown, 0);
}

TEST_F(X11Backend, KeysButtonsAndMotionReachTheCore) {
    const w32::NativeId id = FullScreenWindow();
    struct Case {
        const char* xdotool;
        EventKind kind;
        UINT vk;
        UINT button;
        bool system;
    };
    const Case cases[] = {
        {"key a", EventKind::KeyDown, 'A', 0, false},
        {"key shift+a", EventKind::KeyDown, VK_SHIFT, 0, false},
        {"key Escape", EventKind::KeyDown, VK_ESCAPE, 0, false},
        {"key Return", EventKind::KeyDown, VK_RETURN, 0, false},
        {"key 7", EventKind::KeyDown, '7', 0, false},
        {"key F1", EventKind::KeyDown, VK_F1, 0, false},
        {"key F10", EventKind::KeyDown, VK_F10, 0, true},
        {"key alt+x", EventKind::KeyDown, VK_MENU, 0, true},
        {"click 1", EventKind::ButtonDown, 0, 0, false},
        {"click 3", EventKind::ButtonDown, 0, 1, false},
        {"click 2", EventKind::ButtonDown, 0, 2, false},
        {"mousemove 300 200", EventKind::MouseMove, 0, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.xdotool);
        ASSERT_EQ(Shell(std::string("xdotool ") + c.xdotool), 0);
        // The first event of the action, and its ending counterpart.
        const EventKind ending = c.kind == EventKind::KeyDown ? EventKind::KeyUp
                                 : c.kind == EventKind::ButtonDown ? EventKind::ButtonUp
                                                                   : EventKind::MouseMove;
        const std::vector<DisplayEvent> events = WithoutFocus(Pump(Has(ending)));
        ASSERT_FALSE(events.empty());
        const DisplayEvent& first = events.front();
        EXPECT_EQ(first.kind, c.kind);
        EXPECT_EQ(first.window, id);
        if (c.kind == EventKind::KeyDown) {
            EXPECT_EQ(first.vk, c.vk);
            EXPECT_EQ(first.system, c.system);
        }
        if (c.kind == EventKind::ButtonDown) EXPECT_EQ(first.button, c.button);
        if (c.kind == EventKind::MouseMove) {
            EXPECT_EQ(first.x, 300);
            EXPECT_EQ(first.y, 200);
        }
    }
    // Alt+x: x itself is a system key too, going down and up.
    ASSERT_EQ(Shell("xdotool key alt+x"), 0);
    const std::vector<DisplayEvent> events =
        WithoutFocus(Pump([](const std::vector<DisplayEvent>& e) { return WithoutFocus(e).size() >= 4; }));
    ASSERT_GE(events.size(), 3u);
    EXPECT_EQ(events[1].kind, EventKind::KeyDown);
    EXPECT_EQ(events[1].vk, static_cast<UINT>('X'));
    EXPECT_TRUE(events[1].system);
    EXPECT_EQ(events[2].kind, EventKind::KeyUp);
    EXPECT_TRUE(events[2].system);
}

TEST_F(X11Backend, HeldKeysRepeatAsKeyDownsAndKeysHeldBeforeShowingAreIgnored) {
    // Held from before the window was shown: neither its repeats nor its
    // release arrive; the next press of it does.
    ASSERT_EQ(Shell("xdotool keydown Return"), 0);
    const w32::NativeId id = FullScreenWindow();
    std::this_thread::sleep_for(std::chrono::milliseconds(900));  // past the repeat delay
    ASSERT_EQ(Shell("xdotool keyup Return"), 0);
    EXPECT_TRUE(
        WithoutFocus(Pump([](const std::vector<DisplayEvent>&) { return false; }, std::chrono::milliseconds(300)))
            .empty());
    ASSERT_EQ(Shell("xdotool key Return"), 0);
    std::vector<DisplayEvent> events = WithoutFocus(Pump(Has(EventKind::KeyUp)));
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].kind, EventKind::KeyDown);
    EXPECT_EQ(events[0].window, id);
    EXPECT_EQ(events[1].kind, EventKind::KeyUp);

    // A key held while the window is up repeats as key downs alone.
    ASSERT_EQ(Shell("xdotool keydown b && sleep 0.9 && xdotool keyup b"), 0);
    events = WithoutFocus(Pump(Has(EventKind::KeyUp)));
    ASSERT_GE(events.size(), 3u);
    for (std::size_t i = 0; i + 1 < events.size(); ++i) {
        EXPECT_EQ(events[i].kind, EventKind::KeyDown);
        EXPECT_EQ(events[i].vk, static_cast<UINT>('B'));
    }
    EXPECT_EQ(events.back().kind, EventKind::KeyUp);
}

TEST_F(X11Backend, SmallMouseMovesEachArriveAsOneMove) {
    FullScreenWindow();
    ASSERT_EQ(Shell("xdotool mousemove 100 100"), 0);
    Pump(Has(EventKind::MouseMove));
    for (int i = 0; i < 6; ++i) ASSERT_EQ(Shell("xdotool mousemove_relative 1 0"), 0);
    int moves = 0;
    Pump([&moves](const std::vector<DisplayEvent>& events) {
        moves = 0;
        for (const DisplayEvent& e : events) moves += e.kind == EventKind::MouseMove;
        return moves >= 6;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    DisplayEvent extra;
    while (display_->PollEvent(&extra)) moves += extra.kind == EventKind::MouseMove;
    EXPECT_EQ(moves, 6);
}

TEST_F(X11Backend, ForeignWindowIsDrawnIntoAndItsDestructionIsGone) {
    // Another client's window, a child of a window at (30, 40) of the root.
    const Window outer = XCreateSimpleWindow(peer_, DefaultRootWindow(peer_), 30, 40, 300, 200, 0, 0, 0);
    const Window host = XCreateSimpleWindow(peer_, outer, 10, 5, 152, 112, 0, 0, 0);
    XMapWindow(peer_, outer);
    XMapWindow(peer_, host);
    XSync(peer_, False);

    RECT rect = {0, 0, 0, 0};
    ASSERT_TRUE(display_->ForeignWindow(host, &rect));
    EXPECT_EQ(rect.left, 40);
    EXPECT_EQ(rect.top, 45);
    EXPECT_EQ(rect.right, 40 + 152);
    EXPECT_EQ(rect.bottom, 45 + 112);

    w32::Framebuffer* pixels = display_->Pixels(host, nullptr);
    ASSERT_NE(pixels, nullptr);
    ASSERT_EQ(pixels->width, 152);
    ASSERT_EQ(pixels->height, 112);
    pixels->rgb.assign(pixels->rgb.size(), 0x00FF8000u);
    display_->Present(host, RECT{0, 0, 152, 112});
    EXPECT_EQ(PixelSoon(host, 0, 0, 0xFF8000u), 0xFF8000u);
    EXPECT_EQ(PixelOf(host, 151, 111), 0xFF8000u);

    XDestroyWindow(peer_, host);
    XSync(peer_, False);
    const std::vector<DisplayEvent> events = Pump(Has(EventKind::Gone));
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events.back().kind, EventKind::Gone);
    EXPECT_EQ(events.back().window, host);
    // Drawing into it afterwards is harmless and it is no longer found.
    display_->Present(host, RECT{0, 0, 152, 112});
    display_->BeginPoll();
    EXPECT_FALSE(display_->ForeignWindow(host, &rect));
    DisplayEvent event;
    EXPECT_FALSE(display_->PollEvent(&event));
}

TEST_F(X11Backend, NumbersThatNameNoWindowAreNotForeignWindows) {
    const Window scratch = XCreateSimpleWindow(peer_, DefaultRootWindow(peer_), 0, 0, 10, 10, 0, 0, 0);
    XDestroyWindow(peer_, scratch);
    XSync(peer_, False);
    const w32::NativeId numbers[] = {0, 12345, scratch, 0x3FFFFFFFu, 0xFFFFFFFFFFull};
    for (const w32::NativeId number : numbers) {
        SCOPED_TRACE(number);
        RECT rect;
        EXPECT_FALSE(display_->ForeignWindow(number, &rect));
        if (number != 0) EXPECT_EQ(display_->Pixels(number, nullptr), nullptr);
    }
    // 0 asks for the screen itself, which is the root window's pixels.
    w32::Framebuffer* screen = display_->Pixels(0, nullptr);
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen, display_->Pixels(DefaultRootWindow(peer_), nullptr));
    EXPECT_EQ(screen->width, 640);
    // The root window is one.
    RECT rect;
    EXPECT_TRUE(display_->ForeignWindow(DefaultRootWindow(peer_), &rect));
    EXPECT_EQ(rect.right, 640);
    EXPECT_EQ(rect.bottom, 480);
}

TEST_F(X11Backend, AnotherInstanceFindsTheSaverWindowByClassAndTitle) {
    const w32::NativeId saver = FullScreenWindow();
    display_->SetNativeClass(saver, "Tessivane Vol.1");
    display_->SetNativeText(saver, "screensaver");
    w32::X11Options options;
    options.displayName = xvfb_.Name();
    std::unique_ptr<w32::Display> other = w32::CreateX11Display(options);
    ASSERT_NE(other, nullptr);
    const std::vector<w32::NativeId> windows = other->ForeignTopLevelWindows();
    ASSERT_FALSE(windows.empty());
    // Front to back: the raised saver window comes first.
    EXPECT_EQ(windows.front(), saver);
    std::string title, className;
    ASSERT_TRUE(other->ForeignWindowText(saver, &title, &className));
    EXPECT_EQ(title, "screensaver");
    EXPECT_EQ(className, "Tessivane Vol.1");
    // Its own windows are not foreign to it.
    for (const w32::NativeId id : display_->ForeignTopLevelWindows()) EXPECT_NE(id, saver);
    // Titles are kept byte for byte (code page 932 here).
    const char title932[] = "\x89\xe6\x96\xca\x82\xcc\xcc\xdf\xdb\xca\xdf\xc3\xa8";
    display_->SetNativeText(saver, title932);
    ASSERT_TRUE(other->ForeignWindowText(saver, &title, nullptr));
    EXPECT_EQ(title, title932);
    EXPECT_FALSE(other->ForeignWindowText(12345, &title, &className));
}

TEST_F(X11Backend, TitlesOfOtherProgramsReachTheProgramInCodePage932) {
    // A window of a UTF-8 client, titled as the display settings window is.
    const Window host = XCreateSimpleWindow(peer_, DefaultRootWindow(peer_), 0, 0, 50, 40, 0, 0, 0);
    const char utf8[] = "\xe7\x94\xbb\xe9\x9d\xa2\xe3\x81\xae\xef\xbe\x8c\xef\xbe\x9f\xef\xbe\x9b"
                        "\xef\xbe\x8a\xef\xbe\x9f\xef\xbe\x83\xef\xbd\xa8";
    XChangeProperty(peer_, host, XInternAtom(peer_, "_NET_WM_NAME", False), XInternAtom(peer_, "UTF8_STRING", False),
                    8, PropModeReplace, reinterpret_cast<const unsigned char*>(utf8), sizeof utf8 - 1);
    XStoreName(peer_, host, "plain");
    XSync(peer_, False);
    std::string title;
    ASSERT_TRUE(display_->ForeignWindowText(host, &title, nullptr));
    EXPECT_EQ(title, "\x89\xe6\x96\xca\x82\xcc\xcc\xdf\xdb\xca\xdf\xc3\xa8");
    // Without the UTF-8 title the ICCCM one is read.
    XDeleteProperty(peer_, host, XInternAtom(peer_, "_NET_WM_NAME", False));
    XSync(peer_, False);
    ASSERT_TRUE(display_->ForeignWindowText(host, &title, nullptr));
    EXPECT_EQ(title, "plain");
    XDestroyWindow(peer_, host);
    XSync(peer_, False);
}

TEST_F(X11Backend, UncoveredAreaIsReportedAsExposedNotRepainted) {
    const w32::NativeId id = FullScreenWindow();
    w32::Framebuffer* pixels = display_->Pixels(id, nullptr);
    pixels->rgb.assign(pixels->rgb.size(), 0x00FFFFFFu);
    display_->Present(id, RECT{0, 0, 640, 480});
    Pump([](const std::vector<DisplayEvent>&) { return true; });

    XSetWindowAttributes attributes;
    attributes.override_redirect = True;
    attributes.background_pixel = 0x0000FF;
    const Window cover = XCreateWindow(peer_, DefaultRootWindow(peer_), 50, 60, 100, 80, 0, CopyFromParent,
                                       InputOutput, CopyFromParent, CWOverrideRedirect | CWBackPixel, &attributes);
    XMapRaised(peer_, cover);
    XSync(peer_, False);
    XUnmapWindow(peer_, cover);
    XSync(peer_, False);
    const std::vector<DisplayEvent> events = Pump(Has(EventKind::Exposed));
    ASSERT_FALSE(events.empty());
    RECT united = {1 << 20, 1 << 20, -1, -1};
    for (const DisplayEvent& e : events) {
        if (e.kind != EventKind::Exposed) continue;
        EXPECT_EQ(e.window, id);
        united.left = std::min(united.left, e.area.left);
        united.top = std::min(united.top, e.area.top);
        united.right = std::max(united.right, e.area.right);
        united.bottom = std::max(united.bottom, e.area.bottom);
    }
    EXPECT_EQ(united.left, 50);
    EXPECT_EQ(united.top, 60);
    EXPECT_EQ(united.right, 150);
    EXPECT_EQ(united.bottom, 140);
    // The backend left the area as the server cleared it (black); the
    // core's erase is what paints it.
    EXPECT_EQ(PixelOf(id, 60, 70), 0u);
    EXPECT_EQ(PixelSoon(id, 10, 10, 0xFFFFFFu), 0xFFFFFFu);
    XDestroyWindow(peer_, cover);
}

TEST_F(X11Backend, WindowManagerCloseRequestIsClose) {
    const w32::NativeId id = display_->CreateNative(RECT{10, 10, 210, 110}, WS_OVERLAPPEDWINDOW, 0, "plain");
    display_->ShowNative(id, true);
    XWindowAttributes attributes;
    ASSERT_TRUE(XGetWindowAttributes(peer_, id, &attributes));
    EXPECT_FALSE(attributes.override_redirect);

    XEvent message = {};
    message.xclient.type = ClientMessage;
    message.xclient.window = id;
    message.xclient.message_type = XInternAtom(peer_, "WM_PROTOCOLS", False);
    message.xclient.format = 32;
    message.xclient.data.l[0] = static_cast<long>(XInternAtom(peer_, "WM_DELETE_WINDOW", False));
    message.xclient.data.l[1] = CurrentTime;
    XSendEvent(peer_, id, False, NoEventMask, &message);
    XSync(peer_, False);
    const std::vector<DisplayEvent> events = WithoutFocus(Pump(Has(EventKind::Close)));
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events.back().kind, EventKind::Close);
    EXPECT_EQ(events.back().window, id);
}

TEST_F(X11Backend, TerminatingSignalsBecomeOneTerminateEvent) {
    for (const int signal : {SIGTERM, SIGINT, SIGHUP, SIGQUIT, SIGALRM}) {
        SCOPED_TRACE(signal);
        // A fresh backend for each: the flag is the process's.
        display_.reset();
        w32::X11Options options;
        options.displayName = xvfb_.Name();
        display_ = w32::CreateX11Display(options);
        ASSERT_NE(display_, nullptr);
        raise(signal);
        DisplayEvent event;
        ASSERT_TRUE(display_->PollEvent(&event));
        EXPECT_EQ(event.kind, EventKind::Terminate);
        EXPECT_FALSE(display_->PollEvent(&event));
    }
}

TEST_F(X11Backend, MessageBoxIsAModalWindowClosedWithItsOkButton) {
    // A helper waits for the box, records its id, and ends it in its way.
    struct Case {
        const char* name;
        bool overSaver;    // a grabbing full-screen saver window is up
        std::string ender; // shell commands, $id is the box
        bool terminate;    // the ending is a SIGTERM: Terminate follows
    };
    const std::string pid = std::to_string(getpid());
    const Case cases[] = {
        {"click on OK", false,
         "eval $(xdotool getwindowgeometry --shell $id) && xdotool mousemove $((X + WIDTH / 2)) $((Y + HEIGHT - 24)) "
         "click 1",
         false},
        {"Return over the saver", true, "xdotool key Return", false},
        {"SIGTERM", false, "kill -TERM " + pid, true},
    };
    w32::NativeId saver = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.overSaver && saver == 0) saver = FullScreenWindow();
        const std::string found = testing::TempDir() + "/box-" + pid;
        std::remove(found.c_str());
        const std::string helper = "(id=$(timeout 5 xdotool search --sync --name '^Error$' | head -n1) && echo \"$id\" > " +
                                   found + " && " + c.ender + ") &";
        ASSERT_EQ(Shell(helper), 0);
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(display_->MessageBox("CreateWindow failed", nullptr), IDOK);
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
        FILE* file = std::fopen(found.c_str(), "r");
        ASSERT_NE(file, nullptr) << "the box was never found by its title";
        unsigned long box = 0;
        EXPECT_EQ(std::fscanf(file, "%lu", &box), 1);
        std::fclose(file);
        std::remove(found.c_str());
        if (c.overSaver) {
            // It was put above the saver, and the saver has its grab back.
            XWindowAttributes attributes;
            EXPECT_EQ(XGetWindowAttributes(peer_, box, &attributes), 0);
            EXPECT_EQ(XGrabKeyboard(peer_, DefaultRootWindow(peer_), True, GrabModeAsync, GrabModeAsync, CurrentTime),
                      AlreadyGrabbed);
        }
        EXPECT_NE(Shell("xdotool search --name '^Error$' >/dev/null"), 0) << "the box is still there";
        DisplayEvent event;
        bool terminated = false;
        while (display_->PollEvent(&event)) terminated = terminated || event.kind == EventKind::Terminate;
        EXPECT_EQ(terminated, c.terminate);
    }
}

TEST_F(X11Backend, LostConnectionEndsInGoneAndTerminateWithoutExiting) {
    const w32::NativeId id = FullScreenWindow();
    XCloseDisplay(peer_);
    peer_ = nullptr;
    xvfb_.Kill();
    std::vector<DisplayEvent> events;
    for (int i = 0; i < 200 && events.size() < 2; ++i) {
        display_->BeginPoll();
        display_->Present(id, RECT{0, 0, 10, 10});
        DisplayEvent event;
        while (display_->PollEvent(&event)) {
            if (event.kind != kFocusIn && event.kind != kFocusOut) events.push_back(event);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].kind, EventKind::Gone);
    EXPECT_EQ(events[0].window, id);
    EXPECT_EQ(events[1].kind, EventKind::Terminate);
    display_->DestroyNative(id);
    display_.reset();
}

class X11PaletteBackend : public X11Backend {
protected:
    X11PaletteBackend() : X11Backend("640x480x8") {}
};

TEST_F(X11PaletteBackend, IndexedFramebufferWithItsPaletteAsColormap) {
    ASSERT_TRUE(display_->PaletteDisplay());
    const w32::NativeId id = FullScreenWindow();
    w32::Framebuffer* pixels = display_->Pixels(id, nullptr);
    ASSERT_NE(pixels, nullptr);
    ASSERT_TRUE(pixels->indexed);
    for (int i = 0; i < 256; ++i) {
        pixels->palette[i].peRed = static_cast<BYTE>(i);
        pixels->palette[i].peGreen = static_cast<BYTE>(255 - i);
        pixels->palette[i].peBlue = static_cast<BYTE>(i / 2);
    }
    pixels->PaletteChanged();
    for (int x = 0; x < 256; ++x) pixels->index[static_cast<std::size_t>(5) * 640 + x] = static_cast<BYTE>(x);
    display_->Present(id, RECT{0, 0, 640, 480});
    for (const int index : {0, 7, 200, 255}) {
        SCOPED_TRACE(index);
        const unsigned long pixel = PixelSoon(id, index, 5, static_cast<unsigned long>(index));
        EXPECT_EQ(pixel, static_cast<unsigned long>(index));
        XWindowAttributes attributes;
        ASSERT_TRUE(XGetWindowAttributes(peer_, id, &attributes));
        XColor colour;
        colour.pixel = pixel;
        XQueryColor(peer_, attributes.colormap, &colour);
        EXPECT_EQ(colour.red >> 8, index);
        EXPECT_EQ(colour.green >> 8, 255 - index);
        EXPECT_EQ(colour.blue >> 8, index / 2);
    }
}

TEST(X11Options, CommandLineOptionsTable) {
    unsetenv("XSCREENSAVER_WINDOW");  // -root keeps to the real root
    struct Case {
        std::vector<const char*> argv;
        int taken;
        w32::X11Mode mode;
        w32::NativeId windowId;
        bool fps;
    };
    const Case cases[] = {
        {{"-root"}, 1, w32::X11Mode::Root, 0, false},
        {{"--root"}, 1, w32::X11Mode::Root, 0, false},
        {{"-window"}, 1, w32::X11Mode::OwnWindow, 0, false},
        {{"-window-id", "12345"}, 2, w32::X11Mode::Foreign, 12345, false},
        {{"--window-id", "0x1a00003"}, 2, w32::X11Mode::Foreign, 0x1a00003, false},
        {{"-window-id", "0X1A"}, 2, w32::X11Mode::Foreign, 0x1a, false},
        {{"-window-id", "0"}, -1, w32::X11Mode::FullScreen, 0, false},
        {{"-window-id", "abc"}, -1, w32::X11Mode::FullScreen, 0, false},
        {{"-window-id", "12x"}, -1, w32::X11Mode::FullScreen, 0, false},
        {{"-window-id", "0x"}, -1, w32::X11Mode::FullScreen, 0, false},
        {{"-window-id", "0x20000000"}, -1, w32::X11Mode::FullScreen, 0, false},
        {{"-window-id"}, -1, w32::X11Mode::FullScreen, 0, false},
        {{"-fps"}, 1, w32::X11Mode::FullScreen, 0, true},
        {{"-delay", "20000"}, 0, w32::X11Mode::FullScreen, 0, false},  // a setting: hack options
        {{"/s"}, 0, w32::X11Mode::FullScreen, 0, false},
        {{"-s"}, 0, w32::X11Mode::FullScreen, 0, false},
        {{"-rooted"}, 0, w32::X11Mode::FullScreen, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Spelled(c.argv));
        w32::X11Options options;
        std::vector<char*> argv = Argv(c.argv);
        EXPECT_EQ(w32::ParseX11Option(static_cast<int>(argv.size()), argv.data(), 0, &options), c.taken);
        if (c.taken <= 0) continue;
        EXPECT_EQ(options.mode, c.mode);
        EXPECT_EQ(options.windowId, c.windowId);
        EXPECT_EQ(options.fps, c.fps);
    }
}

// Under XScreenSaver "the root window" is the window it names: -root draws
// there exactly as -window-id does; without the variable, the real root.
TEST(X11Options, RootIsTheVirtualRoot) {
    struct Case {
        const char* value;
        w32::X11Mode mode;
        w32::NativeId id;
    };
    const Case cases[] = {{"4194311", w32::X11Mode::Foreign, 4194311},
                          {"0x400007", w32::X11Mode::Foreign, 0x400007},
                          {"junk", w32::X11Mode::Root, 0},
                          {nullptr, w32::X11Mode::Root, 0}};
    for (const Case& c : cases) {
        for (const char* spelling : {"-root", "--root"}) {
            SCOPED_TRACE(std::string(spelling) + " with " + (c.value ? c.value : "(unset)"));
            if (c.value) setenv("XSCREENSAVER_WINDOW", c.value, 1);
            else unsetenv("XSCREENSAVER_WINDOW");
            w32::X11Options options;
            w32::X11OptionsFromEnvironment(&options);
            char* argv[] = {const_cast<char*>(spelling)};
            EXPECT_EQ(w32::ParseX11Option(1, argv, 0, &options), 1);
            EXPECT_EQ(options.mode, c.mode);
            EXPECT_EQ(options.windowId, c.id);
        }
    }
    unsetenv("XSCREENSAVER_WINDOW");
}

TEST(X11Options, XScreenSaverWindowFromTheEnvironment) {
    struct Case {
        const char* value;
        bool taken;
        w32::NativeId id;
    };
    const Case cases[] = {{"4194311", true, 4194311}, {"0x400007", true, 0x400007}, {"", false, 0},
                          {"0", false, 0},            {"window", false, 0},         {nullptr, false, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value ? c.value : "(unset)");
        if (c.value) setenv("XSCREENSAVER_WINDOW", c.value, 1);
        else unsetenv("XSCREENSAVER_WINDOW");
        w32::X11Options options;
        EXPECT_EQ(w32::X11OptionsFromEnvironment(&options), c.taken);
        EXPECT_EQ(options.mode, c.taken ? w32::X11Mode::Foreign : w32::X11Mode::FullScreen);
        EXPECT_EQ(options.windowId, c.id);
    }
    unsetenv("XSCREENSAVER_WINDOW");
}

// -delay sets FrameDelay for the run, in microseconds as XScreenSaver
// passes them.
TEST(X11Options, DelayIsTheFramePeriodOfTheRun) {
    struct Case {
        std::vector<const char*> argv;
        int taken;
        long delay;
    };
    const Case cases[] = {
        {{"-delay", "20000"}, 2, 20000}, {{"--delay", "0"}, 2, 0},     {{"-delay", "10000000"}, 2, 10000000},
        {{"-delay", "10000001"}, -1, 0}, {{"-delay", "-5"}, -1, 0},    {{"-delay", "10ms"}, -1, 0},
        {{"-delay", ""}, -1, 0},         {{"-delay"}, -1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Spelled(c.argv));
        w32::HackSettings settings;
        std::vector<char*> argv = Argv(c.argv);
        EXPECT_EQ(w32::ParseHackOption(static_cast<int>(argv.size()), argv.data(), 0, &settings), c.taken);
        EXPECT_EQ(settings.hasFrameDelay, c.taken > 0);
        EXPECT_EQ(settings.any, c.taken > 0);
        EXPECT_EQ(settings.frameDelay, c.delay);
    }
}

TEST(X11Options, HackSettingsTable) {
    struct Case {
        std::vector<const char*> argv;
        int taken;
        bool hasSize;
        long size;
        bool hasCheck;
        long check;
        bool hasTime;
        long time;
        bool defaults;
    };
    const Case cases[] = {
        {{"-sphere-size", "50"}, 2, true, 50, false, 0, false, 0, false},
        {{"--sphere-size", "5"}, 2, true, 10, false, 0, false, 0, false},
        {{"-sphere-size", "1000000"}, 2, true, 100, false, 0, false, 0, false},
        {{"-sphere-size", "big"}, -1, false, 0, false, 0, false, 0, false},
        {{"-sphere-size"}, -1, false, 0, false, 0, false, 0, false},
        {{"-clear"}, 1, false, 0, true, 1, false, 0, false},
        {{"-no-clear"}, 1, false, 0, true, 0, false, 0, false},
        {{"-clear-time", "60"}, 2, false, 0, false, 0, true, 60, false},
        {{"-clear-time", "0"}, 2, false, 0, false, 0, true, 1, false},
        {{"-clear-time", "-7"}, 2, false, 0, false, 0, true, 1, false},
        {{"-clear-time", "500"}, 2, false, 0, false, 0, true, 120, false},
        {{"-defaults"}, 1, false, 0, false, 0, false, 0, true},
        {{"-root"}, 0, false, 0, false, 0, false, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Spelled(c.argv));
        w32::HackSettings settings;
        std::vector<char*> argv = Argv(c.argv);
        EXPECT_EQ(w32::ParseHackOption(static_cast<int>(argv.size()), argv.data(), 0, &settings), c.taken);
        EXPECT_EQ(settings.any, c.taken > 0);
        EXPECT_EQ(settings.hasSphereSize, c.hasSize);
        if (c.hasSize) EXPECT_EQ(settings.sphereSize, c.size);
        EXPECT_EQ(settings.hasClearCheck, c.hasCheck);
        if (c.hasCheck) EXPECT_EQ(settings.clearCheck, c.check);
        EXPECT_EQ(settings.hasClearTime, c.hasTime);
        if (c.hasTime) EXPECT_EQ(settings.clearTime, c.time);
        EXPECT_EQ(settings.fromDefaults, c.defaults);
    }
}

// The options become what the program's LoadSettings reads: over the
// user's file, or with -defaults over the program's defaults.
TEST(X11Options, HackSettingsAreWhatTheProgramReads) {
    TempDir dir;
    const std::string userFile = "[Vol1]\nSphereSize=10\nClearCheck=0\nClearTime=45\n";
    WriteText(dir / "TESSIVA.INI", userFile);
    w32::SetProfileDirectory(dir.path.c_str());
    struct Case {
        std::vector<const char*> argv;
        UINT size, check, time;
    };
    const Case cases[] = {
        {{"-sphere-size", "50"}, 50, 0, 45},
        {{"-clear", "-clear-time", "500"}, 10, 1, 120},
        {{"-defaults"}, 30, 1, 20},
        {{"-defaults", "-no-clear", "-sphere-size", "70"}, 70, 0, 20},
        {{"-sphere-size", "70", "-defaults"}, 70, 1, 20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Spelled(c.argv));
        w32::HackSettings settings;
        std::vector<char*> argv = Argv(c.argv);
        for (int i = 0; i < static_cast<int>(argv.size());) {
            const int taken = w32::ParseHackOption(static_cast<int>(argv.size()), argv.data(), i, &settings);
            ASSERT_GT(taken, 0);
            i += taken;
        }
        w32::ApplyHackSettings(settings);
        EXPECT_EQ(GetPrivateProfileIntA("Vol1", "SphereSize", 30, "TESSIVA.INI"), c.size);
        EXPECT_EQ(GetPrivateProfileIntA("Vol1", "ClearCheck", 1, "TESSIVA.INI"), c.check);
        EXPECT_EQ(GetPrivateProfileIntA("Vol1", "ClearTime", 20, "TESSIVA.INI"), c.time);
        w32::ClearProfileOverrides();
    }
    EXPECT_EQ(ReadText(dir / "TESSIVA.INI"), userFile);
    EXPECT_EQ(Listing(dir.path), std::vector<std::string>{"TESSIVA.INI"});
    w32::SetProfileDirectory("");
}

TEST(X11Keys, KeysymsToVirtualKeys) {
    struct Case {
        unsigned long keysym;
        UINT vk;
    };
    const Case cases[] = {
        {XK_a, 'A'},           {XK_z, 'Z'},           {XK_Q, 'Q'},          {XK_0, '0'},
        {XK_9, '9'},           {XK_F1, VK_F1},        {XK_F10, VK_F10},     {XK_F12, 0x7B},
        {XK_Escape, VK_ESCAPE}, {XK_Return, VK_RETURN}, {XK_KP_Enter, VK_RETURN}, {XK_space, VK_SPACE},
        {XK_BackSpace, VK_BACK}, {XK_Tab, VK_TAB},    {XK_Left, VK_LEFT},   {XK_Down, VK_DOWN},
        {XK_Shift_L, VK_SHIFT}, {XK_Control_R, VK_CONTROL}, {XK_Alt_L, VK_MENU}, {XK_Delete, VK_DELETE},
        {XK_KP_0, VK_NUMPAD0}, {XK_KP_9, VK_NUMPAD0 + 9}, {XK_minus, 0xBD},  {XK_comma, 0xBC},
        {XK_Super_L, 0x5B},    {XK_Pause, 0x13},      {0x1008FF11 /* a volume key */, 0xFF},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keysym);
        EXPECT_EQ(w32::x11::VirtualKeyFromKeysym(c.keysym), c.vk);
    }
    // System keys: Alt held without Ctrl, Alt itself, F10.
    EXPECT_TRUE(w32::x11::IsSystemKey('X', true, false));
    EXPECT_FALSE(w32::x11::IsSystemKey('X', true, true));
    EXPECT_FALSE(w32::x11::IsSystemKey('X', false, false));
    EXPECT_TRUE(w32::x11::IsSystemKey(VK_F10, false, false));
    EXPECT_TRUE(w32::x11::IsSystemKey(VK_MENU, false, false));
    EXPECT_FALSE(w32::x11::IsSystemKey(VK_F1, false, false));
}

TEST(X11Pixels, ChannelMasksPackPixels) {
    // 16-bit 5-6-5, 24-bit, and 10-bit channels.
    const w32::x11::Channel r565 = w32::x11::ChannelFromMask(0xF800), g565 = w32::x11::ChannelFromMask(0x07E0),
                            b565 = w32::x11::ChannelFromMask(0x001F);
    EXPECT_EQ(r565.shift, 11);
    EXPECT_EQ(r565.bits, 5);
    EXPECT_EQ(g565.bits, 6);
    EXPECT_EQ(w32::x11::PackPixel(0xFFFFFF, r565, g565, b565), 0xFFFFu);
    EXPECT_EQ(w32::x11::PackPixel(0xFF0000, r565, g565, b565), 0xF800u);
    EXPECT_EQ(w32::x11::PackPixel(0x000080, r565, g565, b565), 0x0010u);
    const w32::x11::Channel r10 = w32::x11::ChannelFromMask(0x3FF00000), g10 = w32::x11::ChannelFromMask(0x000FFC00),
                            b10 = w32::x11::ChannelFromMask(0x000003FF);
    EXPECT_EQ(w32::x11::PackPixel(0xFF0001, r10, g10, b10), 0x3FC00004u);
    const w32::x11::Channel none = w32::x11::ChannelFromMask(0);
    EXPECT_EQ(none.bits, 0);
}

}  // namespace
