// The dialog manager: modal dialogs made from the embedded templates, the
// dialog window's default handling, the dialog keyboard (tab stops, Enter,
// Esc, mnemonics) and the dialog-item functions.
// A little over 500 lines: the modal loop, the keyboard and the item
// functions all work on the one dialog record kept here.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>

#include "winapi/core/dialog_manager.h"
#include "winapi/core/timers.h"
#include "winapi/core/windows.h"

namespace w32 {

namespace {

// Runs a modal dialog from template to result: DialogBoxParamA creates the dialog window and its
// controls, keeps a DialogRecord for it and pumps messages until that record is marked ended.
// Messages sent to the dialog window enter DialogWindowProc, which asks the program's procedure
// first. Queued input passes through DialogMessage, which turns keys into focus moves and
// WM_COMMAND. EndDialog just marks the record; the loop sees the mark on its next pass and does
// the teardown. All of this shares one static DialogManager, whose map is keyed by dialog handle,
// so nested dialogs each have their own record.
constexpr const char* kDialogClass = "#32770";

// Entered in the map once the dialog window exists and erased after that window is destroyed. The
// view pointer is borrowed: DialogBoxParamA owns the view and sets this to null before the view
// goes away.
struct DialogRecord {
    DLGPROC procedure = nullptr;
    bool ended = false;
    INT_PTR result = 0;
    HWND lastFocus = nullptr;  // restored when the dialog is activated again
    DialogView* view = nullptr;
};

struct DialogManager {
    // A std::map keeps its elements in place when others are added or removed, so a record pointer
    // held by an outer dialog survives the opening and closing of a nested one.
    std::map<HWND, DialogRecord> dialogs;
    DialogViewFactory viewFactory = nullptr;
    ModalLoopHook hook;
};

DialogManager& Manager() {
    static DialogManager manager;
    return manager;
}

// Null for a window that is no running dialog, and also for a dialog whose CreateWindowExA call
// has not returned yet, since the record is added afterwards.
DialogRecord* RecordOf(HWND dialog) {
    auto it = Manager().dialogs.find(dialog);
    return it == Manager().dialogs.end() ? nullptr : &it->second;
}

// The dialog a control belongs to (the control's parent), or the dialog
// itself.
DialogRecord* DialogOfWindow(HWND window, HWND* dialog) {
    for (Window* w = LookUpOwnWindow(window); w != nullptr; w = LookUpOwnWindow(w->parent)) {
        if (DialogRecord* r = RecordOf(w->handle)) {
            if (dialog != nullptr) *dialog = w->handle;
            return r;
        }
        // A window without WS_CHILD ends the walk because its parent field holds its owner. Going
        // on from there would leave this dialog and could find the record of the dialog that owns
        // it.
        if (!(w->style & WS_CHILD)) break;
    }
    return nullptr;
}

// True for the dialog itself too, which lets DialogMessage accept keys sent to the dialog window
// when no control has the focus.
bool IsChildOf(HWND window, HWND dialog) {
    for (Window* w = LookUpOwnWindow(window); w != nullptr; w = LookUpOwnWindow(w->parent)) {
        if (w->handle == dialog) return true;
        if (!(w->style & WS_CHILD)) break;
    }
    return false;
}

int RoundedMulDiv(int value, int numerator, int denominator) {
    const long long product = static_cast<long long>(value) * numerator;
    const long long half = denominator / 2;
    return static_cast<int>(product >= 0 ? (product + half) / denominator : -((-product + half) / denominator));
}

// ---- The dialog window's default handling ------------------------------------

void RestoreFocus(HWND dialog, DialogRecord* record) {
    HWND focus = record->lastFocus;
    // The remembered control may have been destroyed, disabled or moved elsewhere since it was
    // stored; in each of these cases the dialog window takes the focus instead.
    if (focus != nullptr && IsWindow(focus) && IsWindowEnabled(focus) && IsChildOf(focus, dialog)) {
        SetFocus(focus);
    } else {
        SetFocus(dialog);
    }
}

// The program's procedure sees each message first. A nonzero return means both that the message is
// handled and what its result is; zero leaves the message to the defaults below.
LRESULT CALLBACK DialogWindowProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    DialogRecord* record = RecordOf(dialog);
    if (record != nullptr && record->procedure != nullptr) {
        const INT_PTR handled = record->procedure(dialog, message, wParam, lParam);
        if (handled != 0) return handled;
        // The procedure can run any code, nested dialogs included, so the record is looked up
        // again instead of relying on the pointer from before the call.
        record = RecordOf(dialog);
    }
    switch (message) {
        case WM_CLOSE:
            // The close box and Alt+F4 cancel.
            PostMessageA(dialog, WM_COMMAND, IDCANCEL, reinterpret_cast<LPARAM>(GetDlgItem(dialog, IDCANCEL)));
            return 0;
        case WM_ACTIVATE:
            if (record == nullptr) return 0;
            // Activation gives the focus back and deactivation stores it. When the focus is
            // already outside the dialog at deactivation, the older lastFocus is kept, so the next
            // activation still has a control to return to.
            if (LOWORD(wParam) != WA_INACTIVE) {
                RestoreFocus(dialog, record);
            } else if (FocusWindow() != nullptr && IsChildOf(FocusWindow(), dialog)) {
                record->lastFocus = FocusWindow();
            }
            return 0;
        case WM_SETFOCUS:
            NotifyDialogView(dialog, ViewChange::Focus);
            return 0;
        default:
            return DefWindowProcA(dialog, message, wParam, lParam);
    }
}

void RegisterDialogClass() {
    WNDCLASSA windowClass = {};
    windowClass.lpfnWndProc = DialogWindowProc;
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(GetStockObject(LTGRAY_BRUSH));
    windowClass.lpszClassName = kDialogClass;
    RegisterClassA(&windowClass);  // fails harmlessly when already there
}

// ---- Keyboard ------------------------------------------------------------------

std::vector<HWND> ControlsOf(HWND dialog) {
    Window* d = LookUpOwnWindow(dialog);
    return d != nullptr ? d->children : std::vector<HWND>();
}

bool CanTakeFocus(HWND control) {
    Window* c = LookUpOwnWindow(control);
    return c != nullptr && c->visible && c->enabled;
}

// The next (or previous) control with WS_TABSTOP after `from`, round the
// end; from the dialog itself (or a control not in it) the first (last).
HWND NextTabStop(HWND dialog, HWND from, bool previous) {
    const std::vector<HWND> controls = ControlsOf(dialog);
    const int count = static_cast<int>(controls.size());
    if (count == 0) return nullptr;
    int start = -1;
    for (int i = 0; i < count; ++i) {
        if (controls[i] == from) start = i;
    }
    // Counting steps up to and including `count` brings the search back to `from` itself last, so
    // a lone tab stop keeps the focus.
    for (int step = 1; step <= count; ++step) {
        int i = 0;
        if (start < 0) {
            i = previous ? count - step : step - 1;
        } else {
            // The second `+ count` is needed because % keeps the sign of a negative left side.
            // With 5 controls, going back from index 0 gives -1 % 5 = -1, then 4, the last
            // control; going forward from 4 gives 0.
            i = ((start + (previous ? -step : step)) % count + count) % count;
        }
        Window* c = LookUpOwnWindow(controls[i]);
        if (c != nullptr && (c->style & WS_TABSTOP) && CanTakeFocus(controls[i])) return controls[i];
    }
    return nullptr;
}

// The group of a control: from the control with WS_GROUP at or before it
// up to the next one with WS_GROUP.
HWND NextInGroup(HWND dialog, HWND from, bool previous) {
    const std::vector<HWND> controls = ControlsOf(dialog);
    const int count = static_cast<int>(controls.size());
    int at = -1;
    for (int i = 0; i < count; ++i) {
        if (controls[i] == from) at = i;
    }
    // The dialog window itself is not among its controls, so an arrow key pressed while it has the
    // focus finds no group and moves nothing.
    if (at < 0) return nullptr;
    int first = at;
    while (first > 0 && !(LookUpOwnWindow(controls[first])->style & WS_GROUP)) --first;
    int last = at + 1;
    while (last < count && !(LookUpOwnWindow(controls[last])->style & WS_GROUP)) ++last;
    // The group is the half-open range [first, last). Steps wrap inside it and stop short of
    // `from`: in a group at 2 to 4, going back from 2 gives offset -1, wrapped to 2, which is
    // control 4. A group of one yields null.
    const int size = last - first;
    for (int step = 1; step < size; ++step) {
        const int i = first + ((at - first + (previous ? -step : step)) % size + size) % size;
        const LRESULT code = SendMessageA(controls[i], WM_GETDLGCODE, 0, 0);
        // Labels inside a group are passed over by their dialog code, since arrows should land on
        // something that can be operated.
        if (!(code & DLGC_STATIC) && CanTakeFocus(controls[i])) return controls[i];
    }
    return nullptr;
}

// Accepts null, so the results of NextTabStop and NextInGroup can be passed on unchecked. A
// control that reports DLGC_HASSETSEL, such as an edit, gets its whole text selected, so that
// typing replaces it.
void FocusControl(HWND control) {
    if (control == nullptr) return;
    SetFocus(control);
    if (SendMessageA(control, WM_GETDLGCODE, 0, 0) & DLGC_HASSETSEL) SendMessageA(control, EM_SETSEL, 0, -1);
}

char LowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// The mnemonic of a text: the character after a single '&'.
char MnemonicOf(const std::string& text) {
    // The bound leaves out the last byte, so a trailing '&' marks nothing. A two-byte character is
    // stepped over whole and \"&&\" counts as a literal ampersand: \"Save && &Quit\" yields 'q'.
    for (std::size_t i = 0; i + 1 < text.size(); ++i) {
        if (IsCp932LeadByte(static_cast<unsigned char>(text[i]))) {
            ++i;
            continue;
        }
        if (text[i] == '&') {
            if (text[i + 1] == '&') {
                ++i;
                continue;
            }
            return LowerAscii(text[i + 1]);
        }
    }
    return 0;
}

// Walks the controls in creation order and acts on the first usable match. True means the key was
// used up, even if no focus moved.
bool Mnemonic(HWND dialog, char key) {
    key = LowerAscii(key);
    const std::vector<HWND> controls = ControlsOf(dialog);
    for (std::size_t i = 0; i < controls.size(); ++i) {
        Window* c = LookUpOwnWindow(controls[i]);
        if (c == nullptr || !c->visible || MnemonicOf(c->text) != key) continue;
        const LRESULT code = SendMessageA(controls[i], WM_GETDLGCODE, 0, 0);
        if (code & DLGC_STATIC) {
            // A label or group box hands the focus to the next control that
            // can take it.
            for (std::size_t j = i + 1; j < controls.size(); ++j) {
                Window* next = LookUpOwnWindow(controls[j]);
                if (next != nullptr && (next->style & WS_TABSTOP) && CanTakeFocus(controls[j])) {
                    FocusControl(controls[j]);
                    return true;
                }
            }
            return true;
        }
        // A disabled match does not end the search: a later control with the same mnemonic still
        // gets its chance.
        if (!c->enabled) continue;
        FocusControl(controls[i]);
        // The focus moves before the click, so the button's handler already finds the button
        // focused.
        if (code & DLGC_BUTTON) SendMessageA(controls[i], BM_CLICK, 0, 0);
        return true;
    }
    return false;
}

// Sends WM_COMMAND straight to the dialog as a button click would. No such control need exist: Esc
// still delivers IDCANCEL in a dialog without a Cancel button, with a null control handle.
void Command(HWND dialog, int id) {
    const HWND control = GetDlgItem(dialog, id);
    SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(control));
}

