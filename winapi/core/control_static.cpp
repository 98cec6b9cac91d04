// The "static" control: a text the user cannot change, transparent to the
// mouse as on Windows.
#include "winapi/core/controls.h"

namespace w32 {

LRESULT StaticMessage(HWND window, Window* w, UINT message, WPARAM wParam, LPARAM lParam) {
    if (ForwardMouseBeneath(w, message, wParam, lParam)) return 0;
    if (message == WM_GETDLGCODE) return DLGC_STATIC;
    if (message == WM_SETTEXT) return SetTextAndNotify(window, lParam, ViewChange::Text);
    return DefWindowProcA(window, message, wParam, lParam);
}

}  // namespace w32
