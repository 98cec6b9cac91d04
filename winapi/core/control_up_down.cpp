// The up-down control: range and position, the buddy edit that shows the
// position, and the WM_VSCROLL (or WM_HSCROLL) notifications.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>

#include "winapi/core/controls.h"

namespace w32 {

namespace {

// A step of the arrows: +1 for the upper arrow when the upper bound is the
// larger one (the arrows follow the range's direction).
void UpDownStep(Window* w, bool upper) {
    const HWND handle = w->handle;
    ControlState& s = StateOf(handle);
    const int towardMaximum = s.maximum >= s.minimum ? 1 : -1;
    const int next = Clamp(s.position + (upper ? towardMaximum : -towardMaximum), s.minimum, s.maximum);
    if (next == s.position) return;
    s.position = next;
    NotifyDialogView(handle, ViewChange::Position);
    ScrollParent(w, (w->style & 0x0040 /* UDS_HORZ */) ? WM_HSCROLL : WM_VSCROLL, SB_THUMBPOSITION, next);
}

// UDM_GETPOS first takes the buddy's number when the control keeps it
// (UDS_SETBUDDYINT); true when that worked. Without UDS_SETBUDDYINT, or
// when the buddy's text is no number in the range, the reply's high word
// flags an error and the position stays.
bool UpDownReadBuddy(Window* w, ControlState& s) {
    if (!(w->style & UDS_SETBUDDYINT) || s.buddy == nullptr) return false;
    char text[64];
    GetWindowTextA(s.buddy, text, sizeof text);
    char* end = nullptr;
    const long value = std::strtol(text, &end, 10);
    if (end == text || *end != '\0') return false;
    const int low = std::min(s.minimum, s.maximum);
    const int high = std::max(s.minimum, s.maximum);
    if (value < low || value > high) return false;
    s.position = static_cast<int>(value);
    return true;
}

void AttachBuddy(Window* w, HWND buddy) {
    StateOf(w->handle).buddy = buddy;
    Window* b = LookUpOwnWindow(buddy);
    if (b == nullptr || !(w->style & UDS_ALIGNRIGHT)) return;
    // Against the buddy's right edge, as tall as the buddy; the buddy gives
    // up the width.
    const LONG width = w->rect.right - w->rect.left;
    w->rect = RECT{b->rect.right - width, b->rect.top, b->rect.right, b->rect.bottom};
    b->rect.right -= width;
}

}  // namespace

LRESULT UpDownMessage(HWND window, Window* w, UINT message, WPARAM wParam, LPARAM lParam) {
    ControlState& s = StateOf(window);
    switch (message) {
        case WM_CREATE:
            // A fresh up-down control's range runs from 100 down to 0.
            s.minimum = 100;
            s.maximum = 0;
            s.position = 0;
            if (w->style & UDS_AUTOBUDDY) {
                Window* parent = LookUpOwnWindow(w->parent);
                if (parent != nullptr) {
                    auto self = std::find(parent->children.begin(), parent->children.end(), window);
                    if (self != parent->children.begin() && self != parent->children.end()) AttachBuddy(w, *(self - 1));
                }
            }
            return 0;
        case WM_GETDLGCODE:
            return 0;
        case UDM_SETRANGE:
            s.maximum = static_cast<SHORT>(LOWORD(lParam));
            s.minimum = static_cast<SHORT>(HIWORD(lParam));
            NotifyDialogView(window, ViewChange::Range);
            return 0;
        case UDM_GETRANGE:
            return MAKELONG(static_cast<WORD>(s.maximum), static_cast<WORD>(s.minimum));
        case UDM_SETPOS: {
            const int old = s.position;
            s.position = Clamp(static_cast<SHORT>(LOWORD(lParam)), s.minimum, s.maximum);
            NotifyDialogView(window, ViewChange::Position);
            return old;
        }
        case UDM_GETPOS: {
            const WORD error = UpDownReadBuddy(w, s) ? 0 : 1;
            return MAKELONG(static_cast<WORD>(s.position), error);
        }
        case UDM_SETBUDDY: {
            const HWND old = s.buddy;
            AttachBuddy(w, reinterpret_cast<HWND>(wParam));
            return reinterpret_cast<LRESULT>(old);
        }
        case UDM_GETBUDDY:
            return reinterpret_cast<LRESULT>(s.buddy);
        case WM_LBUTTONDOWN: {
            const int y = static_cast<short>(HIWORD(lParam));
            s.pushed = true;
            UpDownStep(w, y < (w->rect.bottom - w->rect.top) / 2);
            return 0;
        }
        case WM_LBUTTONUP:
            if (s.pushed) {
                s.pushed = false;
                ScrollParent(w, (w->style & 0x0040) ? WM_HSCROLL : WM_VSCROLL, SB_ENDSCROLL, s.position);
            }
            return 0;
        default:
            return DefWindowProcA(window, message, wParam, lParam);
    }
}

}  // namespace w32