bool IsPushButton(LRESULT code) { return (code & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON)) != 0; }

}  // namespace

// Scales position and size separately and adds the rounded size to the rounded corner, so controls
// of equal template size get equal pixel size wherever they stand. With base units 6 by 12, a
// width of 50 units is 50 * 6 / 4 = 75 pixels and a height of 14 is 14 * 12 / 8 = 21.
RECT DialogUnitsToPixels(const BaseUnits& units, int x, int y, int cx, int cy) {
    const int left = RoundedMulDiv(x, units.x, 4);
    const int top = RoundedMulDiv(y, units.y, 8);
    return RECT{left, top, left + RoundedMulDiv(cx, units.x, 4), top + RoundedMulDiv(cy, units.y, 8)};
}

void SetDialogViewFactory(DialogViewFactory factory) { Manager().viewFactory = factory; }

bool ShowMessageBoxInDialogView(const char* text, const char* caption) {
    for (auto& entry : Manager().dialogs) {
        // Only the first open dialog with a view, in handle order, is asked. Its answer is final,
        // even if it shows no box and another dialog's view might.
        if (entry.second.view != nullptr && !entry.second.ended) return entry.second.view->MessageBox(text, caption);
    }
    return false;
}

void SetModalLoopHook(ModalLoopHook hook) { Manager().hook = std::move(hook); }

