// The controls' shared inside: their state, the notifications to the
// parent, and the procedure every control's messages pass through first.
// Shared by the controls' files (controls.cpp and control_*.cpp) only.
#ifndef TESSIVANE_WINAPI_CORE_CONTROLS_H
#define TESSIVANE_WINAPI_CORE_CONTROLS_H

#include <map>

#include "winapi/core/dialog_manager.h"
#include "winapi/core/windows.h"

namespace w32 {

struct ControlState {
    // Buttons.
    bool checked = false;
    bool pushed = false;  // mouse or space held on it
    // Edits: text in the window record; selection as byte offsets.
    int selStart = 0;
    int selEnd = 0;
    BYTE pendingLead = 0;  // first byte of a two-byte character typed
    // Trackbars and up-down controls.
    int minimum = 0;
    int maximum = 100;
    int position = 0;
    int lineSize = 1;
    int pageSize = 20;     // a fifth of the range until TBM_SETPAGESIZE
    bool pageSizeSet = false;
    int ticFrequency = 1;
    bool dragging = false;
    HWND buddy = nullptr;
};

std::map<HWND, ControlState>& States();

ControlState& StateOf(HWND window);

int ControlId(Window* w);

// A notification to the parent, as WM_COMMAND with the code in the high word.
void NotifyParent(Window* w, WORD code);

void ScrollParent(Window* w, UINT message, WORD code, int position);

// A control's own messages: `w` is the control's record.
using ControlHandler = LRESULT (*)(HWND window, Window* w, UINT message, WPARAM wParam, LPARAM lParam);
// Every control's procedure: the messages all controls handle alike, then
// the control's own.
LRESULT ControlProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam, ControlHandler handler);
// The window procedure of the control whose own messages `handler` takes.
template <ControlHandler handler>
LRESULT CALLBACK ControlProcOf(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return ControlProc(window, message, wParam, lParam, handler);
}

LRESULT SetTextAndNotify(HWND window, LPARAM lParam, ViewChange change);

// Mouse messages over a group box or a static text go to the control
// beneath it, as they do on Windows (these controls are transparent to
// hit testing).
bool ForwardMouseBeneath(Window* w, UINT message, WPARAM wParam, LPARAM lParam);

bool PointInClient(Window* w, LPARAM lParam);

int Clamp(int value, int low, int high);

// Each control's own messages (control_*.cpp); its window procedure is
// ControlProcOf<ButtonMessage> and so on.
LRESULT ButtonMessage(HWND window, Window* w, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT StaticMessage(HWND window, Window* w, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT EditMessage(HWND window, Window* w, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT TrackbarMessage(HWND window, Window* w, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT UpDownMessage(HWND window, Window* w, UINT message, WPARAM wParam, LPARAM lParam);

}  // namespace w32

#endif
