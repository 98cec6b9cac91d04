// Showing and hiding windows, activation (WM_ACTIVATE, WM_ACTIVATEAPP),
// enabling, and the keyboard focus.
#include <vector>

#include "winapi/core/window_manager.h"
#include "winapi/win32.h"

namespace w32 {

bool IsDescendantOrSelf(HWND window, HWND ancestor) {
    for (Window* w = LookUpOwnWindow(window); w != nullptr; w = LookUpWindow(w->parent)) {
        if (w->handle == ancestor) return true;
        if (!(w->style & WS_CHILD)) break;
    }
    return false;
}

void HideWindow(Window* window) {
    if (!window->visible) return;
    SendToWindow(window, WM_SHOWWINDOW, FALSE, 0);
    window->visible = false;
    window->style &= ~static_cast<DWORD>(WS_VISIBLE);
    if (!(window->style & WS_CHILD)) {
        if (Manager().active == window->handle) DeactivateApplication();
        CurrentDisplay().ShowNative(window->native, false);
    } else if (Manager().focus != nullptr && IsDescendantOrSelf(Manager().focus, window->handle)) {
        SetFocus(window->parent != nullptr && LookUpOwnWindow(window->parent) ? window->parent : nullptr);
    }
    // What the window covered is uncovered: its parent is invalid there.
    if ((window->style & WS_CHILD) && window->parent != nullptr) {
        if (Window* parent = LookUpOwnWindow(window->parent)) InvalidateWindow(parent, &window->rect, true, false);
    }
}

void ShowAndActivate(Window* window, bool activate) {
    if (!window->visible) {
        SendToWindow(window, WM_SHOWWINDOW, TRUE, 0);
        window->visible = true;
        window->style |= WS_VISIBLE;
        if (!(window->style & WS_CHILD)) CurrentDisplay().ShowNative(window->native, true);
        // A window shown is invalid all over and erased at once.
        InvalidateWindow(window, nullptr, true, true);
        if (ReallyVisible(window)) SendEraseBackground(window);
    }
    if (activate && !(window->style & WS_CHILD)) ActivateWindow(window);
}

HWND FocusWindow() { return Manager().focus; }

HWND ActiveWindow() { return Manager().active; }

void ActivateWindow(Window* topLevel) {
    WindowManager& m = Manager();
    if (topLevel == nullptr || topLevel->foreign || m.active == topLevel->handle) return;
    const HWND previous = m.active;
    if (Window* old = LookUpOwnWindow(previous)) {
        SendToWindow(old, WM_NCACTIVATE, FALSE, 0);
        SendToWindow(old, WM_ACTIVATE, WA_INACTIVE, reinterpret_cast<LPARAM>(topLevel->handle));
    }
    const HWND handle = topLevel->handle;
    m.active = handle;
    // The active window comes to the front of its band.
    RemoveFromList(m.topLevel, handle);
    InsertTopLevel(topLevel);
    if (previous == nullptr) {
        const std::vector<HWND> all = m.topLevel;
        for (HWND h : all) SendToWindow(LookUpOwnWindow(h), WM_ACTIVATEAPP, TRUE, 0);
    }
    if (Window* w = LookUpOwnWindow(handle)) SendToWindow(w, WM_NCACTIVATE, TRUE, 0);
    if (Window* w = LookUpOwnWindow(handle)) SendToWindow(w, WM_ACTIVATE, WA_ACTIVE, reinterpret_cast<LPARAM>(previous));
}

void DeactivateApplication() {
    WindowManager& m = Manager();
    const HWND previous = m.active;
    if (previous == nullptr) return;
    if (Window* old = LookUpOwnWindow(previous)) {
        SendToWindow(old, WM_NCACTIVATE, FALSE, 0);
        SendToWindow(old, WM_ACTIVATE, WA_INACTIVE, 0);
    }
    m.active = nullptr;
    const std::vector<HWND> all = m.topLevel;
    for (HWND h : all) SendToWindow(LookUpOwnWindow(h), WM_ACTIVATEAPP, FALSE, 0);
    if (m.focus != nullptr) {
        const HWND focus = m.focus;
        m.focus = nullptr;
        SendToWindow(LookUpOwnWindow(focus), WM_KILLFOCUS, 0, 0);
    }
}

}  // namespace w32

using namespace w32;

BOOL WINAPI ShowWindow(HWND window, int command) {
    Window* w = LookUpOwnWindow(window);
    if (w == nullptr) return FALSE;
    const BOOL wasVisible = w->visible ? TRUE : FALSE;
    if (command == SW_HIDE) {
        HideWindow(w);
    } else {
        ShowAndActivate(w, command != SW_SHOWNA && command != SW_SHOWNOACTIVATE);
    }
    return wasVisible;
}

BOOL WINAPI EnableWindow(HWND window, BOOL enable) {
    Window* w = LookUpOwnWindow(window);
    if (w == nullptr) return FALSE;
    const BOOL wasDisabled = w->enabled ? FALSE : TRUE;
    const bool now = enable != FALSE;
    if (w->enabled != now) {
        w->enabled = now;
        if (now) {
            w->style &= ~static_cast<DWORD>(WS_DISABLED);
        } else {
            w->style |= WS_DISABLED;
            if (Manager().focus != nullptr && IsDescendantOrSelf(Manager().focus, window)) SetFocus(nullptr);
        }
        SendToWindow(w, WM_ENABLE, now ? TRUE : FALSE, 0);
    }
    return wasDisabled;
}

BOOL WINAPI IsWindowEnabled(HWND window) {
    Window* w = LookUpWindow(window);
    return w != nullptr && (w->foreign || w->enabled) ? TRUE : FALSE;
}

BOOL WINAPI IsWindowVisible(HWND window) {
    Window* w = LookUpWindow(window);
    return w != nullptr && ReallyVisible(w) ? TRUE : FALSE;
}

HWND WINAPI SetFocus(HWND window) {
    WindowManager& m = Manager();
    const HWND previous = m.focus;
    if (window == nullptr) {
        m.focus = nullptr;
        if (previous != nullptr) SendToWindow(LookUpOwnWindow(previous), WM_KILLFOCUS, 0, 0);
        return previous;
    }
    Window* w = LookUpOwnWindow(window);
    if (w == nullptr || w->destroying) return nullptr;
    if (previous == window) return previous;
    // Focusing a window of a shown, inactive top-level window activates it.
    Window* top = TopLevelOf(w);
    if (top != nullptr && !top->foreign && top->visible && m.active != top->handle) ActivateWindow(top);
    if (LookUpOwnWindow(window) == nullptr || m.focus == window) return previous;
    const HWND old = m.focus;
    m.focus = window;
    if (old != nullptr) SendToWindow(LookUpOwnWindow(old), WM_KILLFOCUS, reinterpret_cast<WPARAM>(window), 0);
    if (m.focus == window) SendToWindow(LookUpOwnWindow(window), WM_SETFOCUS, reinterpret_cast<WPARAM>(old), 0);
    return previous;
}

HWND WINAPI GetFocus(void) { return Manager().focus; }

HWND WINAPI GetActiveWindow(void) { return Manager().active; }