// Does nothing for a window outside any dialog or in a dialog without a view, so controls may call
// it on every change without checking.
void NotifyDialogView(HWND control, ViewChange change) {
    DialogRecord* record = DialogOfWindow(control, nullptr);
    if (record != nullptr && record->view != nullptr) record->view->Changed(control, change);
}

bool DialogMessage(HWND dialog, MSG* msg) {
    // Messages without a window, or for windows outside the dialog, are left to the caller to
    // dispatch. This keeps other windows and their timers running while the dialog is open.
    if (msg == nullptr || msg->hwnd == nullptr || !IsChildOf(msg->hwnd, dialog)) return false;
    const HWND target = msg->hwnd;
    // The focused control is asked for its code with the message at hand, so its answer can differ
    // from key to key. The code decides below whether the dialog or the control gets the key.
    const LRESULT code = SendMessageA(target, WM_GETDLGCODE, msg->wParam, reinterpret_cast<LPARAM>(msg));
    switch (msg->message) {
        case WM_KEYDOWN:
            if (code & DLGC_WANTMESSAGE) break;
            switch (msg->wParam) {
                case VK_TAB:
                    // This break, like the one for arrows, leaves just the inner switch; the key
                    // then falls through to the translate and dispatch at the end and reaches the
                    // control.
                    if (code & DLGC_WANTTAB) break;
                    FocusControl(NextTabStop(dialog, target, KeyIsDown(VK_SHIFT)));
                    return true;
                case VK_LEFT:
                case VK_UP:
                case VK_RIGHT:
                case VK_DOWN:
                    if (code & DLGC_WANTARROWS) break;
                    FocusControl(NextInGroup(dialog, target, msg->wParam == VK_LEFT || msg->wParam == VK_UP));
                    return true;
                case VK_RETURN:
                    // A focused push button is the default one; else OK.
                    Command(dialog, IsPushButton(code) ? GetDlgCtrlIdOf(target) : IDOK);
                    return true;
                case VK_ESCAPE:
                    Command(dialog, IDCANCEL);
                    return true;
                default:
                    break;
            }
            break;
        case WM_CHAR:
            // Keys that type nothing in the focused control are mnemonics.
            if (code & (DLGC_WANTCHARS | DLGC_WANTMESSAGE)) break;
            // Enter, Esc and Tab do their work on WM_KEYDOWN, so their characters are swallowed
            // here instead of being tried as mnemonics.
            if (msg->wParam == '\r' || msg->wParam == 0x1B || msg->wParam == '\t') return true;
            if (Mnemonic(dialog, static_cast<char>(msg->wParam))) return true;
            break;
        case WM_SYSCHAR:
            // With Alt held, the mnemonic applies whatever the focused control wants, so it works
            // from inside an edit too. The message counts as handled even without a match.
            Mnemonic(dialog, static_cast<char>(msg->wParam));
            return true;
        default:
            break;
    }
    TranslateMessage(msg);
    DispatchMessageA(msg);
    return true;
}

