// Temporary dialog procedures: each closes its dialog on OK or Cancel.
#include "settings/settings.h"

namespace {

INT_PTR CloseOnOkOrCancel(HWND dialog, UINT message, WPARAM wParam) {
    if (message == WM_COMMAND && (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL)) {
        EndDialog(dialog, 1);
    }
    return 0;
}

}  // namespace

INT_PTR CALLBACK SettingsDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
    return CloseOnOkOrCancel(dialog, message, wParam);
}

INT_PTR CALLBACK PasDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
    return CloseOnOkOrCancel(dialog, message, wParam);
}
