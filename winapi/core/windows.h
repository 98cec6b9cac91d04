// Window records: the window manager's own data, shared by the window,
// message, timer and device-context code and by the dialog manager.
//
// A window is a record keyed by its HWND. Our handles are numbers from
// 0x20000000 upward and are never reused, so a stale handle stays invalid.
// Any other non-null handle value names a foreign window (another
// program's, e.g. the preview host): it is looked up through
// Display::ForeignWindow by that number and wrapped in a record on first
// use, so that our windows can be its children.
//
// Geometry: the layer draws no non-client area, so a window's client area
// is its window rectangle. `rect` is relative to the parent's client area
// (to the screen for a top-level window). A foreign window's rectangle is
// asked of the display every time it is needed.
//
// Pixels: a top-level window of ours owns a native window of the display;
// a child draws into the native window of its top-level ancestor (or the
// foreign window it descends from).
#ifndef TESSIVANE_WINAPI_CORE_WINDOWS_H
#define TESSIVANE_WINAPI_CORE_WINDOWS_H

#include <string>
#include <vector>

#include "winapi/core/dc.h"
#include "winapi/core/display.h"
#include "winapi/w32types.h"

namespace w32 {

// First handle value of our own windows. X resource ids use at most 29
// bits, so foreign window numbers stay below it.
constexpr std::uintptr_t kFirstWindowHandle = 0x20000000u;

struct WindowClass {
    std::string name;  // compared without regard to ASCII case, as Windows does
    ATOM atom = 0;
    UINT style = 0;
    WNDPROC procedure = nullptr;
    int classExtra = 0;
    int windowExtra = 0;
    HINSTANCE instance = nullptr;
    HICON icon = nullptr;
    HCURSOR cursor = nullptr;
    HBRUSH background = nullptr;  // erases invalid areas in DefWindowProcA; null: no erase
    bool predefined = false;      // a system class ("button", ...)
};

struct Window {
    HWND handle = nullptr;
    WindowClass* windowClass = nullptr;  // null for a foreign window
    WNDPROC procedure = nullptr;
    DWORD style = 0;
    DWORD exStyle = 0;
    std::string text;  // title bytes exactly as given (code page 932 for the program)
    HWND parent = nullptr;  // WS_CHILD: the parent; a top-level window: its owner (destroyed with it)
    std::vector<HWND> children;  // in z-order, topmost first
    RECT rect = {0, 0, 0, 0};    // relative to the parent's client area
    HMENU menu = nullptr;        // a child's identifier
    HINSTANCE instance = nullptr;
    LPVOID createParam = nullptr;
    LONG_PTR userData = 0;
    std::vector<BYTE> extra;  // cbWndExtra bytes

    bool foreign = false;     // another program's window, known by `native`
    NativeId native = 0;      // own top-level: its native window; foreign: its number
    bool visible = false;     // WS_VISIBLE
    bool enabled = true;      // !WS_DISABLED
    bool created = false;     // WM_CREATE answered
    bool destroying = false;  // DestroyWindow has begun on it

    // Invalid area (client coordinates): painted by the next WM_PAINT.
    bool invalid = false;
    bool eraseNeeded = false;
    RECT invalidRect = {0, 0, 0, 0};
};

// The record of an existing window, ours or foreign (foreign records are
// made on first use while the display knows the number); null otherwise.
Window* LookUpWindow(HWND window);
// The record of one of our own windows only.
Window* LookUpOwnWindow(HWND window);

// The record of a foreign window whether or not the display still knows
// it; and its removal once our children of it are gone.
Window* ForeignRecord(NativeId number);
void ForgetForeignWindow(NativeId number);

// Destroys every window of ours: the top-level ones and our children of
// foreign windows.
void DestroyAllWindows();

// Our top-level windows, in z-order (topmost first).
const std::vector<HWND>& TopLevelWindows();

// The top-level ancestor (the window itself when it is top-level; a
// foreign ancestor counts as top-level); null when a foreign ancestor is
// gone.
Window* TopLevelOf(Window* window);
// The client area's top-left corner in screen coordinates.
POINT ClientOriginOnScreen(Window* window);
// The client rectangle (0, 0, width, height).
RECT ClientRect(Window* window);
// Visible: the window and all its ancestors are shown (foreign: always).
bool ReallyVisible(Window* window);

// Where a DC for the window draws: the native window, its framebuffer, the
// client origin in it and the clip (the visible client area, intersected
// with the ancestors' and the framebuffer). False when the display has no
// pixels for the window.
bool MakeDrawTarget(Window* window, DrawTarget* target);

// Marks part of the client area invalid (all of it for a null rect).
void InvalidateWindow(Window* window, const RECT* rect, bool erase, bool children);

// Messages of the window manager to a window: its procedure called now.
LRESULT SendToWindow(Window* window, UINT message, WPARAM wParam, LPARAM lParam);

// Activation and focus, with their messages.
void ActivateWindow(Window* topLevel);
void DeactivateApplication();
HWND FocusWindow();
HWND ActiveWindow();

// Called by window destruction: forget focus, activation, timers and
// queued messages of the window.
void ForgetWindowInQueue(HWND window);
void ForgetWindowTimers(HWND window);

// Handles display events: input becomes queued messages, exposure
// invalidates, a foreign window's loss destroys our children of it.
void HandleDisplayEvent(const DisplayEvent& event);

// Whether a key is held, as far as the display's key events tell.
bool KeyIsDown(UINT vk);

// Rectangle helpers.
bool RectEmpty(const RECT& r);
RECT IntersectRects(const RECT& a, const RECT& b);
RECT UnionRects(const RECT& a, const RECT& b);
RECT OffsetRectBy(const RECT& r, LONG dx, LONG dy);

// Forget every window and class, every queued message and key state,
// every timer: a fresh start for tests (no messages are sent).
void ResetWindowManager();
void ResetMessageQueue();
void ResetTimers();
void ResetCursorCount();
inline void ResetUser() {
    ResetWindowManager();
    ResetMessageQueue();
    ResetTimers();
    ResetCursorCount();
}

}  // namespace w32

#endif