// A child window keeps its identifier in the menu field, where DialogBoxParamA puts it by passing
// the id as the HMENU argument. Just the low 16 bits count; an unknown window gives 0.
int GetDlgCtrlIdOf(HWND control) {
    Window* w = LookUpOwnWindow(control);
    return w != nullptr ? static_cast<int>(reinterpret_cast<std::uintptr_t>(w->menu) & 0xFFFF) : 0;
}

}  // namespace w32

using namespace w32;

// Returns the value given to EndDialog, -1 when the template or the window cannot be had or the
// window vanishes without EndDialog, and 0 when WM_QUIT broke the loop.
INT_PTR WINAPI DialogBoxParamA(HINSTANCE instance, LPCSTR templateName, HWND owner, DLGPROC procedure,
                               LPARAM initParam) {
    DialogTemplate dialogTemplate;
    if (!FindDialogTemplate(templateName, ResourceLanguage(), &dialogTemplate)) return -1;
    RegisterControlClasses();
    RegisterDialogClass();

    // The owner is a top-level window.
    Window* ownerRecord = TopLevelOf(LookUpWindow(owner));
    owner = ownerRecord != nullptr ? ownerRecord->handle : nullptr;

    std::unique_ptr<DialogView> view;
    if (Manager().viewFactory != nullptr) view = Manager().viewFactory();
    const BaseUnits units = view != nullptr ? view->Units(dialogTemplate) : kDefaultBaseUnits;

    // The template's position is relative to the owner's client area.
    RECT rect = DialogUnitsToPixels(units, dialogTemplate.x, dialogTemplate.y, dialogTemplate.cx, dialogTemplate.cy);
    if (ownerRecord != nullptr) {
        const POINT origin = ClientOriginOnScreen(ownerRecord);
        rect = OffsetRectBy(rect, origin.x, origin.y);
    }
    // WS_VISIBLE is held back so that the dialog appears after WM_INITDIALOG has filled it in; the
    // template's own style is tested for it later. Without WS_CHILD the window is top-level, which
    // is what stops the parent walks above.
    const DWORD style = dialogTemplate.style & ~static_cast<DWORD>(WS_VISIBLE | WS_CHILD);
    const HWND dialog = CreateWindowExA(dialogTemplate.exStyle, kDialogClass, dialogTemplate.caption.c_str(), style,
                                        rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top, nullptr,
                                        nullptr, instance, nullptr);
    if (dialog == nullptr) return -1;
    if (Window* d = LookUpOwnWindow(dialog)) d->parent = owner;  // owner of a top-level window
    // The record goes in before the controls are made and before WM_INITDIALOG, so that the
    // procedure receives the messages they cause and can already call EndDialog.
    DialogRecord& record = Manager().dialogs[dialog];
    record.procedure = procedure;
    record.view = view.get();

    std::vector<HWND> controls;
    for (const DialogItemTemplate& item : dialogTemplate.items) {
        const RECT r = DialogUnitsToPixels(units, item.x, item.y, item.cx, item.cy);
        const char* className = item.className.c_str();
        const HWND control = CreateWindowExA(
            item.exStyle, className, item.text.c_str(), item.style | WS_CHILD, r.left, r.top, r.right - r.left,
            r.bottom - r.top, dialog, reinterpret_cast<HMENU>(static_cast<std::uintptr_t>(item.id)), instance,
            item.creationData.empty() ? nullptr : const_cast<BYTE*>(item.creationData.data()));
        // A control that could not be created is stored as null as well, which keeps this list in
        // step with dialogTemplate.items for the view.
        controls.push_back(control);
    }
    // Remembers whether the dialog did the disabling. An owner that was already disabled, say by
    // another modal dialog, must stay so when this one closes.
    const bool ownerWasEnabled = owner != nullptr && IsWindowEnabled(owner);
    if (ownerWasEnabled) EnableWindow(owner, FALSE);
    if (view != nullptr) view->Created(dialog, dialogTemplate, controls);

    HWND firstTabStop = NextTabStop(dialog, dialog, false);
    const INT_PTR focusFirst =
        procedure != nullptr ? procedure(dialog, WM_INITDIALOG, reinterpret_cast<WPARAM>(firstTabStop), initParam) : TRUE;
    if (focusFirst != 0) {
        // The procedure may have enabled, disabled or hidden controls, so the first tab stop is
        // worked out again. Zero from the procedure means it set the focus itself, and the focus
        // is left alone.
        firstTabStop = NextTabStop(dialog, dialog, false);
        if (DialogRecord* r = RecordOf(dialog)) r->lastFocus = firstTabStop;
        FocusControl(firstTabStop);
    }

    DialogRecord* live = RecordOf(dialog);
    // A procedure that calls EndDialog during WM_INITDIALOG never gets its dialog shown; the loop
    // below then ends on its first test.
    if (live != nullptr && !live->ended && (dialogTemplate.style & WS_VISIBLE) && IsWindow(dialog)) {
        if (view != nullptr) {
            // The view's window is what the user sees; the window core's own
            // stays unmapped but counts as shown and active.
            Window* d = LookUpOwnWindow(dialog);
            d->visible = true;
            d->style |= WS_VISIBLE;
            ActivateWindow(d);
            view->Shown(dialog);
        } else {
            ShowWindow(dialog, SW_SHOWNORMAL);
        }
    }

    // The modal loop: our queue, and the view's toolkit, until EndDialog.
    bool quit = false;
    int quitCode = 0;
    for (;;) {
        // Looked up on every pass because any message handled in the last one may have ended or
        // destroyed the dialog.
        live = RecordOf(dialog);
        if (live == nullptr || live->ended || !IsWindow(dialog)) break;
        MSG msg;
        const bool got = PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE) != FALSE;
        if (got) {
            if (msg.message == WM_QUIT) {
                quit = true;
                quitCode = static_cast<int>(msg.wParam);
                break;
            }
            if (!DialogMessage(dialog, &msg)) {
                TranslateMessage(&msg);
                DispatchMessageA(&msg);
            }
        }
        if (view != nullptr) {
            view->Pump(!got);
        } else if (!got && !CurrentDisplay().VirtualClock()) {
            // Sleeps until the next timer is due but at most 20 ms: a timer 7 ms away gives 7, one
            // 500 ms away gives 20. With a virtual clock there is no waiting.
            CurrentDisplay().WaitForEvent(std::min<DWORD>(MillisecondsToNextTimer(nullptr), 20));
        }
        if (Manager().hook) Manager().hook(dialog);
    }

    live = RecordOf(dialog);
    const INT_PTR result = live != nullptr && live->ended ? live->result : (quit ? 0 : -1);
    // The owner is enabled before the dialog is destroyed, so that it can take the activation when
    // the dialog window goes.
    if (ownerWasEnabled && IsWindow(owner)) EnableWindow(owner, TRUE);
    if (view != nullptr) view->Closed(dialog);
    // Destroying the windows below can still make controls report changes; with the pointer
    // cleared, NotifyDialogView no longer passes them to the closed view.
    if (live != nullptr) live->view = nullptr;
    if (IsWindow(dialog)) DestroyWindow(dialog);
    Manager().dialogs.erase(dialog);
    if (ownerWasEnabled && IsWindow(owner) && IsWindowVisible(owner)) SetFocus(owner);
    // The loop took WM_QUIT off the queue, so it is posted again with its code for the program's
    // own message loop to end on.
    if (quit) PostQuitMessage(quitCode);
    return result;
}

