// The settings dialog ("About") and the password notice ("PasDialog").
//
// Both procedures answer every message with 0, WM_INITDIALOG included, so
// the dialog manager sets no initial focus; both end with result 1.
#include "resources/resource.h"
#include "settings/settings.h"

namespace {

// The failed save's text, from the string table in the dialogs' language
// (the resource loader picks the same one as for the templates).
void SayTheSaveFailed() {
    char text[128];
    if (LoadStringA(GetModuleHandleA(nullptr), IDS_SAVE_FAILED, text, sizeof text) == 0) return;
    MessageBoxA(nullptr, text, nullptr, MB_OK);
}

// Enables or disables the interval's up-down control, then its edit.
void EnableIntervalControls(HWND dialog, BOOL enable) {
    EnableWindow(GetDlgItem(dialog, IDC_CLEARSPIN), enable);
    EnableWindow(GetDlgItem(dialog, IDC_CLEARTIME), enable);
}

void InitialiseSettingsDialog(HWND dialog) {
    if (Settings.ClearCheck == 1) {
        SendDlgItemMessageA(dialog, IDC_CLEARCHECK, BM_SETCHECK, 1, 0);
    } else {
        EnableIntervalControls(dialog, FALSE);
    }
    SetDlgItemInt(dialog, IDC_CLEARTIME, static_cast<UINT>(Settings.ClearTime), FALSE);
    SendDlgItemMessageA(dialog, IDC_CLEARSPIN, UDM_SETRANGE, 0, MAKELPARAM(120, 1));
    SendDlgItemMessageA(dialog, IDC_CLEARSPIN, UDM_SETPOS, 0, static_cast<LPARAM>(Settings.ClearTime));
    SendDlgItemMessageA(dialog, IDC_SPHERESIZE, TBM_SETRANGE, 0, MAKELPARAM(10, 100));
    SendDlgItemMessageA(dialog, IDC_SPHERESIZE, TBM_SETTICFREQ, 10, 0);
    SendDlgItemMessageA(dialog, IDC_SPHERESIZE, TBM_SETLINESIZE, 0, 1);
    SendDlgItemMessageA(dialog, IDC_SPHERESIZE, TBM_SETPAGESIZE, 0, 10);
    SendDlgItemMessageA(dialog, IDC_SPHERESIZE, TBM_SETPOS, 1, static_cast<LPARAM>(Settings.SphereSize));
}

void AcceptSettings(HWND dialog) {
    LRESULT size = SendDlgItemMessageA(dialog, IDC_SPHERESIZE, TBM_GETPOS, 0, 0);
    LRESULT interval = SendDlgItemMessageA(dialog, IDC_CLEARSPIN, UDM_GETPOS, 0, 0);
    if (!SaveSettings(static_cast<std::int32_t>(size), Settings.ClearCheck, static_cast<std::int32_t>(LOWORD(interval)))) {
        // Said as the program's other failures are: no owner, no caption.
        SayTheSaveFailed();
    }
    EndDialog(dialog, 1);
}

void ClearCheckClicked(HWND dialog) {
    if (SendDlgItemMessageA(dialog, IDC_CLEARCHECK, BM_GETCHECK, 0, 0) == 0) {
        Settings.ClearCheck = 0;
        EnableIntervalControls(dialog, FALSE);
    } else {
        Settings.ClearCheck = 1;
        EnableIntervalControls(dialog, TRUE);
    }
}

void IntervalTextChanged(HWND dialog) {
    BOOL translated = FALSE;
    int value = static_cast<int>(GetDlgItemInt(dialog, IDC_CLEARTIME, &translated, TRUE));
    if (translated) SendDlgItemMessageA(dialog, IDC_CLEARSPIN, UDM_SETPOS, 0, static_cast<LPARAM>(value));
}

// The up-down control moved: its new position goes into the edit, all of
// it selected.
void IntervalScrolled(HWND dialog, WPARAM wParam) {
    int position = static_cast<SHORT>(HIWORD(wParam));
    SetDlgItemInt(dialog, IDC_CLEARTIME, static_cast<UINT>(position), FALSE);
    SendDlgItemMessageA(dialog, IDC_CLEARTIME, EM_SETSEL, 0, -1);
}

}  // namespace

INT_PTR CALLBACK SettingsDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
    switch (message) {
    case WM_INITDIALOG:
        InitialiseSettingsDialog(dialog);
        break;
    case WM_COMMAND:
        switch (LOWORD(wParam)) {
        case IDOK:
            AcceptSettings(dialog);
            break;
        case IDCANCEL:
            EndDialog(dialog, 1);
            break;
        case IDC_CLEARCHECK:
            ClearCheckClicked(dialog);
            break;
        case IDC_CLEARTIME:
            if (HIWORD(wParam) == EN_CHANGE) IntervalTextChanged(dialog);
            break;
        default:
            break;
        }
        break;
    case WM_VSCROLL:
        IntervalScrolled(dialog, wParam);
        break;
    default:
        break;
    }
    return 0;
}

INT_PTR CALLBACK PasDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
    if (message == WM_COMMAND && LOWORD(wParam) == IDOK) EndDialog(dialog, 1);
    return 0;
}
