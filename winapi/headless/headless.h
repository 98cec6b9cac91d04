// The headless display: a screen in memory, scripted input, a virtual
// clock and host windows of "other programs", so that whole runs of the
// program are reproducible without a display server.
//
// The clock starts at 0 and advances a fixed step at every poll of the
// message queue (every PeekMessageA: one pass of the program's loop), so
// timers fall due after a known number of passes. Scripted events are
// delivered at a given poll (the first poll is 1) or at a given time of
// the virtual clock.
//
// Screen: one framebuffer for all windows; a window's pixels lie at its
// screen position. A palette display holds 8-bit indices and the realised
// palette; a true-colour one 0x00RRGGBB pixels.
#ifndef TESSIVANE_WINAPI_HEADLESS_HEADLESS_H
#define TESSIVANE_WINAPI_HEADLESS_HEADLESS_H

#include <cstdint>
#include <string>
#include <vector>

#include "winapi/core/display.h"

namespace w32 {

struct HeadlessOptions {
    int width = 640;
    int height = 480;
    bool palette = false;          // 256-colour palette display
    std::uint32_t frameMs = 16;    // clock step per poll
    bool seeded = false;           // SystemTime fixed by seedMs; else real UTC
    std::uint32_t seedMs = 0;      // UTC time of day at the start, ms after midnight
};

// When a scripted event happens: at a poll count, or once the clock reaches
// a time.
struct ScriptTime {
    bool byTime = false;
    std::uint32_t value = 0;  // poll number (from 1) or milliseconds
};

struct ScriptedEvent {
    ScriptTime when;
    DisplayEvent event;
    bool destroyHost = false;  // the host window `event.window` goes away
};

class HeadlessDisplay : public Display {
public:
    explicit HeadlessDisplay(const HeadlessOptions& options);

    // Display.
    int ScreenWidth() override;
    int ScreenHeight() override;
    bool PaletteDisplay() override;
    NativeId CreateNative(const RECT& screenRect, DWORD style, DWORD exStyle, const char* title) override;
    void ShowNative(NativeId window, bool visible) override;
    void DestroyNative(NativeId window) override;
    bool ForeignWindow(NativeId number, RECT* screenRect) override;
    Framebuffer* Pixels(NativeId window, POINT* origin) override;
    void Present(NativeId window, const RECT& area) override;
    bool PollEvent(DisplayEvent* event) override;
    std::uint32_t TickCount() override;
    bool VirtualClock() override { return true; }
    void SystemTime(SYSTEMTIME* time) override;
    void BeginPoll() override;
    void SetCursorVisible(bool visible) override;
    int MessageBox(const char* text, const char* caption) override;
    std::vector<NativeId> ForeignTopLevelWindows() override;
    bool ForeignWindowText(NativeId number, std::string* title, std::string* className) override;
    void SetNativeText(NativeId window, const char* title) override;
    void SetNativeClass(NativeId window, const char* className) override;
    // GetMessageA waits: when no event is scheduled and no timer exists,
    // nothing can come any more, and the run is ended (Terminate).
    void WaitForEvent(std::uint32_t milliseconds) override;

    // For tests and the front end.
    Framebuffer& Screen() { return screen_; }
    // The pixel at (x, y) as 0x00RRGGBB (through the palette on a palette
    // display).
    std::uint32_t PixelRgb(int x, int y);
    // Events: queued now for the next poll, or scheduled.
    void Queue(const DisplayEvent& event);
    void Schedule(const ScriptedEvent& scripted);
    // A window of another program (e.g. a preview host) at a screen
    // rectangle; its number lies below our window handles, as an X id does.
    NativeId AddHostWindow(const RECT& screenRect, const char* title = "", const char* className = "");
    void DestroyHostWindow(NativeId number);  // now: Gone is delivered at the next poll
    void MoveHostWindow(NativeId number, const RECT& screenRect);
    // Ends the run as a key press would, at the given poll.
    void KeyAtPoll(std::uint32_t poll, UINT vk);

    std::uint32_t Polls() const { return polls_; }
    std::uint32_t Presents() const { return presents_; }
    const RECT& LastPresented() const { return lastPresented_; }
    bool CursorVisible() const { return cursorVisible_; }
    const std::vector<std::string>& MessageBoxTexts() const { return messageBoxes_; }
    // Native windows of our own that exist, and whether one is shown.
    std::size_t NativeCount() const;
    bool NativeShown(NativeId window) const;
    void SetQuietMessageBoxes(bool quiet) { quietMessageBoxes_ = quiet; }

private:
    struct Native {
        NativeId id = 0;
        RECT rect = {0, 0, 0, 0};
        bool shown = false;
        bool host = false;  // another program's window
        std::string title;
        std::string className;
    };
    Native* Find(NativeId id);
    const Native* Find(NativeId id) const;
    bool Due(const ScriptTime& when) const;

    HeadlessOptions options_;
    Framebuffer screen_;
    std::vector<Native> natives_;
    std::vector<DisplayEvent> ready_;
    std::vector<ScriptedEvent> scheduled_;
    NativeId nextNative_ = 1;
    NativeId nextHost_ = 0x00400001;
    std::uint32_t polls_ = 0;
    std::uint32_t clock_ = 0;
    std::uint32_t presents_ = 0;
    RECT lastPresented_ = {0, 0, 0, 0};
    bool cursorVisible_ = true;
    bool quietMessageBoxes_ = false;
    bool stuck_ = false;
    std::vector<std::string> messageBoxes_;
};

// Makes a headless display the current display and returns it; the layer's
// windows, queue and timers start afresh.
HeadlessDisplay& StartHeadless(const HeadlessOptions& options);
// The current display if it is headless, else null.
HeadlessDisplay* CurrentHeadless();

// Parses an input script: items separated by commas, blanks or new lines,
// each NAME[:ARGS]@WHEN, WHEN a poll number or milliseconds ("250ms").
//   key[:K]  keyup[:K]  syskey[:K]  syskeyup[:K]   K: a letter or digit,
//            a name (space, return, esc, tab, back, f1..f12, alt, shift,
//            ctrl, left, right, up, down) or a number (0x41); default space
//   down[:B] up[:B]   B: left, right or middle (default left)
//   move[:X:Y]        the pointer to (X, Y), else one pixel on
//   expose            the whole screen loses its pixels
//   close             the close box of the active window
//   gone              the host window (the last one added) goes away
//   terminate         the process is asked to end
// Events go to the focused window. False and a message for a bad script.
bool ParseInputScript(const std::string& script, NativeId host, std::vector<ScriptedEvent>* events,
                      std::string* error);

}  // namespace w32

#endif