INT_PTR WINAPI DialogBoxParamW(HINSTANCE instance, LPCWSTR templateName, HWND owner, DLGPROC procedure,
                               LPARAM initParam) {
    // Tested first because an ordinal is a small number in a pointer's place and must not be read
    // as text. Null passes this test too, and the template search then rejects it.
    if (IS_INTRESOURCE(templateName)) {
        return DialogBoxParamA(instance, reinterpret_cast<LPCSTR>(templateName), owner, procedure, initParam);
    }
    // Resource names are ASCII; any other character names no resource.
    std::string name;
    for (const WCHAR* p = templateName; *p != L'\0'; ++p) {
        if (*p < 1 || *p > 0x7F) return -1;
        name.push_back(static_cast<char>(*p));
    }
    return DialogBoxParamA(instance, name.c_str(), owner, procedure, initParam);
}

// Leaves the window standing, so the procedure that called this can finish its work on the
// controls. A second call before the loop looks replaces the result.
BOOL WINAPI EndDialog(HWND dialog, INT_PTR result) {
    DialogRecord* record = RecordOf(dialog);
    if (record == nullptr) return FALSE;
    record->ended = true;
    record->result = result;
    return TRUE;
}

// Compares 16 bits of the identifier, so -1 finds a control created with 0xFFFF. With duplicates
// the first in creation order wins.
HWND WINAPI GetDlgItem(HWND dialog, int id) {
    for (HWND control : ControlsOf(dialog)) {
        if (GetDlgCtrlIdOf(control) == (id & 0xFFFF)) return control;
    }
    return nullptr;
}

