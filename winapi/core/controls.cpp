// The controls of the dialog templates: buttons (push button, check box,
// group box), static texts, single-line edits, trackbars and up-down
// controls, with the messages and notifications of their Windows
// counterparts.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>

#include "winapi/core/dialog_manager.h"
#include "winapi/core/windows.h"

namespace w32 {

namespace {

// Implements the window procedures of the dialog controls over one shared map that holds a state
// record per window handle. A message first passes through CommonMessage, then goes to the class's
// own switch, which changes the record, tells the dialog view, and for user actions sends the
// parent WM_COMMAND or a scroll message. These sends are synchronous and may run code that
// destroys the control, so several methods save the handle and look the window up again before
// going on. RegisterControlClasses ties the procedures to their class names; the last three
// functions let a caller act on or read a control directly.
struct ControlState {
    // Buttons.
    bool checked = false;
    // Also set on an up-down control between button down and button up, so that the release knows
    // to report the end of the scroll.
    bool pushed = false;  // mouse or space held on it
    // Edits: text in the window record; selection as byte offsets.
    int selStart = 0;
    // The caret sits at this end. The edit code keeps selStart <= selEnd <= text size, and
    // ReplaceSelection relies on it.
    int selEnd = 0;
    BYTE pendingLead = 0;  // first byte of a two-byte character typed
    // Trackbars and up-down controls.
    int minimum = 0;
    // On an up-down control this may lie below minimum, which reverses the direction of the
    // arrows; a trackbar's TBM_SETRANGE raises it to minimum instead.
    int maximum = 100;
    int position = 0;
    int lineSize = 1;
    int pageSize = 20;     // a fifth of the range until TBM_SETPAGESIZE
    // Once set, TBM_SETRANGE no longer derives pageSize from the range.
    bool pageSizeSet = false;
    int ticFrequency = 1;
    // Set by a press on the trackbar's thumb and cleared by the button's release; mouse moves
    // shift the thumb only in between.
    bool dragging = false;
    HWND buddy = nullptr;
};

// A function-local static, so the map is built on first use and does not depend on the order in
// which globals are initialised.
std::map<HWND, ControlState>& States() {
    static std::map<HWND, ControlState> states;
    return states;
}

// Creates a default record on first use. A map reference stays valid while other windows' records
// come and go, but dangles once this window's WM_NCDESTROY has erased the record, so do not use
// one after a call that may destroy the window.
ControlState& StateOf(HWND window) { return States()[window]; }

// A child window has no menu; its menu field carries the control's identifier, of which the low 16
// bits fit into WM_COMMAND's low word.
int ControlId(Window* w) { return static_cast<int>(reinterpret_cast<std::uintptr_t>(w->menu) & 0xFFFF); }

// A notification to the parent, as WM_COMMAND with the code in the high word.
void NotifyParent(Window* w, WORD code) {
    if (w->parent == nullptr) return;
    SendMessageA(w->parent, WM_COMMAND, MAKEWPARAM(ControlId(w), code), reinterpret_cast<LPARAM>(w->handle));
}

// The scroll code goes into the low word and the position into the high word, cut to 16 bits: -5
// travels as 0xFFFB and has to be read back as a signed short. The parent's handler runs before
// this returns.
void ScrollParent(Window* w, UINT message, WORD code, int position) {
    if (w->parent == nullptr) return;
    SendMessageA(w->parent, message, MAKEWPARAM(code, static_cast<WORD>(position)), reinterpret_cast<LPARAM>(w->handle));
}

// The messages every control handles alike; false when the message is not
// one of them.
bool CommonMessage(HWND window, UINT message, WPARAM, LPARAM, LRESULT* result) {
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
            // Erasing a handle without a record does nothing, as for a static text, which never
            // asks for one. The procedures call CommonMessage before StateOf, so they hold no
            // reference to the record at this point; a later StateOf would bring back an entry for
            // a dead handle.
            States().erase(window);
            *result = 0;
            return true;
        default:
            return false;
    }
}

// The text is stored before the view is told, so a view that reads it back sees the new one.
LRESULT SetTextAndNotify(HWND window, LPARAM lParam, ViewChange change) {
    const LRESULT r = DefWindowProcA(window, WM_SETTEXT, 0, lParam);
    NotifyDialogView(window, change);
    return r;
}

// Mouse messages over a group box or a static text go to the control
// beneath it, as they do on Windows (these controls are transparent to
// hit testing).
bool ForwardMouseBeneath(Window* w, UINT message, WPARAM wParam, LPARAM lParam) {
    // Relies on the mouse messages being numbered in one run from WM_MOUSEMOVE to WM_MBUTTONUP.
    // Within that run the result is true even if no control takes the message, so the caller drops
    // it instead of passing it to DefWindowProcA.
    if (message < WM_MOUSEMOVE || message > WM_MBUTTONUP) return false;
    Window* parent = LookUpOwnWindow(w->parent);
    if (parent == nullptr) return true;
    // The message holds coordinates relative to this control, while the children's rectangles are
    // relative to the parent. With this control at left 10, x = 5 becomes 15 in the parent, and a
    // sibling at left 12 then receives x = 3.
    const POINT inParent = {w->rect.left + static_cast<short>(LOWORD(lParam)), w->rect.top + static_cast<short>(HIWORD(lParam))};
    auto self = std::find(parent->children.begin(), parent->children.end(), w->handle);
    if (self == parent->children.end()) return true;
    // Siblings later in the parent's list count as lying beneath, so the search starts just after
    // this control and the first visible one under the point wins.
    for (auto it = self + 1; it != parent->children.end(); ++it) {
        Window* c = LookUpOwnWindow(*it);
        if (c == nullptr || !c->visible) continue;
        if (inParent.x >= c->rect.left && inParent.x < c->rect.right && inParent.y >= c->rect.top &&
            inParent.y < c->rect.bottom) {
            // A disabled control still covers what lies below it: the message is swallowed, not
            // handed further down.
            if (!c->enabled) return true;
            SendMessageA(c->handle, message, wParam, MAKELPARAM(inParent.x - c->rect.left, inParent.y - c->rect.top));
            return true;
        }
    }
    return true;
}

// The coordinates are read as signed, since a release left of or above the control gives negative
// values: 0xFFFE is -2, which is outside, not 65534. The right and bottom edges are exclusive.
bool PointInClient(Window* w, LPARAM lParam) {
    const int x = static_cast<short>(LOWORD(lParam));
    const int y = static_cast<short>(HIWORD(lParam));
    return x >= 0 && y >= 0 && x < w->rect.right - w->rect.left && y < w->rect.bottom - w->rect.top;
}

// ---- Buttons ---------------------------------------------------------------

DWORD ButtonType(Window* w) { return w->style & BS_TYPEMASK; }
bool IsCheckBox(DWORD type) { return type == BS_CHECKBOX || type == BS_AUTOCHECKBOX; }

// Only the automatic check box flips its own mark; for BS_CHECKBOX the parent has to answer
// BN_CLICKED with BM_SETCHECK. The mark changes before the parent is told, so a BM_GETCHECK from
// its handler reads the new state.
void ButtonClicked(Window* w) {
    const HWND handle = w->handle;
    if (ButtonType(w) == BS_AUTOCHECKBOX) {
        ControlState& s = StateOf(handle);
        s.checked = !s.checked;
        NotifyDialogView(handle, ViewChange::Check);
    }
    // The view's reaction may have destroyed the button, hence the fresh look-up by handle before
    // the parent is notified.
    if ((w = LookUpOwnWindow(handle)) != nullptr) NotifyParent(w, BN_CLICKED);
}

LRESULT CALLBACK ButtonProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    Window* w = LookUpOwnWindow(window);
    if (w == nullptr) return 0;
    LRESULT result = 0;
    if (CommonMessage(window, message, wParam, lParam, &result)) return result;
    const DWORD type = ButtonType(w);
    // Group boxes leave before StateOf, so they get no record, and button messages such as
    // BM_CLICK fall through to the default procedure.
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
            // The dialog code tells a push button that is the default from one that is not, so
            // that the dialog code can move the default mark between them.
            return DLGC_BUTTON | (type == BS_DEFPUSHBUTTON ? DLGC_DEFPUSHBUTTON : DLGC_UNDEFPUSHBUTTON);
        case BM_GETCHECK:
            return s.checked ? BST_CHECKED : BST_UNCHECKED;
        case BM_SETCHECK:
            // Other button types ignore the request. The view is told but the parent is not: a
            // mark set by program is no click.
            if (IsCheckBox(type)) {
                s.checked = wParam == BST_CHECKED;
                NotifyDialogView(window, ViewChange::Check);
            }
            return 0;
        case BM_GETSTATE:
            return (s.checked ? BST_CHECKED : 0) | (s.pushed ? BST_PUSHED : 0);
        case BM_CLICK:
            // As a mouse click on the button.
            if (w->enabled) {
                // Position 0 is the client point (0, 0), which passes PointInClient for any button
                // of non-zero size, so the pair of messages ends in ButtonClicked.
                SendMessageA(window, WM_LBUTTONDOWN, MK_LBUTTON, 0);
                SendMessageA(window, WM_LBUTTONUP, 0, 0);
            }
            return 0;
        case WM_LBUTTONDOWN:
            // Set ahead of SetFocus, which can run other handlers; a WM_KILLFOCUS that reaches
            // this button cancels the press.
            s.pushed = true;
            SetFocus(window);
            return 0;
        case WM_LBUTTONUP: {
            ControlState& now = StateOf(window);
            const bool click = now.pushed && PointInClient(w, lParam);
            // Cleared before ButtonClicked, because the parent's handler may destroy the button
            // and its record with it. A release outside the button clears the press without a
            // click.
            now.pushed = false;
            if (click) ButtonClicked(w);
            return 0;
        }
        case WM_KEYDOWN:
            if (wParam == VK_SPACE) s.pushed = true;
            return 0;
        case WM_KEYUP:
            // The click comes on release, and only if the press was seen here: a space pressed in
            // another control and released after the focus moved does nothing.
            if (wParam == VK_SPACE && s.pushed) {
                s.pushed = false;
                ButtonClicked(w);
            }
            return 0;
        case WM_KILLFOCUS:
            // Losing the focus abandons a press under way, so the release that follows is not a
            // click.
            s.pushed = false;
            return 0;
        case WM_SETTEXT:
            return SetTextAndNotify(window, lParam, ViewChange::Text);
        default:
            return DefWindowProcA(window, message, wParam, lParam);
    }
}

