// The Windows test programs' way to find a saver's dialog or message box:
// a visible top-level window of the dialog class that belongs to the
// saver's process (its caption is in whichever language the system chose).
#ifndef TESSIVANE_TESTS_WINE_PROCESS_DIALOG_H
#define TESSIVANE_TESTS_WINE_PROCESS_DIALOG_H

#include <windows.h>

#include <cwchar>

struct ProcessDialogSearch {
    DWORD processId;
    HWND except;  // a dialog not to take, or null
    HWND found;
};

inline BOOL CALLBACK MatchProcessDialog(HWND window, LPARAM lParam) {
    ProcessDialogSearch* search = reinterpret_cast<ProcessDialogSearch*>(lParam);
    DWORD processId = 0;
    GetWindowThreadProcessId(window, &processId);
    wchar_t className[16] = L"";
    GetClassNameW(window, className, 16);
    if (processId == search->processId && window != search->except && std::wcscmp(className, L"#32770") == 0 &&
        IsWindowVisible(window)) {
        search->found = window;
        return FALSE;
    }
    return TRUE;
}

// The process's visible dialog now, other than `except`, or null.
inline HWND VisibleDialogOfProcess(DWORD processId, HWND except = nullptr) {
    ProcessDialogSearch search = {processId, except, nullptr};
    EnumWindows(MatchProcessDialog, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

#endif
