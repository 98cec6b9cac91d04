// The X11 display class, shared by the files of the backend: the window
// records (x11_window.cpp), input (x11_events.cpp), pixels and presentation
// (x11_framebuffer.cpp), and the connection itself (x11_display.cpp).
// Depends on: Xlib (libX11) only.
#ifndef TESSIVANE_WINAPI_X11_X11_BACKEND_H
#define TESSIVANE_WINAPI_X11_X11_BACKEND_H

#include <csignal>
#include <cstdint>
#include <deque>
#include <map>
#include <string>
#include <vector>

#include "winapi/core/kernel_host.h"
#include "winapi/x11/x11_display.h"

namespace w32 {
namespace x11 {
// Xlib's headers define FocusIn and FocusOut as macros.
constexpr EventKind kFocusInEvent = EventKind::FocusIn;
constexpr EventKind kFocusOutEvent = EventKind::FocusOut;
}  // namespace x11
}  // namespace w32

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/Xatom.h>

namespace w32 {
namespace x11 {

// Process-wide flags set from signal handlers and Xlib's error handlers.
extern volatile std::sig_atomic_t TerminateRequested;
extern volatile bool ConnectionLost;
// The last protocol error, for the trapped requests.
extern int ErrorCode;
extern XID ErrorResource;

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
    X11Display(::Display* display, const X11Options& options);
    ~X11Display() override;
    bool Start();
    NativeId Target() const { return target_; }
    int ScreenWidth() override { return DisplayWidth(display_, screen_); }
    int ScreenHeight() override { return DisplayHeight(display_, screen_); }
    bool PaletteDisplay() override { return palette_; }
    NativeId CreateNative(const RECT& screenRect, DWORD style, DWORD exStyle, const char* title) override;
    void ShowNative(NativeId id, bool visible) override;
    void DestroyNative(NativeId id) override;
    bool ForeignWindow(NativeId number, RECT* screenRect) override;
    Framebuffer* Pixels(NativeId id, POINT* origin) override;
    void Present(NativeId id, const RECT& area) override;
    bool PollEvent(DisplayEvent* event) override;
    std::uint32_t TickCount() override;
    std::uint64_t Microseconds() override { return HostMonotonicMicroseconds() - startMicroseconds_; }
    void SystemTime(SYSTEMTIME* time) override { HostSystemTime(time); }
    void BeginPoll() override;
    void SetCursorVisible(bool visible) override;
    int MessageBox(const char* text, const char* caption) override;
    std::vector<NativeId> ForeignTopLevelWindows() override;
    bool ForeignWindowText(NativeId id, std::string* title, std::string* className) override;
    void SetNativeText(NativeId id, const char* title) override;
    void SetNativeClass(NativeId id, const char* className) override;
    void WaitForEvent(std::uint32_t milliseconds) override;

private:
    // Windows (x11_window.cpp).
    std::string ReadStringProperty(::Window xid, Atom property, Atom wanted = XA_STRING);
    NativeWindow* Find(NativeId id);
    void SetClassHint(::Window xid);
    void MakeInvisibleCursor();
    ::Window CreateHostWindow();
    bool TrappedAttributes(::Window xid, XWindowAttributes* attributes);
    void AdoptForeign(::Window xid, const XWindowAttributes& attributes);
    // A window's image and graphics context. They are client memory: once
    // the connection is lost, when nothing can be sent any more, Xlib still
    // frees them and, the connection marked dead, sends nothing.
    void ReleaseClientSide(NativeWindow& window);
    void ReleaseWindow(NativeWindow& window, bool destroy);
    void WaitForMap(::Window xid);
    void Grab(NativeWindow& window);
    void MarkGone(NativeWindow& window);

    // Input (x11_events.cpp).
    void NoteKeysHeld();
    void ReportConnectionLost();
    void Translate(const XEvent& xevent);

    // Pixels and presentation (x11_framebuffer.cpp).
    static bool Intersects(const RECT& a, const RECT& b);
    // The image for a window: the framebuffer itself where the visual has
    // the framebuffer's layout, else null (converted per Present).
    bool DirectLayout(const NativeWindow& window);
    int BitsPerPixel(int depth) const;
    void StorePalette(NativeWindow& window);
    void PutPixels(NativeWindow& window, const RECT& clip);
    void UpdateFps();
    void DrawFps(NativeWindow& window);
    void FillBlack(NativeWindow& window, int x, int y, int width, int height);

    ::Display* display_;
    X11Options options_;
    int screen_ = 0;
    ::Window root_ = 0;
    Visual* visual_ = nullptr;
    int depth_ = 0;
    bool palette_ = false;
    std::map<int, int> bitsPerPixel_;  // by depth: the server's pixmap formats, fixed for the connection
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
    bool trace_ = false;  // NAME_X11_TRACE set: every event on standard error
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

}  // namespace x11
}  // namespace w32

#endif