// ---- Static texts --------------------------------------------------------

LRESULT CALLBACK StaticProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    Window* w = LookUpOwnWindow(window);
    if (w == nullptr) return 0;
    LRESULT result = 0;
    if (CommonMessage(window, message, wParam, lParam, &result)) return result;
    if (ForwardMouseBeneath(w, message, wParam, lParam)) return 0;
    if (message == WM_GETDLGCODE) return DLGC_STATIC;
    if (message == WM_SETTEXT) return SetTextAndNotify(window, lParam, ViewChange::Text);
    return DefWindowProcA(window, message, wParam, lParam);
}

// ---- Edits -----------------------------------------------------------------

int TextLength(Window* w) { return static_cast<int>(w->text.size()); }

// Offsets never split a two-byte character: an offset inside one moves to
// its start.
int CharacterStart(const std::string& text, int offset) {
    // Walks from the beginning because a code page 932 trail byte can have the value of a lead
    // byte, so a byte's role is not visible on its own. For a two-byte character followed by "a",
    // offset 1 gives 0 and offset 2 stays 2. A lead byte at the very end counts as one byte.
    int at = 0;
    while (at < offset && at < static_cast<int>(text.size())) {
        const int next = at + (IsCp932LeadByte(static_cast<unsigned char>(text[at])) && at + 1 < static_cast<int>(text.size()) ? 2 : 1);
        if (next > offset) return at;
        at = next;
    }
    return std::min(offset, static_cast<int>(text.size()));
}

