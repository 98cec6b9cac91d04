// The "edit" control, single-line: the text, the selection (byte offsets,
// code page 932 characters kept whole), typing and EN_CHANGE.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>

#include "winapi/core/controls.h"

namespace w32 {

namespace {

int TextLength(Window* w) { return static_cast<int>(w->text.size()); }

// Offsets never split a two-byte character: an offset inside one moves to
// its start.
int CharacterStart(const std::string& text, int offset) {
    // The scan runs from the first byte because a trail byte in code page 932 can have the value
    // of a lead byte, so a byte in mid-text does not tell where its character starts. For one
    // single-byte character followed by a two-byte one, offset 2 gives 1.
    int at = 0;
    while (at < offset && at < static_cast<int>(text.size())) {
        // A lead byte that ends the text has no partner and counts as one byte, which keeps the
        // step within the text.
        const int next = at + (IsCp932LeadByte(static_cast<unsigned char>(text[at])) && at + 1 < static_cast<int>(text.size()) ? 2 : 1);
        if (next > offset) return at;
        at = next;
    }
    return std::min(offset, static_cast<int>(text.size()));
}

// Walks forward and remembers the last start passed, for the same reason as CharacterStart. With
// characters starting at 0 and 1 and a text of 3 bytes, offset 3 gives 1; offset 0 gives 0.
int PreviousCharacter(const std::string& text, int offset) {
    int at = 0, previous = 0;
    while (at < offset) {
        previous = at;
        at += IsCp932LeadByte(static_cast<unsigned char>(text[at])) && at + 1 < static_cast<int>(text.size()) ? 2 : 1;
    }
    return previous;
}

// The offset must be the start of a character; at or past the end the result is the text's length.
int NextCharacter(const std::string& text, int offset) {
    if (offset >= static_cast<int>(text.size())) return static_cast<int>(text.size());
    return offset + (IsCp932LeadByte(static_cast<unsigned char>(text[offset])) && offset + 1 < static_cast<int>(text.size()) ? 2 : 1);
}

// Takes EM_SETSEL's arguments as they come: a start of -1 deselects, other negative or too large
// offsets mean the end of the text. So 0 and -1 select everything, and 5 and 2 become 2 to 5.
void SetSelection(Window* w, ControlState& s, long start, long end) {
    const int length = TextLength(w);
    if (start == -1) {
        // Deselects, keeping the caret where the selection ended.
        start = end = s.selEnd;
    }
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
    // Needs selStart <= selEnd, both within the text: a negative difference would turn into a huge
    // count, and replace throws when the start lies past the end.
    w->text.replace(static_cast<std::size_t>(s.selStart), static_cast<std::size_t>(s.selEnd - s.selStart), bytes);
    // The caret lands behind the new bytes: replacing 2 to 5 with one byte leaves both offsets at
    // 3.
    s.selStart = s.selEnd = s.selStart + static_cast<int>(bytes.size());
    NotifyDialogView(handle, ViewChange::Text);
    NotifyDialogView(handle, ViewChange::Selection);
    // Looked up anew because w may not have outlived the two notifications.
    if ((w = LookUpOwnWindow(handle)) != nullptr) NotifyParent(w, EN_CHANGE);
}

void EditCharacter(Window* w, WPARAM wParam) {
    ControlState& s = StateOf(w->handle);
    const UINT c = static_cast<UINT>(wParam);
    if (c > 0xFF) {  // both bytes of a two-byte character at once
        // The high byte is the lead byte and goes first: 0x82A0 is stored as 0x82, 0xA0.
        ReplaceSelection(w, std::string{static_cast<char>(c >> 8), static_cast<char>(c & 0xFF)});
        return;
    }
    if (s.pendingLead != 0) {
        const char pair[2] = {static_cast<char>(s.pendingLead), static_cast<char>(c)};
        // Cleared before the text changes, since ReplaceSelection sends EN_CHANGE and the parent's
        // code may reach this state again.
        s.pendingLead = 0;
        ReplaceSelection(w, std::string(pair, 2));
        return;
    }
    if (IsCp932LeadByte(static_cast<unsigned char>(c))) {
        // Nothing is inserted yet; the next WM_CHAR completes the pair, whatever its byte is.
        s.pendingLead = static_cast<BYTE>(c);
        return;
    }
    if (c == '\b') {
        // Without a selection, backspace first selects the character before the caret, one or two
        // bytes, and then deletes it like any selection. At the start of the text it returns
        // without an EN_CHANGE.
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
            // Without shift, an arrow key collapses a selection to its edge on that side instead
            // of stepping: from 2 to 5, left gives 2 and right gives 5.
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
            if (s.selStart == s.selEnd) {
                // With nothing behind the caret there is no change to report.
                if (s.selEnd >= length) return;
                s.selEnd = NextCharacter(w->text, s.selEnd);
            }
            ReplaceSelection(w, std::string());
            // ReplaceSelection has already set the caret and sent the notifications, so the caret
            // code below is skipped.
            return;
        default:
            return;
    }
    if (shift) {
        s.selEnd = caret;
        if (s.selStart > s.selEnd) std::swap(s.selStart, s.selEnd);
    } else {
        s.selStart = s.selEnd = caret;
    }
    NotifyDialogView(w->handle, ViewChange::Selection);
}

}  // namespace

LRESULT EditMessage(HWND window, Window* w, UINT message, WPARAM wParam, LPARAM lParam) {
    ControlState& s = StateOf(window);
    switch (message) {
        case WM_GETDLGCODE:
            return DLGC_WANTCHARS | DLGC_HASSETSEL | DLGC_WANTARROWS;
        case WM_SETTEXT: {
            DefWindowProcA(window, WM_SETTEXT, 0, lParam);
            ControlState& now = StateOf(window);
            // The old offsets may lie past the end of the new text, so the selection goes back to
            // the start; a lead byte still waiting is dropped with the old text.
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
            // Either pointer may be null. The pointers receive the full offsets, while the packed
            // reply limits each one to 0xFFFF.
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

// Puts in a whole text through the same path as typing, so the view and the parent hear of it
// alike. Handing back the text already there, or addressing a disabled edit, does nothing.
void EditUserText(HWND edit, const std::string& text) {
    Window* w = LookUpOwnWindow(edit);
    if (w == nullptr || !w->enabled || w->text == text) return;
    ControlState& s = StateOf(edit);
    // Set directly and not through SetSelection, so the view is not told of this passing
    // selection.
    s.selStart = 0;
    s.selEnd = TextLength(w);
    ReplaceSelection(w, text);
}

}  // namespace w32
