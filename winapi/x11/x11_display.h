// The X11 display backend: the layer's windows, input and pixels on a real
// X server, and the XScreenSaver conventions of a hack.
//
// The front end (the program's entry point) takes the X11 options from its command
// line with ParseX11Option and X11OptionsFromEnvironment, opens the display
// with CreateX11Display and hands it to w32::SetDisplay. For the modes that
// draw into a window that is not the program's own (-root, -window-id,
// XSCREENSAVER_WINDOW, -window) it then runs the program with "/p ID",
// ID = X11TargetWindow(display), so the program's preview path draws there.
#ifndef TESSIVANE_WINAPI_X11_X11_DISPLAY_H
#define TESSIVANE_WINAPI_X11_X11_DISPLAY_H

#include <memory>
#include <string>

#include "winapi/core/display.h"

namespace w32 {

enum class X11Mode {
    FullScreen,  // the program's own windows; its "/s" popup covers the screen
    OwnWindow,   // -window: an ordinary managed window that the backend opens
    Root,        // -root without XSCREENSAVER_WINDOW: the root window of the default screen
    Foreign,     // -window-id ID or XSCREENSAVER_WINDOW: that window
};

struct X11Options {
    X11Mode mode = X11Mode::FullScreen;
    NativeId windowId = 0;        // Foreign: the X window id
    bool fps = false;             // -fps: frame rate drawn over the picture
    int windowWidth = 800;        // OwnWindow: size of the window
    int windowHeight = 600;
    std::string displayName;      // -display NAME; empty: $DISPLAY
};

// Opens the display. Null, with a line on standard error, when the display
// cannot be opened. A Foreign window that does not exist is not checked
// here: the program's "/p ID" then fails as it does for any bad number.
std::unique_ptr<Display> CreateX11Display(const X11Options& options);

// The window a preview-style run draws into: the root window (Root), the
// named window (Foreign), the backend's own window (OwnWindow); 0 in
// FullScreen mode or when `display` is not an X11 display.
NativeId X11TargetWindow(Display& display);

// Recognises one X11 option at argv[index]: "-root", "--root" (the virtual
// root: the window XSCREENSAVER_WINDOW names when it is set), "-window",
// "--window", "-window-id ID", "--window-id ID" (decimal or 0x hex),
// "-fps", "--fps", "-display NAME", "--display NAME" (-delay is a
// setting of the run, the front end's). Returns the number of arguments it took (1 or 2),
// 0 when argv[index] is no X11 option, -1 when its value is missing or bad.
int ParseX11Option(int argc, char** argv, int index, X11Options* options);

// XSCREENSAVER_WINDOW (decimal or 0x hex), which XScreenSaver sets for the
// window its hack is to draw into: Foreign mode when it is set and valid.
// An explicit -window or -window-id on the command line wins, so the front
// end calls this before ParseX11Option; -root keeps to that window.
bool X11OptionsFromEnvironment(X11Options* options);

// Parses a window id as X tools print them: decimal, or hex after 0x/0X.
// False for anything else, zero included.
bool ParseX11WindowId(const char* text, NativeId* id);

}  // namespace w32

#endif