// Walks forward for the same reason as CharacterStart and remembers the last start passed. For "A"
// and a two-byte character, offset 3 gives 1 and offset 1 gives 0; offset 0 stays 0. The offset
// must not exceed the text's size, since bytes are read up to it.
int PreviousCharacter(const std::string& text, int offset) {
    int at = 0, previous = 0;
    while (at < offset) {
        previous = at;
        at += IsCp932LeadByte(static_cast<unsigned char>(text[at])) && at + 1 < static_cast<int>(text.size()) ? 2 : 1;
    }
    return previous;
}

// The offset has to be a character's start already. At or past the end it gives the text's length.
int NextCharacter(const std::string& text, int offset) {
    if (offset >= static_cast<int>(text.size())) return static_cast<int>(text.size());
    return offset + (IsCp932LeadByte(static_cast<unsigned char>(text[offset])) && offset + 1 < static_cast<int>(text.size()) ? 2 : 1);
}

void SetSelection(Window* w, ControlState& s, long start, long end) {
    const int length = TextLength(w);
    if (start == -1) {
        // Deselects, keeping the caret where the selection ended.
        start = end = s.selEnd;
    }
    // Any other negative or too large bound means the end of the text. With 5 bytes, (0, -1)
    // selects 0 to 5, and (4, 2) is swapped to 2 to 4.
    if (start < 0 || start > length) start = length;
    if (end < 0 || end > length) end = length;
    if (start > end) std::swap(start, end);
    s.selStart = CharacterStart(w->text, static_cast<int>(start));
    s.selEnd = CharacterStart(w->text, static_cast<int>(end));
    NotifyDialogView(w->handle, ViewChange::Selection);
}

