// Window classes and windows: registration, creation and destruction,
// geometry, titles, showing, invalidation, focus and activation, the
// default window procedure, and the device contexts of windows.
#include <algorithm>
#include <cstring>
#include <map>
#include <memory>

#include "winapi/core/windows.h"
#include "winapi/win32.h"

namespace w32 {

namespace {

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

WindowManager& Manager() {
    static WindowManager manager;
    return manager;
}

std::uintptr_t Key(HWND window) { return reinterpret_cast<std::uintptr_t>(window); }
HWND HandleOf(std::uintptr_t value) { return reinterpret_cast<HWND>(value); }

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

void RemoveFromList(std::vector<HWND>& list, HWND window) {
    list.erase(std::remove(list.begin(), list.end(), window), list.end());
}

bool IsDescendantOrSelf(HWND window, HWND ancestor) {
    for (Window* w = LookUpOwnWindow(window); w != nullptr; w = LookUpWindow(w->parent)) {
        if (w->handle == ancestor) return true;
        if (!(w->style & WS_CHILD)) break;
    }
    return false;
}

// Puts a new top-level window in front of its band (topmost windows before
// the others).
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

void SendEraseBackground(Window* window) {
    window->eraseNeeded = false;
    DrawTarget target;
    if (!MakeDrawTarget(window, &target)) return;
    const POINT o = target.origin;
    target.clip = IntersectRects(target.clip, OffsetRectBy(window->invalidRect, o.x, o.y));
    HDC dc = NewDeviceContext(window->handle, target);
    if (dc == nullptr) return;
    SendToWindow(window, WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0);
    ReleaseDC(window->handle, dc);
}

void Validate(Window* window) {
    window->invalid = false;
    window->eraseNeeded = false;
    window->invalidRect = RECT{0, 0, 0, 0};
}

void HideWindow(Window* window) {
    if (!window->visible) return;
    SendToWindow(window, WM_SHOWWINDOW, FALSE, 0);
    window->visible = false;
    window->style &= ~static_cast<DWORD>(WS_VISIBLE);
    if (!(window->style & WS_CHILD)) {
        if (Manager().active == window->handle) DeactivateApplication();
        CurrentDisplay().ShowNative(window->native, false);
    } else if (Manager().focus != nullptr && IsDescendantOrSelf(Manager().focus, window->handle)) {
        SetFocus(window->parent != nullptr && LookUpOwnWindow(window->parent) ? window->parent : nullptr);
    }
    // What the window covered is uncovered: its parent is invalid there.
    if ((window->style & WS_CHILD) && window->parent != nullptr) {
        if (Window* parent = LookUpOwnWindow(window->parent)) InvalidateWindow(parent, &window->rect, true, false);
    }
}

void ShowAndActivate(Window* window, bool activate) {
    if (!window->visible) {
        SendToWindow(window, WM_SHOWWINDOW, TRUE, 0);
        window->visible = true;
        window->style |= WS_VISIBLE;
        if (!(window->style & WS_CHILD)) CurrentDisplay().ShowNative(window->native, true);
        // A window shown is invalid all over and erased at once.
        InvalidateWindow(window, nullptr, true, true);
        if (ReallyVisible(window)) SendEraseBackground(window);
    }
    if (activate && !(window->style & WS_CHILD)) ActivateWindow(window);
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

// ---- Records -------------------------------------------------------------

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

bool ReallyVisible(Window* window) {
    for (Window* w = window; w != nullptr; w = LookUpWindow(w->parent)) {
        if (w->foreign) return true;
        if (!w->visible) return false;
        if (!(w->style & WS_CHILD)) return true;
    }
    return false;
}

bool MakeDrawTarget(Window* window, DrawTarget* target) {
    Window* top = TopLevelOf(window);
    if (top == nullptr) return false;
    POINT nativeOrigin = {0, 0};
    Framebuffer* pixels = CurrentDisplay().Pixels(top->native, &nativeOrigin);
    if (pixels == nullptr) return false;
    target->native = top->native;
    target->pixels = pixels;
    const RECT screen = {0, 0, pixels->width, pixels->height};
    if (window == top) {
        // The common case, and for a foreign window one question to the display.
        target->origin = nativeOrigin;
        target->clip = IntersectRects(screen, OffsetRectBy(ClientRect(top), nativeOrigin.x, nativeOrigin.y));
        if (!ReallyVisible(window)) target->clip = RECT{0, 0, 0, 0};
        return true;
    }
    const POINT topOnScreen = ClientOriginOnScreen(top);
    const POINT onScreen = ClientOriginOnScreen(window);
    target->origin = POINT{nativeOrigin.x + onScreen.x - topOnScreen.x, nativeOrigin.y + onScreen.y - topOnScreen.y};
    RECT clip = screen;
    for (Window* w = window; w != nullptr; w = (w == top) ? nullptr : LookUpWindow(w->parent)) {
        const POINT o = ClientOriginOnScreen(w);
        clip = IntersectRects(clip, OffsetRectBy(ClientRect(w), nativeOrigin.x + o.x - topOnScreen.x,
                                                 nativeOrigin.y + o.y - topOnScreen.y));
    }
    if (!ReallyVisible(window)) clip = RECT{0, 0, 0, 0};
    target->clip = clip;
    return true;
}

void InvalidateWindow(Window* window, const RECT* rect, bool erase, bool children) {
    if (window == nullptr) return;
    const RECT client = ClientRect(window);
    const RECT area = rect != nullptr ? IntersectRects(*rect, client) : client;
    if (!window->foreign && !RectEmpty(area)) {
        window->invalidRect = window->invalid ? UnionRects(window->invalidRect, area) : area;
        window->invalid = true;
        if (erase) window->eraseNeeded = true;
    }
    if (!children) return;
    for (HWND child : window->children) {
        Window* c = LookUpOwnWindow(child);
        if (c == nullptr) continue;
        const RECT inChild = OffsetRectBy(IntersectRects(area, c->rect), -c->rect.left, -c->rect.top);
        if (!RectEmpty(inChild)) InvalidateWindow(c, &inChild, erase, true);
    }
}

LRESULT SendToWindow(Window* window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (window == nullptr || window->foreign || window->procedure == nullptr) return 0;
    return window->procedure(window->handle, message, wParam, lParam);
}

// ---- Activation and focus --------------------------------------------------

HWND FocusWindow() { return Manager().focus; }
HWND ActiveWindow() { return Manager().active; }

void ActivateWindow(Window* topLevel) {
    WindowManager& m = Manager();
    if (topLevel == nullptr || topLevel->foreign || m.active == topLevel->handle) return;
    const HWND previous = m.active;
    if (Window* old = LookUpOwnWindow(previous)) {
        SendToWindow(old, WM_NCACTIVATE, FALSE, 0);
        SendToWindow(old, WM_ACTIVATE, WA_INACTIVE, reinterpret_cast<LPARAM>(topLevel->handle));
    }
    const HWND handle = topLevel->handle;
    m.active = handle;
    // The active window comes to the front of its band.
    RemoveFromList(m.topLevel, handle);
    InsertTopLevel(topLevel);
    if (previous == nullptr) {
        const std::vector<HWND> all = m.topLevel;
        for (HWND h : all) SendToWindow(LookUpOwnWindow(h), WM_ACTIVATEAPP, TRUE, 0);
    }
    if (Window* w = LookUpOwnWindow(handle)) SendToWindow(w, WM_NCACTIVATE, TRUE, 0);
    if (Window* w = LookUpOwnWindow(handle)) SendToWindow(w, WM_ACTIVATE, WA_ACTIVE, reinterpret_cast<LPARAM>(previous));
}

void DeactivateApplication() {
    WindowManager& m = Manager();
    const HWND previous = m.active;
    if (previous == nullptr) return;
    if (Window* old = LookUpOwnWindow(previous)) {
        SendToWindow(old, WM_NCACTIVATE, FALSE, 0);
        SendToWindow(old, WM_ACTIVATE, WA_INACTIVE, 0);
    }
    m.active = nullptr;
    const std::vector<HWND> all = m.topLevel;
    for (HWND h : all) SendToWindow(LookUpOwnWindow(h), WM_ACTIVATEAPP, FALSE, 0);
    if (m.focus != nullptr) {
        const HWND focus = m.focus;
        m.focus = nullptr;
        SendToWindow(LookUpOwnWindow(focus), WM_KILLFOCUS, 0, 0);
    }
}

// ---- Rectangles ----------------------------------------------------------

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

// ---- The API -----------------------------------------------------------------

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

BOOL WINAPI ShowWindow(HWND window, int command) {
    Window* w = LookUpOwnWindow(window);
    if (w == nullptr) return FALSE;
    const BOOL wasVisible = w->visible ? TRUE : FALSE;
    if (command == SW_HIDE) {
        HideWindow(w);
    } else {
        ShowAndActivate(w, command != SW_SHOWNA && command != SW_SHOWNOACTIVATE);
    }
    return wasVisible;
}

BOOL WINAPI UpdateWindow(HWND window) {
    Window* w = LookUpOwnWindow(window);
    if (w == nullptr) return FALSE;
    if (w->invalid && ReallyVisible(w)) SendToWindow(w, WM_PAINT, 0, 0);
    if ((w = LookUpOwnWindow(window)) != nullptr) Validate(w);
    return TRUE;
}

BOOL WINAPI InvalidateRect(HWND window, const RECT* rect, BOOL erase) {
    if (window == nullptr) {
        const std::vector<HWND> all = Manager().topLevel;
        for (HWND h : all) InvalidateWindow(LookUpOwnWindow(h), nullptr, erase != FALSE, true);
        return TRUE;
    }
    Window* w = LookUpOwnWindow(window);
    if (w == nullptr) return FALSE;
    InvalidateWindow(w, rect, erase != FALSE, false);
    return TRUE;
}

BOOL WINAPI EnableWindow(HWND window, BOOL enable) {
    Window* w = LookUpOwnWindow(window);
    if (w == nullptr) return FALSE;
    const BOOL wasDisabled = w->enabled ? FALSE : TRUE;
    const bool now = enable != FALSE;
    if (w->enabled != now) {
        w->enabled = now;
        if (now) {
            w->style &= ~static_cast<DWORD>(WS_DISABLED);
        } else {
            w->style |= WS_DISABLED;
            if (Manager().focus != nullptr && IsDescendantOrSelf(Manager().focus, window)) SetFocus(nullptr);
        }
        SendToWindow(w, WM_ENABLE, now ? TRUE : FALSE, 0);
    }
    return wasDisabled;
}

BOOL WINAPI IsWindowEnabled(HWND window) {
    Window* w = LookUpWindow(window);
    return w != nullptr && (w->foreign || w->enabled) ? TRUE : FALSE;
}

BOOL WINAPI IsWindowVisible(HWND window) {
    Window* w = LookUpWindow(window);
    return w != nullptr && ReallyVisible(w) ? TRUE : FALSE;
}

HWND WINAPI SetFocus(HWND window) {
    WindowManager& m = Manager();
    const HWND previous = m.focus;
    if (window == nullptr) {
        m.focus = nullptr;
        if (previous != nullptr) SendToWindow(LookUpOwnWindow(previous), WM_KILLFOCUS, 0, 0);
        return previous;
    }
    Window* w = LookUpOwnWindow(window);
    if (w == nullptr || w->destroying) return nullptr;
    if (previous == window) return previous;
    // Focusing a window of a shown, inactive top-level window activates it.
    Window* top = TopLevelOf(w);
    if (top != nullptr && !top->foreign && top->visible && m.active != top->handle) ActivateWindow(top);
    if (LookUpOwnWindow(window) == nullptr || m.focus == window) return previous;
    const HWND old = m.focus;
    m.focus = window;
    if (old != nullptr) SendToWindow(LookUpOwnWindow(old), WM_KILLFOCUS, reinterpret_cast<WPARAM>(window), 0);
    if (m.focus == window) SendToWindow(LookUpOwnWindow(window), WM_SETFOCUS, reinterpret_cast<WPARAM>(old), 0);
    return previous;
}

HWND WINAPI GetFocus(void) { return Manager().focus; }
HWND WINAPI GetActiveWindow(void) { return Manager().active; }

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

HDC WINAPI GetDC(HWND window) {
    DrawTarget target;
    if (window == nullptr) {
        POINT origin = {0, 0};
        Framebuffer* pixels = CurrentDisplay().Pixels(0, &origin);
        if (pixels == nullptr) return nullptr;
        target.pixels = pixels;
        target.origin = origin;
        target.clip = RECT{0, 0, pixels->width, pixels->height};
        return NewDeviceContext(nullptr, target);
    }
    Window* w = LookUpWindow(window);
    if (w == nullptr || !MakeDrawTarget(w, &target)) return nullptr;
    return NewDeviceContext(window, target);
}

int WINAPI ReleaseDC(HWND, HDC dc) {
    DeviceContext* context = LookUpDeviceContext(dc);
    if (context == nullptr) return 0;
    if (!RectEmpty(context->dirty)) {
        POINT nativeOrigin = {0, 0};
        if (CurrentDisplay().Pixels(context->target.native, &nativeOrigin) != nullptr) {
            CurrentDisplay().Present(context->target.native,
                                     OffsetRectBy(context->dirty, -nativeOrigin.x, -nativeOrigin.y));
        }
    }
    DeleteDeviceContext(dc);
    return 1;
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
