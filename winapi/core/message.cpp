// The thread's message queue: posted and input messages in arrival order,
// then the quit message, then paint and timer messages, which are made at
// poll time when no other message is waiting. Display events are taken at
// every PeekMessageA and turned into messages here.
#include <algorithm>
#include <deque>

#include "winapi/core/timers.h"
#include "winapi/core/windows.h"
#include "winapi/win32.h"

namespace w32 {

namespace {

struct Queue {
    std::deque<MSG> messages;
    bool quitPending = false;
    int quitCode = 0;
    bool keyDown[256] = {};
    UINT buttons = 0;  // MK_LBUTTON, MK_RBUTTON, MK_MBUTTON held
    POINT cursor = {0, 0};
};

Queue& TheQueue() {
    static Queue queue;
    return queue;
}

DWORD Now() { return CurrentDisplay().TickCount(); }

MSG MakeMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    MSG msg;
    msg.hwnd = window;
    msg.message = message;
    msg.wParam = wParam;
    msg.lParam = lParam;
    msg.time = Now();
    msg.pt = TheQueue().cursor;
    return msg;
}

bool InRange(UINT message, UINT low, UINT high) {
    if (low == 0 && high == 0) return true;
    return message >= low && message <= high;
}

// A window filter matches the window and its descendants; (HWND)-1 asks
// for thread messages only.
bool WindowMatches(HWND candidate, HWND filter) {
    if (filter == nullptr) return true;
    if (filter == reinterpret_cast<HWND>(static_cast<std::intptr_t>(-1))) return candidate == nullptr;
    for (Window* w = LookUpOwnWindow(candidate); w != nullptr; w = LookUpOwnWindow(w->parent)) {
        if (w->handle == filter) return true;
        if (!(w->style & WS_CHILD)) break;
    }
    return false;
}

Window* NeedingPaint(Window* w, HWND filter) {
    if (w == nullptr || !w->visible) return nullptr;
    if (w->invalid && WindowMatches(w->handle, filter)) return w;
    for (HWND child : w->children) {
        if (Window* found = NeedingPaint(LookUpOwnWindow(child), filter)) return found;
    }
    return nullptr;
}

Window* NativeWindowRecord(NativeId native) {
    if (native == 0) return nullptr;
    for (HWND h : TopLevelWindows()) {
        Window* w = LookUpOwnWindow(h);
        if (w != nullptr && w->native == native) return w;
    }
    if (native < kFirstWindowHandle) {
        Window* w = LookUpWindow(reinterpret_cast<HWND>(static_cast<std::uintptr_t>(native)));
        if (w != nullptr && w->foreign) return w;
    }
    return nullptr;
}

// The deepest shown, enabled child under the point (client coordinates of
// `window`, updated to the found window's).
Window* HitTest(Window* window, POINT* point) {
    for (HWND child : window->children) {
        Window* c = LookUpOwnWindow(child);
        if (c == nullptr || !c->visible) continue;
        if (point->x >= c->rect.left && point->x < c->rect.right && point->y >= c->rect.top &&
            point->y < c->rect.bottom) {
            point->x -= c->rect.left;
            point->y -= c->rect.top;
            return HitTest(c, point);
        }
    }
    return window;
}

UINT ModifierFlags() {
    Queue& q = TheQueue();
    UINT flags = q.buttons;
    if (q.keyDown[VK_SHIFT]) flags |= MK_SHIFT;
    if (q.keyDown[VK_CONTROL]) flags |= MK_CONTROL;
    return flags;
}

void PostInput(const MSG& msg) {
    Queue& q = TheQueue();
    // Mouse moves merge, as Windows merges them, while nothing else came after.
    if (msg.message == WM_MOUSEMOVE && !q.messages.empty()) {
        MSG& last = q.messages.back();
        if (last.message == WM_MOUSEMOVE && last.hwnd == msg.hwnd) {
            last = msg;
            return;
        }
    }
    q.messages.push_back(msg);
}

void KeyEvent(const DisplayEvent& event) {
    Queue& q = TheQueue();
    const UINT vk = event.vk & 0xFF;
    const bool down = event.kind == EventKind::KeyDown;
    const bool wasDown = q.keyDown[vk];
    q.keyDown[vk] = down;
    HWND target = FocusWindow();
    if (target == nullptr) target = ActiveWindow();
    if (target == nullptr) {
        Window* w = NativeWindowRecord(event.window);
        if (w != nullptr && !w->foreign) target = w->handle;
    }
    if (target == nullptr) return;
    const bool alt = event.system && vk != VK_F10;
    DWORD lParam = 1;
    if (alt) lParam |= 1u << 29;
    if (wasDown) lParam |= 1u << 30;
    if (!down) lParam |= (1u << 30) | (1u << 31);
    UINT message = down ? WM_KEYDOWN : WM_KEYUP;
    if (event.system) message = down ? WM_SYSKEYDOWN : WM_SYSKEYUP;
    PostInput(MakeMessage(target, message, vk, static_cast<LPARAM>(lParam)));
}

void MouseEvent(const DisplayEvent& event) {
    Queue& q = TheQueue();
    Window* top = NativeWindowRecord(event.window);
    if (top == nullptr && event.window == 0) top = LookUpOwnWindow(ActiveWindow());
    if (top == nullptr) return;
    const POINT origin = ClientOriginOnScreen(top);
    q.cursor = POINT{origin.x + event.x, origin.y + event.y};
    static const UINT kButtonFlags[3] = {MK_LBUTTON, MK_RBUTTON, MK_MBUTTON};
    static const UINT kDown[3] = {WM_LBUTTONDOWN, WM_RBUTTONDOWN, WM_MBUTTONDOWN};
    static const UINT kUp[3] = {WM_LBUTTONUP, WM_RBUTTONUP, WM_MBUTTONUP};
    UINT message = WM_MOUSEMOVE;
    if (event.kind != EventKind::MouseMove) {
        if (event.button > 2) return;
        const bool down = event.kind == EventKind::ButtonDown;
        message = down ? kDown[event.button] : kUp[event.button];
        if (down) {
            q.buttons |= kButtonFlags[event.button];
        } else {
            q.buttons &= ~kButtonFlags[event.button];
        }
    }
    POINT point = {event.x, event.y};
    Window* target = HitTest(top, &point);
    if (target->foreign || !target->enabled) return;
    PostInput(MakeMessage(target->handle, message, ModifierFlags(), MAKELPARAM(point.x, point.y)));
}

}  // namespace