// Replaces the selection with the bytes, then reports the change.
void ReplaceSelection(Window* w, const std::string& bytes) {
    const HWND handle = w->handle;
    ControlState& s = StateOf(handle);
    w->text.replace(static_cast<std::size_t>(s.selStart), static_cast<std::size_t>(s.selEnd - s.selStart), bytes);
    // The right-hand side still uses the old selStart, so both ends land just after the new bytes:
    // replacing 2 to 5 with one byte puts the caret at 3. This precedes the notifications, so that
    // handlers find offsets that fit the new text.
    s.selStart = s.selEnd = s.selStart + static_cast<int>(bytes.size());
    NotifyDialogView(handle, ViewChange::Text);
    NotifyDialogView(handle, ViewChange::Selection);
    if ((w = LookUpOwnWindow(handle)) != nullptr) NotifyParent(w, EN_CHANGE);
}

void EditCharacter(Window* w, WPARAM wParam) {
    ControlState& s = StateOf(w->handle);
    const UINT c = static_cast<UINT>(wParam);
    if (c > 0xFF) {  // both bytes of a two-byte character at once
        // The high byte is the first of the pair: 0x82A0 is inserted as 0x82, 0xA0.
        ReplaceSelection(w, std::string{static_cast<char>(c >> 8), static_cast<char>(c & 0xFF)});
        return;
    }
    if (s.pendingLead != 0) {
        const char pair[2] = {static_cast<char>(s.pendingLead), static_cast<char>(c)};
        // Cleared before the insertion, whose EN_CHANGE may lead to further messages for this
        // edit.
        s.pendingLead = 0;
        ReplaceSelection(w, std::string(pair, 2));
        return;
    }
    // Nothing is inserted until the second byte arrives in the next WM_CHAR, so neither the text
    // nor the parent sees half a character.
    if (IsCp932LeadByte(static_cast<unsigned char>(c))) {
        s.pendingLead = static_cast<BYTE>(c);
        return;
    }
    if (c == '\b') {
        // Without a selection, backspace first selects the character before the caret, both bytes
        // if it has two, and then shares the deletion below. At the start of the text it returns
        // with no EN_CHANGE.
        if (s.selStart == s.selEnd) {
            if (s.selStart == 0) return;
            s.selStart = PreviousCharacter(w->text, s.selStart);
        }
        ReplaceSelection(w, std::string());
        return;
    }
    if (c < 0x20) return;  // other control characters type nothing
    ReplaceSelection(w, std::string(1, static_cast<char>(c)));
}

void EditKey(Window* w, WPARAM key) {
    ControlState& s = StateOf(w->handle);
    const bool shift = KeyIsDown(VK_SHIFT);
    const int length = TextLength(w);
    // The caret is at the selection's end; shift extends from its start.
    int caret = s.selEnd;
    switch (key) {
        case VK_LEFT:
            // Without shift, an arrow key on a selection only collapses it to the side of the
            // arrow: from 2 to 5, left gives 2 and right gives 5.
            caret = (!shift && s.selStart != s.selEnd) ? s.selStart : PreviousCharacter(w->text, caret);
            break;
        case VK_RIGHT:
            caret = (!shift && s.selStart != s.selEnd) ? s.selEnd : NextCharacter(w->text, caret);
            break;
        case VK_HOME:
            caret = 0;
            break;
        case VK_END:
            caret = length;
            break;
        case VK_DELETE:
            // The mirror of backspace: an empty selection grows over the next character. At the
            // end of the text nothing is reported.
            if (s.selStart == s.selEnd) {
                if (s.selEnd >= length) return;
                s.selEnd = NextCharacter(w->text, s.selEnd);
            }
            ReplaceSelection(w, std::string());
            return;
        default:
            return;
    }
    if (shift) {
        s.selEnd = caret;
        // ReplaceSelection takes selEnd - selStart as an unsigned length, so the ends must be in
        // order: shift and Home from a caret at 3 gives 3 to 0, stored as 0 to 3.
        if (s.selStart > s.selEnd) std::swap(s.selStart, s.selEnd);
    } else {
        s.selStart = s.selEnd = caret;
    }
    NotifyDialogView(w->handle, ViewChange::Selection);
}

