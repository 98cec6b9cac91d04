// Window classes and windows: registration, the records of our windows and
// of foreign ones, creation and destruction, texts, rectangles and the
// default window procedure.
#include <algorithm>
#include <cstring>
#include <map>
#include <memory>

#include "winapi/core/window_manager.h"
#include "winapi/win32.h"

namespace w32 {

namespace {

// The record of a key (never 0), ours or foreign, or null.
Window* FindRecord(WindowManager& m, std::uintptr_t key) {
    if (key == m.lastKey) return m.lastRecord;
    auto it = m.windows.find(key);
    if (it == m.windows.end()) return nullptr;
    m.lastKey = key;
    m.lastRecord = it->second.get();
    return m.lastRecord;
}

// Every change to the table of records goes through here.
void StoreRecord(WindowManager& m, std::uintptr_t key, std::unique_ptr<Window> record) {
    m.lastKey = 0;
    m.windows[key] = std::move(record);
}

void EraseRecord(WindowManager& m, std::uintptr_t key) {
    m.lastKey = 0;
    m.windows.erase(key);
}

// A plain control window: the predefined "button" class until the dialog
// manager brings real controls.
LRESULT CALLBACK PlainControlProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return DefWindowProcA(window, message, wParam, lParam);
}

void RegisterPredefinedClasses() {
    WindowManager& m = Manager();
    if (m.predefinedRegistered) return;
    m.predefinedRegistered = true;
    auto button = std::make_unique<WindowClass>();
    button->name = "button";
    button->atom = m.nextAtom++;
    button->procedure = PlainControlProc;
    button->predefined = true;
    m.classes.push_back(std::move(button));
}

WindowClass* FindClass(LPCSTR name) {
    RegisterPredefinedClasses();
    if (name == nullptr) return nullptr;
    WindowManager& m = Manager();
    // An application class of the same name hides a predefined one.
    WindowClass* found = nullptr;
    for (auto& c : m.classes) {
        const bool match = IS_INTRESOURCE(name) ? c->atom == static_cast<ATOM>(reinterpret_cast<std::uintptr_t>(name))
                                                : SameClassName(c->name, name);
        if (match && (found == nullptr || !c->predefined)) found = c.get();
    }
    return found;
}

void DestroyNotify(Window* window) {
    window->destroying = true;
    SendToWindow(window, WM_DESTROY, 0, 0);
    const std::vector<HWND> children = window->children;
    for (HWND child : children) {
        Window* c = LookUpOwnWindow(child);
        if (c != nullptr && !c->destroying) DestroyNotify(c);
    }
}

void FreeWindow(Window* window) {
    const std::vector<HWND> children = window->children;
    for (HWND child : children) {
        if (Window* c = LookUpOwnWindow(child)) FreeWindow(c);
    }
    SendToWindow(window, WM_NCDESTROY, 0, 0);
    WindowManager& m = Manager();
    const HWND handle = window->handle;
    if (m.focus == handle) m.focus = nullptr;
    if (m.active == handle) m.active = nullptr;
    ForgetWindowTimers(handle);
    ForgetWindowInQueue(handle);
    if (window->style & WS_CHILD) {
        auto parent = m.windows.find(Key(window->parent));
        if (parent != m.windows.end()) RemoveFromList(parent->second->children, handle);
    } else {
        RemoveFromList(m.topLevel, handle);
        CurrentDisplay().DestroyNative(window->native);
    }
    EraseRecord(m, Key(handle));
}

}  // namespace

WindowManager& Manager() {
    static WindowManager manager;
    return manager;
}

bool SameClassName(const std::string& a, const char* b) {
    const std::size_t length = std::strlen(b);
    if (a.size() != length) return false;
    for (std::size_t i = 0; i < length; ++i) {
        unsigned char x = static_cast<unsigned char>(a[i]);
        unsigned char y = static_cast<unsigned char>(b[i]);
        if (x >= 'A' && x <= 'Z') x = static_cast<unsigned char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = static_cast<unsigned char>(y - 'A' + 'a');
        if (x != y) return false;
    }
    return true;
}

void RemoveFromList(std::vector<HWND>& list, HWND window) {
    list.erase(std::remove(list.begin(), list.end(), window), list.end());
}