bool KeyIsDown(UINT vk) { return TheQueue().keyDown[vk & 0xFF]; }

void ForgetWindowInQueue(HWND window) {
    auto& messages = TheQueue().messages;
    messages.erase(std::remove_if(messages.begin(), messages.end(), [window](const MSG& m) { return m.hwnd == window; }),
                   messages.end());
}

void HandleDisplayEvent(const DisplayEvent& event) {
    switch (event.kind) {
        case EventKind::KeyDown:
        case EventKind::KeyUp:
            KeyEvent(event);
            break;
        case EventKind::Char: {
            HWND target = FocusWindow() != nullptr ? FocusWindow() : ActiveWindow();
            if (target != nullptr) PostInput(MakeMessage(target, WM_CHAR, event.vk, 1));
            break;
        }
        case EventKind::ButtonDown:
        case EventKind::ButtonUp:
        case EventKind::MouseMove:
            MouseEvent(event);
            break;
        case EventKind::Close: {
            Window* w = event.window != 0 ? NativeWindowRecord(event.window) : LookUpOwnWindow(ActiveWindow());
            if (w != nullptr && !w->foreign) PostMessageA(w->handle, WM_SYSCOMMAND, SC_CLOSE, 0);
            break;
        }
        case EventKind::Gone: {
            if (Window* foreign = ForeignRecord(event.window)) {
                // The host went away and takes our children with it.
                const std::vector<HWND> children = foreign->children;
                for (HWND child : children) DestroyWindow(child);
                ForgetForeignWindow(event.window);
            } else if (Window* w = NativeWindowRecord(event.window)) {
                DestroyWindow(w->handle);
            }
            break;
        }
        case EventKind::Exposed: {
            Window* w = NativeWindowRecord(event.window);
            if (w != nullptr) InvalidateWindow(w, &event.area, true, true);
            break;
        }
        case EventKind::FocusIn: {
            Window* w = NativeWindowRecord(event.window);
            if (w != nullptr && !w->foreign && w->visible) ActivateWindow(w);
            break;
        }
        case EventKind::FocusOut: {
            Window* active = LookUpOwnWindow(ActiveWindow());
            if (active != nullptr && (event.window == 0 || active->native == event.window)) DeactivateApplication();
            break;
        }
        case EventKind::Terminate: {
            // End as a user would: every window destroyed (the program's own
            // WM_DESTROY runs), then the quit message.
            DestroyAllWindows();
            PostQuitMessage(0);
            break;
        }
    }
}

void ResetMessageQueue() {
    Queue& q = TheQueue();
    q = Queue();
}

}  // namespace w32

using namespace w32;