LRESULT CALLBACK EditProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    Window* w = LookUpOwnWindow(window);
    if (w == nullptr) return 0;
    LRESULT result = 0;
    if (CommonMessage(window, message, wParam, lParam, &result)) return result;
    ControlState& s = StateOf(window);
    switch (message) {
        case WM_GETDLGCODE:
            return DLGC_WANTCHARS | DLGC_HASSETSEL | DLGC_WANTARROWS;
        case WM_SETTEXT: {
            DefWindowProcA(window, WM_SETTEXT, 0, lParam);
            ControlState& now = StateOf(window);
            // The old offsets may lie beyond the new text, so they are reset before any
            // notification goes out. A half-typed character is dropped as well.
            now.selStart = now.selEnd = 0;
            now.pendingLead = 0;
            NotifyDialogView(window, ViewChange::Text);
            NotifyDialogView(window, ViewChange::Selection);
            if ((w = LookUpOwnWindow(window)) != nullptr) NotifyParent(w, EN_CHANGE);
            return TRUE;
        }
        case EM_SETSEL:
            SetSelection(w, s, static_cast<long>(static_cast<INT_PTR>(wParam)), static_cast<long>(lParam));
            return 0;
        case EM_GETSEL:
            // Both output pointers are optional. The return value packs the offsets into 16 bits
            // apiece and so stops at 0xFFFF, while the DWORDs receive them in full.
            if (wParam != 0) *reinterpret_cast<DWORD*>(wParam) = static_cast<DWORD>(s.selStart);
            if (lParam != 0) *reinterpret_cast<DWORD*>(lParam) = static_cast<DWORD>(s.selEnd);
            return MAKELRESULT(std::min(s.selStart, 0xFFFF), std::min(s.selEnd, 0xFFFF));
        case WM_CHAR:
            EditCharacter(w, wParam);
            return 0;
        case WM_KEYDOWN:
            EditKey(w, wParam);
            return 0;
        case WM_LBUTTONDOWN:
            SetFocus(window);
            return 0;
        default:
            return DefWindowProcA(window, message, wParam, lParam);
    }
}

// ---- Trackbars -------------------------------------------------------------

int Clamp(int value, int low, int high) {
    // Accepts the bounds in either order, as an up-down control's range may run downwards:
    // Clamp(120, 100, 0) is 100.
    if (low > high) std::swap(low, high);
    return std::min(std::max(value, low), high);
}

// The thumb's travel in client pixels: from `left` to `right` for the
// minimum and the maximum.
void TrackbarTravel(Window* w, int* left, int* right) {
    const int width = w->rect.right - w->rect.left;
    // Eight pixels at either end, less on a narrow bar: a width of 100 gives travel from 8 to 92,
    // a width of 20 gives 5 to 15.
    const int margin = std::min(8, width / 4);
    *left = margin;
    *right = std::max(margin, width - margin);
}

int TrackbarPositionAt(Window* w, const ControlState& s, int x) {
    int left = 0, right = 0;
    TrackbarTravel(w, &left, &right);
    // Also keeps the division below from dividing by zero when there is no travel.
    if (right <= left || s.maximum <= s.minimum) return s.minimum;
    const int span = s.maximum - s.minimum;
    const int offset = Clamp(x, left, right) - left;
    // Adding half the travel rounds to the nearest position. With travel 8 to 108 and range 0 to
    // 10, x = 62 gives (540 + 50) / 100 = 5 and x = 63 gives (550 + 50) / 100 = 6.
    return s.minimum + (offset * span + (right - left) / 2) / (right - left);
}

