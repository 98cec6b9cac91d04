// Dialogs on an X display, shown with GTK 3 widgets.
//
// The dialog manager keeps every dialog's state in its controls; this view
// shows that state with toolkit widgets (a window with a fixed layout of
// buttons, check buttons, frames, labels, entries, scales and arrow
// buttons at the controls' pixel positions) and turns every user action
// into the message the control gets on Windows.
#ifndef TESSIVANE_WINAPI_GTK_GTK_VIEW_H
#define TESSIVANE_WINAPI_GTK_GTK_VIEW_H

#include <string>

namespace w32 {

// From now on dialogs are shown on the X display `displayName` (empty: the
// one DISPLAY names). GTK is started at the first dialog; when it cannot
// start, dialogs run without a view.
void UseGtkDialogs(const std::string& displayName);

}  // namespace w32

#endif
