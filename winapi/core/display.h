// The one interface between the layer's core and a display backend.
//
// The core holds what Windows holds: window records, the message queue,
// timers, device contexts, palettes. A backend only does what a display
// does: it owns pixels, presents changed rectangles, delivers input and
// tells the time. The headless backend serves the tests; the X11 backend
// serves a real screen. New needs are added as virtual functions with a
// default body, so that every backend keeps building.
#ifndef TESSIVANE_WINAPI_CORE_DISPLAY_H
#define TESSIVANE_WINAPI_CORE_DISPLAY_H

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "winapi/w32types.h"

namespace w32 {

// A sprite's mask blit that waits for the image blit after it, so that the
// two are done in one pass over the screen lines (winapi/core/blit.cpp):
// the pixels of an area that the mask turns black.
struct WaitingMask {
    bool waiting = false;
    int left = 0, top = 0;       // the area's first column and row
    int rows = 0, count = 0;     // its height and width
    int words = 0;               // 64-bit words of bits per row
    // Bit x % 64 of word (row x words + x / 64): pixel (left + x, top + row)
    // turns black. Kept between blits so that a frame allocates nothing.
    std::vector<std::uint64_t> black;
};

// Pixels of a screen or of one native window, rows top-down.
struct Framebuffer {
    int width = 0;
    int height = 0;
    bool indexed = false;                // palette display: one byte per pixel
    std::vector<std::uint32_t> rgb;      // true colour: 0x00RRGGBB
    std::vector<std::uint8_t> index;     // palette display: palette indices
    PALETTEENTRY palette[256] = {};      // palette display: the realised palette
    // The palette's contents by number, so that what is made from them can
    // be kept while they stay: whoever writes palette calls PaletteChanged(),
    // which gives them a number no contents had before. 0 is the black
    // palette every framebuffer starts with.
    std::uint64_t paletteSerial = 0;
    // The serial of the logical palette of 256 entries that palette shows
    // whole, 0 for none: realising that palette again changes nothing.
    std::uint32_t realisedSerial = 0;
    // Every use of the pixels but the image blit it waits for settles it
    // first, so that readers see the mask done.
    WaitingMask waitingMask;

    void Resize(int w, int h, bool palette);
    void PaletteChanged();
    // Carries out a waiting mask blit, if there is one.
    void Settle() {
        if (waitingMask.waiting) SettleWaitingMask();
    }

private:
    void SettleWaitingMask();
};

// The backend's name for a window: a serial number headless, the X window
// id on X11. Foreign windows (another program's, named by number on the
// command line) use that number.
using NativeId = std::uint64_t;

enum class EventKind {
    KeyDown,     // vk: virtual key; system: Alt held or F10 (becomes WM_SYSKEYDOWN)
    KeyUp,
    Char,        // vk: the character code (typed text, for edits)
    ButtonDown,  // button: 0 left, 1 right, 2 middle; x, y in the window
    ButtonUp,
    MouseMove,   // x, y in the window
    Close,       // the user asked to close the window (close box)
    Gone,        // the native window went away (foreign window destroyed, display closed)
    Exposed,     // area of the window that lost its pixels
    FocusIn,
    FocusOut,
    Terminate,   // the process was asked to end (SIGTERM, SIGINT, SIGHUP, SIGQUIT, SIGALRM)
};

struct DisplayEvent {
    EventKind kind = EventKind::MouseMove;
    NativeId window = 0;  // the native window the event belongs to; 0: the focused one
    int x = 0;
    int y = 0;
    UINT vk = 0;
    UINT button = 0;
    bool system = false;
    RECT area = {0, 0, 0, 0};
};

class Display {
public:
    virtual ~Display() = default;

    // The screen.
    virtual int ScreenWidth() = 0;
    virtual int ScreenHeight() = 0;
    virtual bool PaletteDisplay() = 0;  // 256-entry palette, 8 bits per pixel

    // Top-level windows of our own; rect in screen coordinates.
    virtual NativeId CreateNative(const RECT& screenRect, DWORD style, DWORD exStyle, const char* title) = 0;
    virtual void ShowNative(NativeId window, bool visible) = 0;
    virtual void DestroyNative(NativeId window) = 0;

    // A window that is not ours, named by number: true and its rectangle in
    // screen coordinates when it exists.
    virtual bool ForeignWindow(NativeId number, RECT* screenRect) = 0;

    // The pixels a native or foreign window's client area is drawn into, and
    // where the window's (0, 0) lies in them.
    virtual Framebuffer* Pixels(NativeId window, POINT* origin) = 0;
    // The area (window coordinates) changed; a real display shows it now.
    virtual void Present(NativeId window, const RECT& area) = 0;

    // Input; never blocks. Called at every poll of the message queue.
    virtual bool PollEvent(DisplayEvent* event) = 0;
    // Milliseconds since some start, and the UTC wall clock.
    virtual std::uint32_t TickCount() = 0;
    virtual void SystemTime(SYSTEMTIME* time) = 0;
    // Called once at the start of every PeekMessageA: a virtual clock
    // advances here, a paced run waits here.
    virtual void BeginPoll() {}

    virtual void SetCursorVisible(bool visible) = 0;
    virtual int MessageBox(const char* text, const char* caption) = 0;

    // Optional. Top-level windows of other programs, front to back, for
    // EnumWindows and FindWindowA; and such a window's title and class.
    virtual std::vector<NativeId> ForeignTopLevelWindows() { return {}; }
    virtual bool ForeignWindowText(NativeId, std::string* /*title*/, std::string* /*className*/) { return false; }
    // Optional. A native window's title or class name (so that another
    // instance can find it).
    virtual void SetNativeText(NativeId, const char* /*title*/) {}
    virtual void SetNativeClass(NativeId, const char* /*className*/) {}
    // Optional. GetMessageA has nothing to deliver: wait up to this long for
    // an event (a timer may fall due by then).
    virtual void WaitForEvent(std::uint32_t /*milliseconds*/) {}
};

Display& CurrentDisplay();
// The display if one is set, else null (kernel calls that fall back to the
// host's own clock when the layer runs without a display).
Display* DisplayIfSet();
void SetDisplay(std::unique_ptr<Display> display);

}  // namespace w32

#endif
