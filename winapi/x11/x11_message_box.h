// The X11 backend's message box: a small window with the text and an OK
// button, run modally on the backend's connection.
#ifndef TESSIVANE_WINAPI_X11_X11_MESSAGE_BOX_H
#define TESSIVANE_WINAPI_X11_X11_MESSAGE_BOX_H

#include <X11/Xlib.h>

#include <csignal>
#include <deque>

namespace w32 {
namespace x11 {

struct MessageBoxRequest {
    const char* text = "";
    const char* caption = nullptr;  // null: "Error", as Windows titles a box without caption
    bool aboveEverything = false;   // a full-screen override-redirect window is up: be one too
};

// Shows the box and waits until OK is pressed (click, Return, Escape or
// space) or the window manager closes it, or *stop becomes non-zero (a
// signal). Events for other windows that arrive meanwhile are kept in
// `deferred` in their order, for the backend to deliver afterwards.
// Returns false when the box could not be shown at all.
bool RunMessageBox(::Display* display, const MessageBoxRequest& request, std::deque<XEvent>* deferred,
                   const volatile std::sig_atomic_t* stop, const volatile bool* connectionLost);

}  // namespace x11
}  // namespace w32

#endif