// The reverse of TrackbarPositionAt, rounded down: with travel 8 to 108 and range 0 to 10,
// position 5 is at 58. An empty range puts the thumb at the left end, which also avoids a division
// by zero.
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
    s.position = Clamp(position, s.minimum, s.maximum);
    // Copied because the record may be gone after the view is notified.
    const int now = s.position;
    NotifyDialogView(handle, ViewChange::Position);
    if ((w = LookUpOwnWindow(handle)) == nullptr) return;
    // Only the two thumb codes carry the position; for the others the parent has to ask with
    // TBM_GETPOS, which already returns the new value.
    ScrollParent(w, WM_HSCROLL, code, (code == TB_THUMBPOSITION || code == TB_THUMBTRACK) ? now : 0);
    // A drag sends TB_THUMBTRACK repeatedly and is not over yet; its end is reported when the
    // release sends TB_THUMBPOSITION. The window is looked up again because the parent's handler
    // has just run.
    if (code != TB_THUMBTRACK && (w = LookUpOwnWindow(handle)) != nullptr) ScrollParent(w, WM_HSCROLL, TB_ENDTRACK, 0);
}

LRESULT CALLBACK TrackbarProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    Window* w = LookUpOwnWindow(window);
    if (w == nullptr) return 0;
    LRESULT result = 0;
    if (CommonMessage(window, message, wParam, lParam, &result)) return result;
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
            // Setting the position by message tells the view but not the parent, unlike a move
            // through TrackbarMove.
            s.position = Clamp(static_cast<int>(static_cast<LONG>(lParam)), s.minimum, s.maximum);
            NotifyDialogView(window, ViewChange::Position);
            return 0;
        case TBM_SETRANGE:
            // The low word is the minimum and the high word the maximum, both signed 16-bit
            // values.
            s.minimum = static_cast<SHORT>(LOWORD(lParam));
            s.maximum = static_cast<SHORT>(HIWORD(lParam));
            if (s.maximum < s.minimum) s.maximum = s.minimum;
            // A fifth of the range but at least 1, so that paging still moves on short ranges: 0
            // to 50 gives 10, 0 to 3 gives 1.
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
                    // Steps past the range are clamped in TrackbarMove, which notifies the parent
                    // even if the thumb was already at its limit.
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
            // SetFocus may run handlers that destroy the trackbar, so both the window and its
            // state are fetched afresh.
            if ((w = LookUpOwnWindow(window)) == nullptr) return 0;
            ControlState& now = StateOf(window);
            const int x = static_cast<short>(LOWORD(lParam));
            const int thumb = TrackbarThumbX(w, now);
            // The thumb can be grabbed within 5 pixels of its centre: at 58, x from 53 to 63
            // starts a drag, 52 pages up and 64 pages down. Starting a drag sends nothing to the
            // parent.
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
            if (s.dragging && (wParam & MK_LBUTTON)) {
                const int target = TrackbarPositionAt(w, s, static_cast<short>(LOWORD(lParam)));
                // Many pixels can map to one position; the parent hears only of real changes.
                if (target != s.position) TrackbarMove(w, target, TB_THUMBTRACK);
            }
            return 0;
        case WM_LBUTTONUP:
            if (s.dragging) {
                // Cleared before the parent is told. The position is already right from the last
                // move, so this call just reports it as final, followed by TB_ENDTRACK.
                s.dragging = false;
                TrackbarMove(w, s.position, TB_THUMBPOSITION);
            }
            return 0;
        default:
            return DefWindowProcA(window, message, wParam, lParam);
    }
}

// ---- Up-down controls ------------------------------------------------------

// A step of the arrows: +1 for the upper arrow when the upper bound is the
// larger one (the arrows follow the range's direction).
void UpDownStep(Window* w, bool upper) {
    const HWND handle = w->handle;
    ControlState& s = StateOf(handle);
    // With a range from 100 down to 0 this is -1, so the upper arrow lowers the number; with 0 to
    // 10 it is +1.
    const int towardMaximum = s.maximum >= s.minimum ? 1 : -1;
    const int next = Clamp(s.position + (upper ? towardMaximum : -towardMaximum), s.minimum, s.maximum);
    // At a bound the step changes nothing, and neither the view nor the parent is told.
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
    // The whole text has to be a number: "12" passes, while "12a" and an empty text fail. strtol
    // skips leading blanks, so " 12" passes too.
    if (end == text || *end != '\0') return false;
    // The range may run downwards, so its ends are sorted before the comparison.
    const int low = std::min(s.minimum, s.maximum);
    const int high = std::max(s.minimum, s.maximum);
    if (value < low || value > high) return false;
    s.position = static_cast<int>(value);
    return true;
}