void InsertTopLevel(Window* window) {
    std::vector<HWND>& list = Manager().topLevel;
    auto position = list.begin();
    if (!(window->exStyle & WS_EX_TOPMOST)) {
        while (position != list.end()) {
            Window* w = LookUpOwnWindow(*position);
            if (w == nullptr || !(w->exStyle & WS_EX_TOPMOST)) break;
            ++position;
        }
    }
    list.insert(position, window->handle);
}

Window* LookUpOwnWindow(HWND window) {
    if (window == nullptr) return nullptr;
    Window* record = FindRecord(Manager(), Key(window));
    return record != nullptr && !record->foreign ? record : nullptr;
}

Window* LookUpWindow(HWND window) {
    if (window == nullptr) return nullptr;
    WindowManager& m = Manager();
    const std::uintptr_t key = Key(window);
    if (Window* record = FindRecord(m, key)) {
        if (!record->foreign) return record;
        // A foreign window lives as long as the display knows it.
        RECT rect;
        if (CurrentDisplay().ForeignWindow(key, &rect)) return record;
        if (record->children.empty()) EraseRecord(m, key);
        return nullptr;
    }
    if (key >= kFirstWindowHandle) return nullptr;
    RECT rect;
    if (!CurrentDisplay().ForeignWindow(key, &rect)) return nullptr;
    auto record = std::make_unique<Window>();
    record->handle = window;
    record->foreign = true;
    record->native = key;
    record->visible = true;
    record->style = WS_VISIBLE;
    Window* result = record.get();
    StoreRecord(m, key, std::move(record));
    return result;
}

const std::vector<HWND>& TopLevelWindows() { return Manager().topLevel; }

Window* TopLevelOf(Window* window) {
    while (window != nullptr && !window->foreign && (window->style & WS_CHILD)) {
        window = LookUpWindow(window->parent);  // null when a foreign parent is gone
    }
    return window;
}

Window* ForeignRecord(NativeId number) {
    Window* record = FindRecord(Manager(), static_cast<std::uintptr_t>(number));
    return record != nullptr && record->foreign ? record : nullptr;
}

void DestroyAllWindows() {
    std::vector<HWND> all = Manager().topLevel;
    for (auto& entry : Manager().windows) {
        if (entry.second->foreign) all.insert(all.end(), entry.second->children.begin(), entry.second->children.end());
    }
    for (HWND h : all) DestroyWindow(h);
}

void ForgetForeignWindow(NativeId number) {
    if (ForeignRecord(number) != nullptr) EraseRecord(Manager(), static_cast<std::uintptr_t>(number));
}

POINT ClientOriginOnScreen(Window* window) {
    if (window->foreign) {
        RECT rect = {0, 0, 0, 0};
        CurrentDisplay().ForeignWindow(window->native, &rect);
        return POINT{rect.left, rect.top};
    }
    POINT p = {window->rect.left, window->rect.top};
    if (window->style & WS_CHILD) {
        if (Window* parent = LookUpWindow(window->parent)) {
            const POINT q = ClientOriginOnScreen(parent);
            p.x += q.x;
            p.y += q.y;
        }
    }
    return p;
}

RECT ClientRect(Window* window) {
    if (window->foreign) {
        RECT rect = {0, 0, 0, 0};
        CurrentDisplay().ForeignWindow(window->native, &rect);
        return RECT{0, 0, rect.right - rect.left, rect.bottom - rect.top};
    }
    return RECT{0, 0, window->rect.right - window->rect.left, window->rect.bottom - window->rect.top};
}

LRESULT SendToWindow(Window* window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (window == nullptr || window->foreign || window->procedure == nullptr) return 0;
    return window->procedure(window->handle, message, wParam, lParam);
}

bool RectEmpty(const RECT& r) { return r.right <= r.left || r.bottom <= r.top; }

RECT IntersectRects(const RECT& a, const RECT& b) {
    RECT r = {std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right), std::min(a.bottom, b.bottom)};
    if (RectEmpty(r)) r = RECT{0, 0, 0, 0};
    return r;
}

RECT UnionRects(const RECT& a, const RECT& b) {
    if (RectEmpty(a)) return b;
    if (RectEmpty(b)) return a;
    return RECT{std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right), std::max(a.bottom, b.bottom)};
}

RECT OffsetRectBy(const RECT& r, LONG dx, LONG dy) { return RECT{r.left + dx, r.top + dy, r.right + dx, r.bottom + dy}; }

