// Dialogs on an X display, shown with GTK 3 widgets.
//
// The dialog manager keeps every dialog's state in its controls; this view
// shows that state with toolkit widgets (a window with a fixed layout of
// buttons, check buttons, frames, labels, entries, scales and arrow
// buttons at the controls' pixel positions) and turns every user action
// into the message the control gets on Windows. Depends on GTK 3 and on
// fontconfig (which tells whether a font with Japanese glyphs exists).
// The toolkit's fonts are not Windows' ones: a dialog is widened where a
// text would not fit its control.
#ifndef TESSIVANE_WINAPI_GTK_GTK_VIEW_H
#define TESSIVANE_WINAPI_GTK_GTK_VIEW_H

#include <string>
#include <vector>

#include "winapi/win32.h"

namespace w32 {

// From now on dialogs are shown on the X display `displayName` (empty: the
// one DISPLAY names). GTK is started at the first dialog; when it cannot
// start, dialogs run without a view. Where no font has Japanese glyphs,
// a Japanese user is shown the English templates.
void UseGtkDialogs(const std::string& displayName);

// Tests: how each text of the dialog shown (static, button, check box,
// group box) fits its control, in pixels.
struct TextFit {
    HWND control = nullptr;
    std::string text;  // UTF-8
    int textWidth = 0;
    int room = 0;
};
std::vector<TextFit> ShownTextFits();

}  // namespace w32

#endif
