// The "button" control: push buttons, check boxes and group boxes, with
// BN_CLICKED and the check state of their Windows counterparts.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>

#include "winapi/core/controls.h"

namespace w32 {

namespace {

// BS_TYPEMASK strips the other style bits, so the result can be compared directly with a single
// BS_ type.
DWORD ButtonType(Window* w) { return w->style & BS_TYPEMASK; }

bool IsCheckBox(DWORD type) { return type == BS_CHECKBOX || type == BS_AUTOCHECKBOX; }

void ButtonClicked(Window* w) {
    const HWND handle = w->handle;
    // A click flips the mark of a BS_AUTOCHECKBOX alone; a BS_CHECKBOX keeps its mark until
    // BM_SETCHECK and merely reports the click.
    if (ButtonType(w) == BS_AUTOCHECKBOX) {
        ControlState& s = StateOf(handle);
        s.checked = !s.checked;
        NotifyDialogView(handle, ViewChange::Check);
    }
    // The record is looked up again by handle, since w may be stale after the notification; a
    // button that is gone sends no BN_CLICKED.
    if ((w = LookUpOwnWindow(handle)) != nullptr) NotifyParent(w, BN_CLICKED);
}

}  // namespace

// Group boxes are answered before StateOf is reached, so this function makes no state entry for
// them.
LRESULT ButtonMessage(HWND window, Window* w, UINT message, WPARAM wParam, LPARAM lParam) {
    const DWORD type = ButtonType(w);
    if (type == BS_GROUPBOX) {
        if (ForwardMouseBeneath(w, message, wParam, lParam)) return 0;
        if (message == WM_GETDLGCODE) return DLGC_STATIC;
        if (message == WM_SETTEXT) return SetTextAndNotify(window, lParam, ViewChange::Text);
        return DefWindowProcA(window, message, wParam, lParam);
    }
    ControlState& s = StateOf(window);
    switch (message) {
        case WM_GETDLGCODE:
            if (IsCheckBox(type)) return DLGC_BUTTON;
            return DLGC_BUTTON | (type == BS_DEFPUSHBUTTON ? DLGC_DEFPUSHBUTTON : DLGC_UNDEFPUSHBUTTON);
        case BM_GETCHECK:
            return s.checked ? BST_CHECKED : BST_UNCHECKED;
        case BM_SETCHECK:
            if (IsCheckBox(type)) {
                // Any value but BST_CHECKED clears the mark. The parent gets no BN_CLICKED for a
                // check set this way.
                s.checked = wParam == BST_CHECKED;
                NotifyDialogView(window, ViewChange::Check);
            }
            return 0;
        case BM_GETSTATE:
            return (s.checked ? BST_CHECKED : 0) | (s.pushed ? BST_PUSHED : 0);
        case BM_CLICK:
            // As a mouse click on the button.
            if (w->enabled) {
                // Both messages carry the point (0, 0), which PointInClient accepts for a button
                // of non-zero size, so the release counts as a click.
                SendMessageA(window, WM_LBUTTONDOWN, MK_LBUTTON, 0);
                SendMessageA(window, WM_LBUTTONUP, 0, 0);
            }
            return 0;
        case WM_LBUTTONDOWN:
            // Set ahead of SetFocus, which sends messages of its own; s is not used after it.
            s.pushed = true;
            SetFocus(window);
            return 0;
        case WM_LBUTTONUP: {
            ControlState& now = StateOf(window);
            const bool click = now.pushed && PointInClient(w, lParam);
            // Cleared before ButtonClicked, so code run by BN_CLICKED finds the button up. A
            // release outside the client area ends the press without a click.
            now.pushed = false;
            if (click) ButtonClicked(w);
            return 0;
        }
        case WM_KEYDOWN:
            if (wParam == VK_SPACE) s.pushed = true;
            return 0;
        case WM_KEYUP:
            if (wParam == VK_SPACE && s.pushed) {
                s.pushed = false;
                ButtonClicked(w);
            }
            return 0;
        case WM_KILLFOCUS:
            // Losing the focus cancels a press half done: the later release of mouse or space
            // finds pushed false and does not click.
            s.pushed = false;
            return 0;
        case WM_SETTEXT:
            return SetTextAndNotify(window, lParam, ViewChange::Text);
        default:
            return DefWindowProcA(window, message, wParam, lParam);
    }
}

}  // namespace w32
