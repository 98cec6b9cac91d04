// TEMPORARY, until the dialog manager lands (it replaces this file): the
// dialog calls fail as Windows fails them when a dialog cannot be made
// (DialogBoxParamA returns -1), so that the program links and its Saver
// and Preview modes run. Configure and Password modes show no dialog yet.
#include "winapi/win32.h"

INT_PTR WINAPI DialogBoxParamA(HINSTANCE, LPCSTR, HWND, DLGPROC, LPARAM) { return -1; }
BOOL WINAPI EndDialog(HWND, INT_PTR) { return FALSE; }
HWND WINAPI GetDlgItem(HWND, int) { return nullptr; }
LRESULT WINAPI SendDlgItemMessageA(HWND, int, UINT, WPARAM, LPARAM) { return 0; }
BOOL WINAPI SetDlgItemInt(HWND, int, UINT, BOOL) { return FALSE; }
UINT WINAPI GetDlgItemInt(HWND, int, BOOL* translated, BOOL) {
    if (translated != nullptr) *translated = FALSE;
    return 0;
}
BOOL WINAPI SetDlgItemTextA(HWND, int, LPCSTR) { return FALSE; }
UINT WINAPI GetDlgItemTextA(HWND, int, LPSTR buffer, int size) {
    if (buffer != nullptr && size > 0) buffer[0] = '\0';
    return 0;
}
void WINAPI InitCommonControls(void) {}