namespace {

// Turns what the display has seen since the last call into messages.
void TakeDisplayEvents(Display& display) {
    DisplayEvent event;
    while (display.PollEvent(&event)) HandleDisplayEvent(event);
}

// The first top-level window, or window of theirs, that needs painting and
// that the filter takes; null when none does.
Window* WindowNeedingPaint(HWND filter) {
    for (HWND h : TopLevelWindows()) {
        if (Window* w = NeedingPaint(LookUpOwnWindow(h), filter)) return w;
    }
    return nullptr;
}

}  // namespace

BOOL WINAPI PeekMessageA(LPMSG msg, HWND window, UINT filterMin, UINT filterMax, UINT remove) {
    Display& display = CurrentDisplay();
    display.BeginPoll();
    TakeDisplayEvents(display);

    Queue& q = TheQueue();
    for (auto it = q.messages.begin(); it != q.messages.end(); ++it) {
        if (!InRange(it->message, filterMin, filterMax) || !WindowMatches(it->hwnd, window)) continue;
        if (msg != nullptr) *msg = *it;
        if (remove & PM_REMOVE) q.messages.erase(it);
        return TRUE;
    }
    // The quit message belongs to the thread: a filter for one window never
    // takes it, whatever the message range.
    const bool threadMessages = window == nullptr || window == reinterpret_cast<HWND>(static_cast<std::intptr_t>(-1));
    if (q.quitPending && threadMessages) {
        if (msg != nullptr) *msg = MakeMessage(nullptr, WM_QUIT, static_cast<WPARAM>(q.quitCode), 0);
        if (remove & PM_REMOVE) q.quitPending = false;
        return TRUE;
    }
    if (InRange(WM_PAINT, filterMin, filterMax)) {
        if (Window* w = WindowNeedingPaint(window)) {
            if (msg != nullptr) *msg = MakeMessage(w->handle, WM_PAINT, 0, 0);
            return TRUE;
        }
    }
    if (InRange(WM_TIMER, filterMin, filterMax)) {
        MSG timer;
        if (TakeDueTimer(window, (remove & PM_REMOVE) != 0, &timer)) {
            timer.pt = q.cursor;
            if (msg != nullptr) *msg = timer;
            return TRUE;
        }
    }
    return FALSE;
}

namespace {

// The queue status bit of a queued message.
DWORD StatusOf(UINT message) {
    if (message >= WM_KEYDOWN && message <= 0x0109) return QS_KEY;  // WM_KEYFIRST .. WM_KEYLAST
    if (message == WM_MOUSEMOVE) return QS_MOUSEMOVE;
    if (message > WM_MOUSEMOVE && message <= 0x020E) return QS_MOUSEBUTTON;  // .. WM_MOUSELAST
    return QS_POSTMESSAGE;
}

// Whether a message of the kinds in mask waits (a due timer included).
bool MessageWaits(DWORD mask) {
    Queue& q = TheQueue();
    for (const MSG& m : q.messages) {
        if (StatusOf(m.message) & mask) return true;
    }
    if ((mask & QS_POSTMESSAGE) && q.quitPending) return true;
    if ((mask & QS_PAINT) && WindowNeedingPaint(nullptr) != nullptr) return true;
    return (mask & QS_TIMER) && MillisecondsToNextTimer(nullptr) == 0;
}

}  // namespace

DWORD WINAPI MsgWaitForMultipleObjectsEx(DWORD count, const HANDLE*, DWORD milliseconds, DWORD wakeMask, DWORD) {
    if (count != 0) {
        SetLastError(87);  // ERROR_INVALID_PARAMETER: there are no kernel objects to wait for
        return WAIT_FAILED;
    }
    Display& display = CurrentDisplay();
    const std::uint64_t start = display.Microseconds();
    for (;;) {
        TakeDisplayEvents(display);
        if (MessageWaits(wakeMask)) return WAIT_OBJECT_0;
        if (display.VirtualClock()) return WAIT_TIMEOUT;
        std::uint64_t left = 0xFFFFFFFFu;
        if (milliseconds != INFINITE) {
            const std::uint64_t elapsed = display.Microseconds() - start;
            const std::uint64_t total = static_cast<std::uint64_t>(milliseconds) * 1000u;
            if (elapsed >= total) return WAIT_TIMEOUT;
            left = (total - elapsed + 999u) / 1000u;
        }
        if (wakeMask & QS_TIMER) left = std::min<std::uint64_t>(left, MillisecondsToNextTimer(nullptr));
        display.WaitForEvent(static_cast<std::uint32_t>(left));
    }
}

