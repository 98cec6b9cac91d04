// The dialog manager's inside: dialog records, the controls' classes, the
// view a real screen shows a dialog with, and hooks for the tests.
//
// The dialog and its controls are windows of the window core; their state
// (texts, check marks, positions, ranges, selections, focus) lives in the
// controls. A view (the GTK one on an X display) only shows that state:
// the controls tell it every change, and it turns every user action into
// the message the control would get on Windows.
#ifndef TESSIVANE_WINAPI_CORE_DIALOG_MANAGER_H
#define TESSIVANE_WINAPI_CORE_DIALOG_MANAGER_H

#include <functional>
#include <memory>
#include <vector>

#include "winapi/core/dialog_template.h"
#include "winapi/win32.h"

namespace w32 {

// Dialog base units: a dialog unit is baseX / 4 pixels across and baseY / 8
// pixels down.
struct BaseUnits {
    int x = 6;
    int y = 12;
};
// The base units of a dialog without a view: those of a 9-point Japanese
// proportional system font at 96 dots an inch.
constexpr BaseUnits kDefaultBaseUnits = {6, 12};
RECT DialogUnitsToPixels(const BaseUnits& units, int x, int y, int cx, int cy);

enum class ViewChange { Text, Check, Position, Range, Enabled, Selection, Focus };

class DialogView {
public:
    virtual ~DialogView() = default;
    // The base units for the template's font.
    virtual BaseUnits Units(const DialogTemplate& dialogTemplate) = 0;
    // The dialog window and its controls exist (controls in template order);
    // the view makes its widgets.
    virtual void Created(HWND dialog, const DialogTemplate& dialogTemplate, const std::vector<HWND>& controls) = 0;
    virtual void Shown(HWND dialog) = 0;
    virtual void Changed(HWND control, ViewChange change) = 0;
    virtual void Closed(HWND dialog) = 0;
    // Handles the toolkit's pending events; when `idle`, may wait a little
    // for one.
    virtual void Pump(bool idle) = 0;
    // Shows a message box (code page 932 texts) with the dialog's toolkit
    // and returns once it is closed; false when the view shows none.
    virtual bool MessageBox(const char* text, const char* caption) {
        (void)text;
        (void)caption;
        return false;
    }
};

// Makes the view for a new dialog, or null for none (no display to show it
// on). Set once by the program's front end.
using DialogViewFactory = std::unique_ptr<DialogView> (*)();
void SetDialogViewFactory(DialogViewFactory factory);

// While a dialog with a view is open, a message box is shown by the same
// toolkit (the display's own box could not show the dialog's language);
// false when no such dialog is open or its view shows no boxes.
bool ShowMessageBoxInDialogView(const char* text, const char* caption);

// Called by the controls on every change a view shows.
void NotifyDialogView(HWND control, ViewChange change);

// The control classes: "button", "edit", "static", the trackbar and the
// up-down control. Registered on first need (again after a reset of the
// window manager).
void RegisterControlClasses();

// The user moved a trackbar to a position (dragging its thumb): the
// control takes it, clamped, and tells its parent with WM_HSCROLL.
void TrackbarUserMove(HWND trackbar, int position);
// A trackbar's tick frequency (TBM_SETTICFREQ has no reading message).
int TrackbarTicFrequency(HWND trackbar);
// The user typed a text into an edit (the view's entry): the edit takes it
// and reports EN_CHANGE.
void EditUserText(HWND edit, const std::string& text);

// The dialog manager's keyboard handling (IsDialogMessage): true when the
// message was for the dialog or its controls and has been handled.
bool DialogMessage(HWND dialog, MSG* msg);

// A control's identifier (GetDlgCtrlID).
int GetDlgCtrlIdOf(HWND control);

// Tests: called on every pass of a modal dialog's loop.
using ModalLoopHook = std::function<void(HWND dialog)>;
void SetModalLoopHook(ModalLoopHook hook);

}  // namespace w32

#endif