void AttachBuddy(Window* w, HWND buddy) {
    // The buddy is recorded even if the window is not one of our own or the style asks for no
    // alignment; just the geometry below depends on those.
    StateOf(w->handle).buddy = buddy;
    Window* b = LookUpOwnWindow(buddy);
    if (b == nullptr || !(w->style & UDS_ALIGNRIGHT)) return;
    // Against the buddy's right edge, as tall as the buddy; the buddy gives
    // up the width.
    const LONG width = w->rect.right - w->rect.left;
    // Must come before the buddy is narrowed, since it uses the old right edge: a buddy from 10 to
    // 60 and a control 12 wide give the control 48 to 60 and leave the buddy 10 to 48.
    w->rect = RECT{b->rect.right - width, b->rect.top, b->rect.right, b->rect.bottom};
    b->rect.right -= width;
}

LRESULT CALLBACK UpDownProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    Window* w = LookUpOwnWindow(window);
    if (w == nullptr) return 0;
    LRESULT result = 0;
    if (CommonMessage(window, message, wParam, lParam, &result)) return result;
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
                    // The buddy is the sibling just before this control in the parent's list, so
                    // the order of creation in a template matters. The first child, or a control
                    // not yet in the list, gets none.
                    if (self != parent->children.begin() && self != parent->children.end()) AttachBuddy(w, *(self - 1));
                }
            }
            return 0;
        case WM_GETDLGCODE:
            return 0;
        case UDM_SETRANGE:
            // The reverse of TBM_SETRANGE: here the low word is the maximum and the high word the
            // minimum. UDM_GETRANGE packs them the same way.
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
            // A buddy showing "42" within the range makes 42 the position with a high word of 0;
            // for "4x" the old position is returned with a high word of 1.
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
            // The upper half of the control is the upper arrow: at a height of 20, y below 10
            // steps up. One press makes one step.
            UpDownStep(w, y < (w->rect.bottom - w->rect.top) / 2);
            return 0;
        }
        case WM_LBUTTONUP:
            if (s.pushed) {
                s.pushed = false;
                // Sent on release even if the press hit a bound and moved nothing, so the parent
                // can rely on it as the end of the action.
                ScrollParent(w, (w->style & 0x0040) ? WM_HSCROLL : WM_VSCROLL, SB_ENDSCROLL, s.position);
            }
            return 0;
        default:
            return DefWindowProcA(window, message, wParam, lParam);
    }
}

}  // namespace

// Can be called more than once: registering a class again fails and leaves the existing one in
// place.
void RegisterControlClasses() {
    static const struct {
        const char* name;
        WNDPROC procedure;
    } kClasses[] = {
        {"button", ButtonProc},       {"static", StaticProc},        {"edit", EditProc},
        {TRACKBAR_CLASSA, TrackbarProc}, {UPDOWN_CLASSA, UpDownProc},
    };
    for (const auto& c : kClasses) {
        WNDCLASSA windowClass = {};
        windowClass.lpfnWndProc = c.procedure;
        windowClass.lpszClassName = c.name;
        RegisterClassA(&windowClass);  // fails harmlessly when already there
    }
}

// Behaves like the end of a drag: the position is clamped, and the parent gets TB_THUMBPOSITION
// and then TB_ENDTRACK. A disabled trackbar ignores it, as it would the user.
void TrackbarUserMove(HWND trackbar, int position) {
    Window* w = LookUpOwnWindow(trackbar);
    if (w == nullptr || !w->enabled) return;
    TrackbarMove(w, position, TB_THUMBPOSITION);
}

int TrackbarTicFrequency(HWND trackbar) {
    // Uses find instead of StateOf so that asking about an unknown handle adds no record; such a
    // handle gives 0.
    auto it = States().find(trackbar);
    return it != States().end() ? it->second.ticFrequency : 0;
}

// Replaces the whole text as if typed over a full selection, so the parent gets one EN_CHANGE and
// the caret ends after the text, where WM_SETTEXT would put it at 0. Equal text returns early, so
// handing back what the edit already holds raises no notification.
void EditUserText(HWND edit, const std::string& text) {
    Window* w = LookUpOwnWindow(edit);
    if (w == nullptr || !w->enabled || w->text == text) return;
    ControlState& s = StateOf(edit);
    s.selStart = 0;
    s.selEnd = TextLength(w);
    ReplaceSelection(w, text);
}

}  // namespace w32
