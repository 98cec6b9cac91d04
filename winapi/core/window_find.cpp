// Finding and enumerating top-level windows, ours and other programs'
// (FindWindowA, EnumWindows), and reading a window's text.
#include <cstring>
#include <string>
#include <vector>

#include "winapi/core/window_manager.h"
#include "winapi/win32.h"

using namespace w32;

namespace {

bool ForeignTextOf(Window* w, std::string* text) {
    std::string className;
    return CurrentDisplay().ForeignWindowText(w->native, text, &className);
}

bool ClassMatches(Window* w, LPCSTR className) {
    if (className == nullptr) return true;
    if (w->foreign) {
        std::string title, foreignClass;
        if (!CurrentDisplay().ForeignWindowText(w->native, &title, &foreignClass)) return false;
        return !IS_INTRESOURCE(className) && SameClassName(foreignClass, className);
    }
    if (IS_INTRESOURCE(className)) return w->windowClass->atom == static_cast<ATOM>(reinterpret_cast<std::uintptr_t>(className));
    return SameClassName(w->windowClass->name, className);
}

// Top-level windows in z-order: ours first, then other programs'.
std::vector<HWND> AllTopLevelWindows() {
    std::vector<HWND> all;
    for (HWND h : Manager().topLevel) {
        Window* w = LookUpOwnWindow(h);
        if (w != nullptr && !w->destroying) all.push_back(h);
    }
    for (NativeId id : CurrentDisplay().ForeignTopLevelWindows()) {
        if (id != 0 && id < kFirstWindowHandle) all.push_back(HandleOf(static_cast<std::uintptr_t>(id)));
    }
    return all;
}

}  // namespace

HWND WINAPI FindWindowA(LPCSTR className, LPCSTR windowName) {
    for (HWND h : AllTopLevelWindows()) {
        Window* w = LookUpWindow(h);
        if (w == nullptr || !ClassMatches(w, className)) continue;
        if (windowName != nullptr) {
            std::string text = w->text;
            if (w->foreign && !ForeignTextOf(w, &text)) continue;
            if (text != windowName) continue;
        }
        return h;
    }
    return nullptr;
}

BOOL WINAPI EnumWindows(WNDENUMPROC callback, LPARAM lParam) {
    if (callback == nullptr) return FALSE;
    for (HWND h : AllTopLevelWindows()) {
        if (LookUpWindow(h) == nullptr) continue;
        if (!callback(h, lParam)) return FALSE;
    }
    return TRUE;
}

int WINAPI GetWindowTextA(HWND window, LPSTR buffer, int size) {
    if (buffer == nullptr || size <= 0) return 0;
    buffer[0] = '\0';
    Window* w = LookUpWindow(window);
    if (w == nullptr) return 0;
    if (w->foreign) {
        std::string text;
        if (!ForeignTextOf(w, &text)) return 0;
        const std::size_t n = std::min(text.size(), static_cast<std::size_t>(size - 1));
        std::memcpy(buffer, text.data(), n);
        buffer[n] = '\0';
        return static_cast<int>(n);
    }
    return static_cast<int>(SendToWindow(w, WM_GETTEXT, static_cast<WPARAM>(size), reinterpret_cast<LPARAM>(buffer)));
}