DWORD WINAPI MsgWaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL waitAll, DWORD milliseconds,
                                       DWORD wakeMask) {
    return MsgWaitForMultipleObjectsEx(count, handles, milliseconds, wakeMask, waitAll ? MWMO_WAITALL : 0);
}

BOOL WINAPI GetMessageA(LPMSG msg, HWND window, UINT filterMin, UINT filterMax) {
    MSG local;
    if (msg == nullptr) msg = &local;
    while (!PeekMessageA(msg, window, filterMin, filterMax, PM_REMOVE)) {
        CurrentDisplay().WaitForEvent(MillisecondsToNextTimer(window));
    }
    return msg->message == WM_QUIT ? FALSE : TRUE;
}

namespace {

// The character a key gives, as a US keyboard gives it; 0 for none.
UINT CharacterOfKey(UINT vk) {
    const bool shift = KeyIsDown(VK_SHIFT);
    const bool control = KeyIsDown(VK_CONTROL);
    if (vk >= 'A' && vk <= 'Z') {
        if (control) return vk - 'A' + 1;
        return shift ? vk : vk - 'A' + 'a';
    }
    if (vk >= '0' && vk <= '9') {
        static const char kShifted[] = ")!@#$%^&*(";
        return shift ? static_cast<UINT>(kShifted[vk - '0']) : vk;
    }
    if (vk >= VK_NUMPAD0 && vk <= VK_NUMPAD0 + 9) return '0' + (vk - VK_NUMPAD0);
    switch (vk) {
        case VK_SPACE: return ' ';
        case VK_RETURN: return '\r';
        case VK_BACK: return '\b';
        case VK_TAB: return '\t';
        case VK_ESCAPE: return 0x1B;
        case 0x6A: return '*';
        case 0x6B: return '+';
        case 0x6D: return '-';
        case 0x6E: return '.';
        case 0x6F: return '/';
        case 0xBA: return shift ? ':' : ';';
        case 0xBB: return shift ? '+' : '=';
        case 0xBC: return shift ? '<' : ',';
        case 0xBD: return shift ? '_' : '-';
        case 0xBE: return shift ? '>' : '.';
        case 0xBF: return shift ? '?' : '/';
        case 0xC0: return shift ? '~' : '`';
        case 0xDB: return shift ? '{' : '[';
        case 0xDC: return shift ? '|' : '\\';
        case 0xDD: return shift ? '}' : ']';
        case 0xDE: return shift ? '"' : '\'';
        default: return 0;
    }
}

}  // namespace

BOOL WINAPI TranslateMessage(const MSG* msg) {
    if (msg == nullptr) return FALSE;
    if (msg->message != WM_KEYDOWN && msg->message != WM_SYSKEYDOWN) {
        return msg->message == WM_KEYUP || msg->message == WM_SYSKEYUP ? TRUE : FALSE;
    }
    const UINT character = CharacterOfKey(static_cast<UINT>(msg->wParam));
    if (character != 0) {
        MSG out = *msg;
        out.message = msg->message == WM_KEYDOWN ? WM_CHAR : WM_SYSCHAR;
        out.wParam = character;
        // The character comes next, before any later input.
        TheQueue().messages.push_front(out);
    }
    return TRUE;
}

LRESULT WINAPI DispatchMessageA(const MSG* msg) {
    if (msg == nullptr) return 0;
    if (msg->message == WM_TIMER && msg->lParam != 0) {
        reinterpret_cast<TIMERPROC>(msg->lParam)(msg->hwnd, WM_TIMER, msg->wParam, msg->time);
        return 0;
    }
    Window* w = LookUpOwnWindow(msg->hwnd);
    if (w == nullptr) return 0;
    const LRESULT result = SendToWindow(w, msg->message, msg->wParam, msg->lParam);
    if (msg->message == WM_PAINT) {
        // The subset has no BeginPaint: a dispatched paint message validates.
        if ((w = LookUpOwnWindow(msg->hwnd)) != nullptr) {
            w->invalid = false;
            w->eraseNeeded = false;
            w->invalidRect = RECT{0, 0, 0, 0};
        }
    }
    return result;
}

BOOL WINAPI PostMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (window != nullptr) {
        Window* w = LookUpOwnWindow(window);
        if (w == nullptr || w->destroying) return FALSE;
    }
    TheQueue().messages.push_back(MakeMessage(window, message, wParam, lParam));
    return TRUE;
}

LRESULT WINAPI SendMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return SendToWindow(LookUpOwnWindow(window), message, wParam, lParam);
}

void WINAPI PostQuitMessage(int exitCode) {
    Queue& q = TheQueue();
    q.quitPending = true;
    q.quitCode = exitCode;
}
