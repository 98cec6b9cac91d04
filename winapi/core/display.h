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

// What a bitmap's colour table becomes on a framebuffer (winapi/core/blit.cpp),
// kept for the next blits with the same table while the framebuffer's
// palette keeps the version it was made for.
struct ColourMap {
    int colours = -1;                  // entries of the table; -1: nothing kept
    bool indexed = false;              // made for a palette framebuffer
    std::uint64_t paletteVersion = 0;  // the palette's version it was made for
    unsigned char quads[256 * 4];      // the table as the bitmap gave it
    std::uint32_t value[256];          // each index's pixel value, black past the table
    bool identity = false;             // palette framebuffer: every index maps to itself
};

// Pixels of a screen or of one native window, rows top-down.
struct Framebuffer {
    int width = 0;
    int height = 0;
    bool indexed = false;                // palette display: one byte per pixel
    std::vector<std::uint32_t> rgb;      // true colour: 0x00RRGGBB
    std::vector<std::uint8_t> index;     // palette display: palette indices
    PALETTEENTRY palette[256] = {};      // palette display: the realised palette
    // Whoever writes palette calls PaletteChanged(), which moves this on, so
    // that what was made from the old contents is made again. 0 is the
    // black palette every framebuffer starts with.
    std::uint64_t paletteVersion = 0;
    // The serial of the logical palette of 256 entries that palette shows
    // whole, 0 for none: realising that palette again changes nothing.
    std::uint32_t realisedSerial = 0;
    // The colour tables of the last two bitmaps blitted (a frame's mask and
    // image), the newer at newestMap.
    ColourMap colourMaps[2];
    int newestMap = 0;

    void Resize(int w, int h, bool palette);
    void PaletteChanged();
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
    // The same clock in microseconds, for QueryPerformanceCounter.
    virtual std::uint64_t Microseconds() { return static_cast<std::uint64_t>(TickCount()) * 1000u; }
    // True for a clock that moves only with the polls (headless): a timed
    // wait on it passes no time and returns at once.
    virtual bool VirtualClock() { return false; }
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