LRESULT WINAPI SendDlgItemMessageA(HWND dialog, int id, UINT message, WPARAM wParam, LPARAM lParam) {
    const HWND control = GetDlgItem(dialog, id);
    return control != nullptr ? SendMessageA(control, message, wParam, lParam) : 0;
}

BOOL WINAPI SetDlgItemInt(HWND dialog, int id, UINT value, BOOL isSigned) {
    // The longest text, \"-2147483648\", takes 12 bytes with its terminator.
    char text[16];
    if (isSigned) {
        std::snprintf(text, sizeof text, "%d", static_cast<int>(value));
    } else {
        std::snprintf(text, sizeof text, "%u", value);
    }
    return SetDlgItemTextA(dialog, id, text);
}

// Accepts blanks, an optional sign if `isSigned`, digits and blanks again, with nothing else
// around them. Every failure returns 0 with *translated FALSE, which is how a caller tells it from
// a real 0.
UINT WINAPI GetDlgItemInt(HWND dialog, int id, BOOL* translated, BOOL isSigned) {
    if (translated != nullptr) *translated = FALSE;
    const HWND control = GetDlgItem(dialog, id);
    if (control == nullptr) return 0;
    char text[64];
    const int length = GetWindowTextA(control, text, sizeof text);
    auto blank = [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
    int at = 0;
    while (at < length && blank(text[at])) ++at;
    bool negative = false;
    if (isSigned && at < length && (text[at] == '-' || text[at] == '+')) {
        negative = text[at] == '-';
        ++at;
    }
    const int digitsStart = at;
    unsigned long long value = 0;
    // The negative limit is one larger, so that -2147483648 is accepted. Checking after each digit
    // also keeps the 64-bit value from overflowing on a long row of digits.
    const unsigned long long limit = isSigned ? (negative ? 0x80000000ull : 0x7FFFFFFFull) : 0xFFFFFFFFull;
    while (at < length && text[at] >= '0' && text[at] <= '9') {
        value = value * 10 + static_cast<unsigned>(text[at] - '0');
        if (value > limit) return 0;
        ++at;
    }
    if (at == digitsStart) return 0;
    while (at < length && blank(text[at])) ++at;
    if (at != length) return 0;
    if (translated != nullptr) *translated = TRUE;
    // Negates in unsigned arithmetic, which is defined even for 0x80000000: \"-12\" returns
    // 0xFFFFFFF4, which is -12 once cast to int.
    if (negative) return static_cast<UINT>(0u - static_cast<UINT>(value));
    return static_cast<UINT>(value);
}

BOOL WINAPI SetDlgItemTextA(HWND dialog, int id, LPCSTR text) {
    const HWND control = GetDlgItem(dialog, id);
    return control != nullptr ? SetWindowTextA(control, text) : FALSE;
}

UINT WINAPI GetDlgItemTextA(HWND dialog, int id, LPSTR buffer, int size) {
    // Emptied first, so a missing control leaves an empty string and not the buffer's old
    // contents.
    if (buffer != nullptr && size > 0) buffer[0] = '\0';
    const HWND control = GetDlgItem(dialog, id);
    if (control == nullptr) return 0;
    return static_cast<UINT>(GetWindowTextA(control, buffer, size));
}

void WINAPI InitCommonControls(void) { RegisterControlClasses(); }
