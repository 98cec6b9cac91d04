// The X11 backend's input: X events translated into the core's
// DisplayEvents (keys, buttons, motion, exposure, focus, close, gone), the
// wait for the connection, and the keys held before a window was shown.
// Limitations: no input method (keys are keysyms taken without
// modifiers); the wheel and extra buttons are dropped.
// Depends on: Xlib (libX11) only.
#include <poll.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "winapi/x11/x11_backend.h"
#include "winapi/x11/x11_internal.h"

namespace w32 {
namespace x11 {

bool X11Display::PollEvent(DisplayEvent* event) {
    if (!ready_.empty()) {
        *event = ready_.front();
        ready_.pop_front();
        return true;
    }
    if (TerminateRequested && !terminateSent_) {
        terminateSent_ = true;
        *event = DisplayEvent();
        event->kind = EventKind::Terminate;
        return true;
    }
    if (ConnectionLost) {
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
        if (ConnectionLost) break;
    }
    if (ConnectionLost) return PollEvent(event);
    return false;
}

void X11Display::WaitForEvent(std::uint32_t milliseconds) {
    if (ConnectionLost || TerminateRequested || !ready_.empty() || !deferred_.empty()) return;
    if (XPending(display_) > 0) return;
    // Short naps, so that a signal that came just before is seen soon.
    const int timeout = milliseconds > 100 ? 100 : static_cast<int>(milliseconds);
    pollfd descriptor = {ConnectionNumber(display_), POLLIN, 0};
    poll(&descriptor, 1, timeout);
}

void X11Display::NoteKeysHeld() {
    char keys[32];
    XQueryKeymap(display_, keys);
    for (int code = 0; code < 256; ++code) {
        if (keys[code / 8] & (1 << (code % 8))) staleKeys_[code] = true;
    }
}

void X11Display::ReportConnectionLost() {
    for (auto& entry : windows_) MarkGone(entry.second);
    if (!terminateSent_) {
        terminateSent_ = true;
        DisplayEvent event;
        event.kind = EventKind::Terminate;
        ready_.push_back(event);
    }
}

void X11Display::Translate(const XEvent& xevent) {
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

}  // namespace x11
}  // namespace w32
