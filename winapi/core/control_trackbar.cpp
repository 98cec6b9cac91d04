// The trackbar control: range, position, page and line sizes, ticks, the
// keys and the thumb dragged, and the WM_HSCROLL notifications.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>

#include "winapi/core/controls.h"

namespace w32 {

namespace {

// The thumb's travel in client pixels: from `left` to `right` for the
// minimum and the maximum.
void TrackbarTravel(Window* w, int* left, int* right) {
    const int width = w->rect.right - w->rect.left;
    // Narrow controls get a smaller margin so that some travel remains: a width of 100 gives 8 to
    // 92, a width of 20 gives 5 to 15.
    const int margin = std::min(8, width / 4);
    *left = margin;
    *right = std::max(margin, width - margin);
}

// The inverse of TrackbarThumbX, rounded to the nearest position by adding half the travel before
// dividing. With a travel of 8 to 108 and a range of 0 to 10, x = 53 gives (45 * 10 + 50) / 100 =
// 5, and x = 52 gives 4.
int TrackbarPositionAt(Window* w, const ControlState& s, int x) {
    int left = 0, right = 0;
    TrackbarTravel(w, &left, &right);
    // Keeps the division below from a zero divisor when the control has no width or the range is a
    // single value.
    if (right <= left || s.maximum <= s.minimum) return s.minimum;
    const int span = s.maximum - s.minimum;
    const int offset = Clamp(x, left, right) - left;
    return s.minimum + (offset * span + (right - left) / 2) / (right - left);
}

// The division drops the fraction: position 1 in a range of 0 to 3, on a travel of 8 to 108, gives
// 8 + 33 = 41.
int TrackbarThumbX(Window* w, const ControlState& s) {
    int left = 0, right = 0;
    TrackbarTravel(w, &left, &right);
    if (s.maximum <= s.minimum) return left;
    return left + (s.position - s.minimum) * (right - left) / (s.maximum - s.minimum);
}

// Moves the thumb and tells the parent: the scroll code with the new
// position, then the end of the move.
void TrackbarMove(Window* w, int position, WORD code) {
    const HWND handle = w->handle;
    ControlState& s = StateOf(handle);
    // Callers may overshoot: 95 plus a page of 20 ends at a maximum of 100. The notifications go
    // out even if the position stays the same, as for a key pressed at the end of the range.
    s.position = Clamp(position, s.minimum, s.maximum);
    const int now = s.position;
    NotifyDialogView(handle, ViewChange::Position);
    if ((w = LookUpOwnWindow(handle)) == nullptr) return;
    // The two thumb codes carry the position in the message; for the others it is 0 and the parent
    // has to ask with TBM_GETPOS.
    ScrollParent(w, WM_HSCROLL, code, (code == TB_THUMBPOSITION || code == TB_THUMBTRACK) ? now : 0);
    // During a drag the move is not over, so TB_ENDTRACK waits for the TB_THUMBPOSITION sent on
    // release. The parent may have destroyed the control meanwhile, hence another lookup.
    if (code != TB_THUMBTRACK && (w = LookUpOwnWindow(handle)) != nullptr) ScrollParent(w, WM_HSCROLL, TB_ENDTRACK, 0);
}

}  // namespace

LRESULT TrackbarMessage(HWND window, Window* w, UINT message, WPARAM wParam, LPARAM lParam) {
    ControlState& s = StateOf(window);
    switch (message) {
        case WM_GETDLGCODE:
            return DLGC_WANTARROWS;
        case TBM_GETPOS:
            return s.position;
        case TBM_GETRANGEMIN:
            return s.minimum;
        case TBM_GETRANGEMAX:
            return s.maximum;
        case TBM_SETPOS:
            // A position set by the program goes to the view but sends no scroll message to the
            // parent.
            s.position = Clamp(static_cast<int>(static_cast<LONG>(lParam)), s.minimum, s.maximum);
            NotifyDialogView(window, ViewChange::Position);
            return 0;
        case TBM_SETRANGE:
            // Each word is read as signed, so 0xFFF6 is a minimum of -10.
            s.minimum = static_cast<SHORT>(LOWORD(lParam));
            s.maximum = static_cast<SHORT>(HIWORD(lParam));
            // A reversed range shrinks to the single value of its minimum.
            if (s.maximum < s.minimum) s.maximum = s.minimum;
            // The page follows the range until TBM_SETPAGESIZE fixes it: 0 to 100 gives 20, and 0
            // to 3 gives 1, as a page of 0 would not move the thumb.
            if (!s.pageSizeSet) s.pageSize = std::max((s.maximum - s.minimum) / 5, 1);
            s.position = Clamp(s.position, s.minimum, s.maximum);
            NotifyDialogView(window, ViewChange::Range);
            return 0;
        case TBM_SETTICFREQ:
            s.ticFrequency = static_cast<int>(wParam);
            NotifyDialogView(window, ViewChange::Range);
            return 0;
        case TBM_SETLINESIZE: {
            const int old = s.lineSize;
            s.lineSize = static_cast<int>(static_cast<LONG>(lParam));
            NotifyDialogView(window, ViewChange::Range);
            return old;
        }
        case TBM_GETLINESIZE:
            return s.lineSize;
        case TBM_SETPAGESIZE: {
            const int old = s.pageSize;
            s.pageSize = static_cast<int>(static_cast<LONG>(lParam));
            s.pageSizeSet = true;
            NotifyDialogView(window, ViewChange::Range);
            return old;
        }
        case TBM_GETPAGESIZE:
            return s.pageSize;
        case WM_KEYDOWN:
            switch (wParam) {
                case VK_LEFT:
                case VK_UP:
                    TrackbarMove(w, s.position - s.lineSize, TB_LINEUP);
                    break;
                case VK_RIGHT:
                case VK_DOWN:
                    TrackbarMove(w, s.position + s.lineSize, TB_LINEDOWN);
                    break;
                case VK_PRIOR:
                    TrackbarMove(w, s.position - s.pageSize, TB_PAGEUP);
                    break;
                case VK_NEXT:
                    TrackbarMove(w, s.position + s.pageSize, TB_PAGEDOWN);
                    break;
                case VK_HOME:
                    TrackbarMove(w, s.minimum, TB_TOP);
                    break;
                case VK_END:
                    TrackbarMove(w, s.maximum, TB_BOTTOM);
                    break;
                default:
                    break;
            }
            return 0;
        case WM_LBUTTONDOWN: {
            SetFocus(window);
            // SetFocus sends messages that can run other code, so both the record and the state
            // are fetched again.
            if ((w = LookUpOwnWindow(window)) == nullptr) return 0;
            ControlState& now = StateOf(window);
            const int x = static_cast<short>(LOWORD(lParam));
            const int thumb = TrackbarThumbX(w, now);
            // A press within 5 pixels of the thumb's centre starts a drag and moves nothing yet;
            // with the thumb at 58 that is 53 to 63. A press elsewhere moves one page towards the
            // mouse.
            if (x >= thumb - 5 && x <= thumb + 5) {
                now.dragging = true;
            } else if (x < thumb) {
                TrackbarMove(w, now.position - now.pageSize, TB_PAGEUP);
            } else {
                TrackbarMove(w, now.position + now.pageSize, TB_PAGEDOWN);
            }
            return 0;
        }
        case WM_MOUSEMOVE:
            // The button must still be down according to the message itself, so a drag whose
            // release went elsewhere does not follow the bare mouse.
            if (s.dragging && (wParam & MK_LBUTTON)) {
                const int target = TrackbarPositionAt(w, s, static_cast<short>(LOWORD(lParam)));
                // Many pixels can map to one position; the parent hears of a change of position,
                // not of each mouse move.
                if (target != s.position) TrackbarMove(w, target, TB_THUMBTRACK);
            }
            return 0;
        case WM_LBUTTONUP:
            if (s.dragging) {
                // Ended before the parent is told, because its code may send messages here or
                // destroy the control.
                s.dragging = false;
                TrackbarMove(w, s.position, TB_THUMBPOSITION);
            }
            return 0;
        default:
            return DefWindowProcA(window, message, wParam, lParam);
    }
}

// A move made in the view arrives as a finished one: TB_THUMBPOSITION, then TB_ENDTRACK. Disabled
// or unknown trackbars ignore it.
void TrackbarUserMove(HWND trackbar, int position) {
    Window* w = LookUpOwnWindow(trackbar);
    if (w == nullptr || !w->enabled) return;
    TrackbarMove(w, position, TB_THUMBPOSITION);
}

int TrackbarTicFrequency(HWND trackbar) {
    // Uses find, not StateOf, so that asking about an unknown handle adds no entry; the answer is
    // then 0.
    auto it = States().find(trackbar);
    return it != States().end() ? it->second.ticFrequency : 0;
}

}  // namespace w32
