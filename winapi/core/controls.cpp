// The controls of the dialog templates: what they share (their state, the
// notifications to the parent, the messages every control handles alike)
// and the registration of their classes. Each control is a file of its
// own: control_button.cpp, control_static.cpp, control_edit.cpp,
// control_trackbar.cpp, control_up_down.cpp.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>

#include "winapi/core/controls.h"

namespace w32 {

namespace {

// The messages every control handles alike; false when the message is not
// one of them.
bool CommonMessage(HWND window, UINT message, WPARAM, LPARAM, LRESULT* result) {
    // A message taken here does not reach the control's own handler, so a case for it there would
    // not run. WM_KILLFOCUS is left to the handlers, as buttons need it.
    switch (message) {
        case WM_ENABLE:
            NotifyDialogView(window, ViewChange::Enabled);
            *result = 0;
            return true;
        case WM_SETFOCUS:
            NotifyDialogView(window, ViewChange::Focus);
            *result = 0;
            return true;
        case WM_NCDESTROY:
            // Ends the life of the state: references from StateOf are invalid from here on, and a
            // later window with the same handle starts from the defaults.
            States().erase(window);
            *result = 0;
            return true;
        default:
            return false;
    }
}

}  // namespace

// Made on first use. A std::map keeps references to its other entries valid as entries come and
// go, so a handler may hold its state while other controls are created or destroyed.
std::map<HWND, ControlState>& States() {
    static std::map<HWND, ControlState> states;
    return states;
}

// Creates the entry with the defaults of ControlState if there is none yet.
ControlState& StateOf(HWND window) { return States()[window]; }

LRESULT ControlProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam, ControlHandler handler) {
    Window* w = LookUpOwnWindow(window);
    if (w == nullptr) return 0;
    LRESULT result = 0;
    if (CommonMessage(window, message, wParam, lParam, &result)) return result;
    return handler(window, w, message, wParam, lParam);
}

// For a child window the menu field holds its identifier, of which the low 16 bits fit into
// WM_COMMAND.
int ControlId(Window* w) { return static_cast<int>(reinterpret_cast<std::uintptr_t>(w->menu) & 0xFFFF); }

// The parent's code runs before this returns and may destroy the control, so callers must not rely
// on w afterwards.
void NotifyParent(Window* w, WORD code) {
    if (w->parent == nullptr) return;
    SendMessageA(w->parent, WM_COMMAND, MAKEWPARAM(ControlId(w), code), reinterpret_cast<LPARAM>(w->handle));
}

// The position is cut to 16 bits; -1 travels as 0xFFFF, which the parent has to read as signed.
void ScrollParent(Window* w, UINT message, WORD code, int position) {
    if (w->parent == nullptr) return;
    SendMessageA(w->parent, message, MAKEWPARAM(code, static_cast<WORD>(position)), reinterpret_cast<LPARAM>(w->handle));
}

LRESULT SetTextAndNotify(HWND window, LPARAM lParam, ViewChange change) {
    const LRESULT r = DefWindowProcA(window, WM_SETTEXT, 0, lParam);
    NotifyDialogView(window, change);
    return r;
}

// True means the message is dealt with, even when no control lies beneath and it is simply
// dropped.
bool ForwardMouseBeneath(Window* w, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message < WM_MOUSEMOVE || message > WM_MBUTTONUP) return false;
    Window* parent = LookUpOwnWindow(w->parent);
    if (parent == nullptr) return true;
    // The point is moved into the parent's coordinates and later into the target's: (5, 5) in a
    // control at (10, 20) is (15, 25), and so (3, 5) in one at (12, 20).
    const POINT inParent = {w->rect.left + static_cast<short>(LOWORD(lParam)), w->rect.top + static_cast<short>(HIWORD(lParam))};
    auto self = std::find(parent->children.begin(), parent->children.end(), w->handle);
    if (self == parent->children.end()) return true;
    // Siblings later in the parent's list count as lying beneath; the first visible one under the
    // point is chosen.
    for (auto it = self + 1; it != parent->children.end(); ++it) {
        Window* c = LookUpOwnWindow(*it);
        if (c == nullptr || !c->visible) continue;
        if (inParent.x >= c->rect.left && inParent.x < c->rect.right && inParent.y >= c->rect.top &&
            inParent.y < c->rect.bottom) {
            // A disabled control swallows the message rather than letting it through to the next
            // one.
            if (!c->enabled) return true;
            SendMessageA(c->handle, message, wParam, MAKELPARAM(inParent.x - c->rect.left, inParent.y - c->rect.top));
            return true;
        }
    }
    return true;
}

bool PointInClient(Window* w, LPARAM lParam) {
    const int x = static_cast<short>(LOWORD(lParam));
    const int y = static_cast<short>(HIWORD(lParam));
    // The right and bottom edges are outside: a width of 80 takes x from 0 to 79.
    return x >= 0 && y >= 0 && x < w->rect.right - w->rect.left && y < w->rect.bottom - w->rect.top;
}

int Clamp(int value, int low, int high) {
    // The bounds may come in either order, which the up-down control needs for its range of 100
    // down to 0: 150 becomes 100.
    if (low > high) std::swap(low, high);
    return std::min(std::max(value, low), high);
}

void RegisterControlClasses() {
    static const struct {
        const char* name;
        WNDPROC procedure;
    } kClasses[] = {
        {"button", ControlProcOf<ButtonMessage>},
        {"static", ControlProcOf<StaticMessage>},
        {"edit", ControlProcOf<EditMessage>},
        {TRACKBAR_CLASSA, ControlProcOf<TrackbarMessage>},
        {UPDOWN_CLASSA, ControlProcOf<UpDownMessage>},
    };
    for (const auto& c : kClasses) {
        WNDCLASSA windowClass = {};
        windowClass.lpfnWndProc = c.procedure;
        windowClass.lpszClassName = c.name;
        RegisterClassA(&windowClass);  // fails harmlessly when already there
    }
}

}  // namespace w32