void ResetWindowManager() {
    WindowManager& m = Manager();
    m.lastKey = 0;
    m.windows.clear();
    m.classes.clear();
    m.topLevel.clear();
    m.nextHandle = kFirstWindowHandle;
    m.nextAtom = 0xC000;
    m.focus = nullptr;
    m.active = nullptr;
    m.predefinedRegistered = false;
}

}  // namespace w32

using namespace w32;

ATOM WINAPI RegisterClassA(const WNDCLASSA* windowClass) {
    if (windowClass == nullptr || windowClass->lpszClassName == nullptr || IS_INTRESOURCE(windowClass->lpszClassName) ||
        windowClass->lpszClassName[0] == '\0' || windowClass->lpfnWndProc == nullptr) {
        return 0;
    }
    RegisterPredefinedClasses();
    WindowManager& m = Manager();
    for (auto& c : m.classes) {
        if (!c->predefined && SameClassName(c->name, windowClass->lpszClassName)) return 0;
    }
    auto record = std::make_unique<WindowClass>();
    record->name = windowClass->lpszClassName;
    record->atom = m.nextAtom++;
    record->style = windowClass->style;
    record->procedure = windowClass->lpfnWndProc;
    record->classExtra = windowClass->cbClsExtra;
    record->windowExtra = windowClass->cbWndExtra;
    record->instance = windowClass->hInstance;
    record->icon = windowClass->hIcon;
    record->cursor = windowClass->hCursor;
    record->background = windowClass->hbrBackground;
    const ATOM atom = record->atom;
    m.classes.push_back(std::move(record));
    return atom;
}

HWND WINAPI CreateWindowExA(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style, int x, int y,
                            int width, int height, HWND parent, HMENU menu, HINSTANCE instance, LPVOID param) {
    WindowClass* windowClass = FindClass(className);
    if (windowClass == nullptr) return nullptr;
    Window* parentRecord = LookUpWindow(parent);
    const bool child = (style & WS_CHILD) != 0;
    if (child && (parentRecord == nullptr || parentRecord->destroying)) return nullptr;
    if (x == CW_USEDEFAULT) x = y = 0;
    if (width == CW_USEDEFAULT) width = height = 0;
    width = std::max(width, 0);
    height = std::max(height, 0);

    WindowManager& m = Manager();
    auto record = std::make_unique<Window>();
    Window* w = record.get();
    w->handle = HandleOf(m.nextHandle++);
    w->windowClass = windowClass;
    w->procedure = windowClass->procedure;
    w->style = style & ~static_cast<DWORD>(WS_VISIBLE);
    w->exStyle = exStyle;
    w->text = windowName != nullptr ? windowName : "";
    w->parent = parentRecord != nullptr ? parentRecord->handle : nullptr;
    w->rect = RECT{x, y, x + width, y + height};
    w->menu = menu;
    w->instance = instance;
    w->createParam = param;
    w->enabled = (style & WS_DISABLED) == 0;
    w->extra.assign(static_cast<std::size_t>(std::max(windowClass->windowExtra, 0)), 0);
    StoreRecord(m, Key(w->handle), std::move(record));
    const HWND handle = w->handle;
    if (child) {
        parentRecord->children.push_back(handle);
    } else {
        w->native = CurrentDisplay().CreateNative(w->rect, style & ~static_cast<DWORD>(WS_VISIBLE), exStyle,
                                                  w->text.c_str());
        CurrentDisplay().SetNativeClass(w->native, windowClass->name.c_str());
        InsertTopLevel(w);
    }

    CREATESTRUCTA create = {param, instance, menu, w->parent, height, width, y, x, static_cast<LONG>(style),
                            windowName, className, exStyle};
    if (!SendToWindow(w, WM_NCCREATE, 0, reinterpret_cast<LPARAM>(&create))) {
        if (LookUpOwnWindow(handle) != nullptr) DestroyWindow(handle);
        return nullptr;
    }
    if (LookUpOwnWindow(handle) == nullptr) return nullptr;
    if (SendToWindow(w, WM_CREATE, 0, reinterpret_cast<LPARAM>(&create)) == -1) {
        if (LookUpOwnWindow(handle) != nullptr) DestroyWindow(handle);
        return nullptr;
    }
    w = LookUpOwnWindow(handle);
    if (w == nullptr || w->destroying) return nullptr;
    w->created = true;
    if (style & WS_VISIBLE) ShowAndActivate(w, true);
    return LookUpOwnWindow(handle) != nullptr ? handle : nullptr;
}

