// The "static" control: a text the user cannot change, transparent to the
// mouse as on Windows.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>

#include "winapi/core/controls.h"

namespace w32 {

namespace {

LRESULT StaticMessage(HWND window, Window* w, UINT message, WPARAM wParam, LPARAM lParam) {
    if (ForwardMouseBeneath(w, message, wParam, lParam)) return 0;
    if (message == WM_GETDLGCODE) return DLGC_STATIC;
    if (message == WM_SETTEXT) return SetTextAndNotify(window, lParam, ViewChange::Text);
    return DefWindowProcA(window, message, wParam, lParam);
}

}  // namespace

LRESULT CALLBACK StaticProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return ControlProc(window, message, wParam, lParam, StaticMessage);
}

}  // namespace w32
