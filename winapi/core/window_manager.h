// The window manager's own table, shared by the files of the window core
// (window.cpp, window_focus.cpp, window_find.cpp, window_paint.cpp) and by
// no one else: the records, the classes, the z-order of our top-level
// windows, the focus and the active window.
#ifndef TESSIVANE_WINAPI_CORE_WINDOW_MANAGER_H
#define TESSIVANE_WINAPI_CORE_WINDOW_MANAGER_H

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "winapi/core/windows.h"

namespace w32 {

struct WindowManager {
    std::map<std::uintptr_t, std::unique_ptr<Window>> windows;  // ours and foreign
    std::vector<std::unique_ptr<WindowClass>> classes;
    std::vector<HWND> topLevel;  // our top-level windows, topmost first
    std::uintptr_t nextHandle = kFirstWindowHandle;
    ATOM nextAtom = 0xC000;
    HWND focus = nullptr;
    HWND active = nullptr;
    bool predefinedRegistered = false;
    // The record looked up last, as GetDC and the message loop ask for the
    // same window again and again; any change to the table forgets it.
    std::uintptr_t lastKey = 0;
    Window* lastRecord = nullptr;
};

inline std::uintptr_t Key(HWND window) { return reinterpret_cast<std::uintptr_t>(window); }

inline HWND HandleOf(std::uintptr_t value) { return reinterpret_cast<HWND>(value); }

WindowManager& Manager();

bool SameClassName(const std::string& a, const char* b);

void RemoveFromList(std::vector<HWND>& list, HWND window);

bool IsDescendantOrSelf(HWND window, HWND ancestor);

// Puts a new top-level window in front of its band (topmost windows before
// the others).
void InsertTopLevel(Window* window);

void SendEraseBackground(Window* window);

void Validate(Window* window);

void HideWindow(Window* window);

void ShowAndActivate(Window* window, bool activate);

}  // namespace w32

#endif