BOOL WINAPI DestroyWindow(HWND window) {
    Window* w = LookUpOwnWindow(window);
    if (w == nullptr || w->destroying) return FALSE;
    // Windows it owns go first.
    if (!(w->style & WS_CHILD)) {
        const std::vector<HWND> all = Manager().topLevel;
        for (HWND h : all) {
            Window* owned = LookUpOwnWindow(h);
            if (owned != nullptr && owned->parent == window) DestroyWindow(h);
        }
        if ((w = LookUpOwnWindow(window)) == nullptr || w->destroying) return FALSE;
    }
    HideWindow(w);
    w = LookUpOwnWindow(window);
    if (w == nullptr || w->destroying) return FALSE;
    DestroyNotify(w);
    if ((w = LookUpOwnWindow(window)) != nullptr) FreeWindow(w);
    return TRUE;
}

BOOL WINAPI IsWindow(HWND window) { return LookUpWindow(window) != nullptr ? TRUE : FALSE; }

HWND WINAPI GetParent(HWND window) {
    Window* w = LookUpWindow(window);
    if (w == nullptr || w->foreign) return nullptr;
    return w->parent;
}

BOOL WINAPI SetWindowTextA(HWND window, LPCSTR text) {
    Window* w = LookUpOwnWindow(window);
    if (w == nullptr) return FALSE;
    return SendToWindow(w, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text)) ? TRUE : FALSE;
}

BOOL WINAPI GetWindowRect(HWND window, LPRECT rect) {
    Window* w = LookUpWindow(window);
    if (w == nullptr || rect == nullptr) return FALSE;
    if (w->foreign) return CurrentDisplay().ForeignWindow(w->native, rect) ? TRUE : FALSE;
    const POINT o = ClientOriginOnScreen(w);
    *rect = OffsetRectBy(ClientRect(w), o.x, o.y);
    return TRUE;
}

BOOL WINAPI GetClientRect(HWND window, LPRECT rect) {
    Window* w = LookUpWindow(window);
    if (w == nullptr || rect == nullptr) return FALSE;
    *rect = ClientRect(w);
    return TRUE;
}

LRESULT WINAPI DefWindowProcA(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    Window* w = LookUpOwnWindow(window);
    if (w == nullptr) return 0;
    switch (message) {
        case WM_NCCREATE:
            return TRUE;
        case WM_CLOSE:
            DestroyWindow(window);
            return 0;
        case WM_ERASEBKGND: {
            HBRUSH brush = w->windowClass != nullptr ? w->windowClass->background : nullptr;
            if (brush == nullptr) return 0;
            const RECT client = ClientRect(w);
            FillRect(reinterpret_cast<HDC>(wParam), &client, brush);
            return 1;
        }
        case WM_PAINT:
            if (w->eraseNeeded) SendEraseBackground(w);
            if ((w = LookUpOwnWindow(window)) != nullptr) Validate(w);
            return 0;
        case WM_NCACTIVATE:
            return TRUE;
        case WM_ACTIVATE:
            if (LOWORD(wParam) != WA_INACTIVE) SetFocus(window);
            return 0;
        case WM_SYSKEYDOWN:
            if (wParam == VK_F4 && (lParam & (1L << 29))) SendMessageA(window, WM_SYSCOMMAND, SC_CLOSE, 0);
            return 0;
        case WM_SYSCOMMAND:
            if ((wParam & 0xFFF0) == SC_CLOSE) SendMessageA(window, WM_CLOSE, 0, 0);
            return 0;
        case WM_SETTEXT:
            w->text = lParam != 0 ? reinterpret_cast<const char*>(lParam) : "";
            if (!(w->style & WS_CHILD)) CurrentDisplay().SetNativeText(w->native, w->text.c_str());
            return TRUE;
        case WM_GETTEXT: {
            if (wParam == 0 || lParam == 0) return 0;
            char* buffer = reinterpret_cast<char*>(lParam);
            const std::size_t n = std::min(w->text.size(), static_cast<std::size_t>(wParam - 1));
            std::memcpy(buffer, w->text.data(), n);
            buffer[n] = '\0';
            return static_cast<LRESULT>(n);
        }
        case WM_GETTEXTLENGTH:
            return static_cast<LRESULT>(w->text.size());
        default:
            return 0;
    }
}
