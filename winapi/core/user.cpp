// Cursor, system metrics, message boxes, icons and cursors.
#include <cstdint>

#include "winapi/core/dialog_manager.h"
#include "winapi/core/display.h"
#include "winapi/win32.h"

namespace w32 {
namespace {
int& CursorCount() {
    static int count = 0;  // shown while >= 0
    return count;
}
}  // namespace

void ResetCursorCount() { CursorCount() = 0; }
}  // namespace w32

using namespace w32;

int WINAPI ShowCursor(BOOL show) {
    int& count = CursorCount();
    count += show ? 1 : -1;
    CurrentDisplay().SetCursorVisible(count >= 0);
    return count;
}

int WINAPI GetSystemMetrics(int index) {
    switch (index) {
        case SM_CXSCREEN: return CurrentDisplay().ScreenWidth();
        case SM_CYSCREEN: return CurrentDisplay().ScreenHeight();
        default: return 0;
    }
}

int WINAPI MessageBoxA(HWND, LPCSTR text, LPCSTR caption, UINT) {
    // Without a caption of its own the box shows the system's, "Error".
    if (caption == nullptr) caption = "Error";
    if (text == nullptr) text = "";
    if (ShowMessageBoxInDialogView(text, caption)) return IDOK;
    const int result = CurrentDisplay().MessageBox(text, caption);
    return result != 0 ? result : IDOK;
}

// Icons and cursors are drawn by no one here: any non-null handle serves.
HICON WINAPI LoadIconA(HINSTANCE, LPCSTR name) {
    return reinterpret_cast<HICON>(static_cast<std::uintptr_t>(0x10000 + (IS_INTRESOURCE(name) ? reinterpret_cast<std::uintptr_t>(name) : 1)));
}

HCURSOR WINAPI LoadCursorA(HINSTANCE, LPCSTR name) {
    return reinterpret_cast<HCURSOR>(static_cast<std::uintptr_t>(0x20000 + (IS_INTRESOURCE(name) ? reinterpret_cast<std::uintptr_t>(name) : 1)));
}
