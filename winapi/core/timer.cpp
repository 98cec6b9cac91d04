// SetTimer and KillTimer, and the due timers the queue turns into WM_TIMER.
#include <algorithm>
#include <vector>

#include "winapi/core/timers.h"
#include "winapi/core/windows.h"
#include "winapi/win32.h"

namespace w32 {

namespace {

struct Timer {
    HWND window = nullptr;
    UINT_PTR id = 0;
    UINT period = 0;
    DWORD due = 0;  // tick count of the next message
    TIMERPROC callback = nullptr;
};

struct Timers {
    std::vector<Timer> list;
    UINT_PTR nextThreadId = 1;  // ids of timers without a window
};

Timers& TheTimers() {
    static Timers timers;
    return timers;
}

bool Reached(DWORD now, DWORD due) { return static_cast<std::int32_t>(now - due) >= 0; }

bool Matches(HWND candidate, HWND filter) {
    if (filter == nullptr) return true;
    for (Window* w = LookUpOwnWindow(candidate); w != nullptr; w = LookUpOwnWindow(w->parent)) {
        if (w->handle == filter) return true;
        if (!(w->style & WS_CHILD)) break;
    }
    return false;
}

}  // namespace

bool TakeDueTimer(HWND window, bool take, MSG* msg) {
    const DWORD now = CurrentDisplay().TickCount();
    Timer* best = nullptr;
    for (Timer& t : TheTimers().list) {
        if (!Reached(now, t.due) || !Matches(t.window, window)) continue;
        if (best == nullptr || static_cast<std::int32_t>(t.due - best->due) < 0) best = &t;
    }
    if (best == nullptr) return false;
    msg->hwnd = best->window;
    msg->message = WM_TIMER;
    msg->wParam = best->id;
    msg->lParam = reinterpret_cast<LPARAM>(best->callback);
    msg->time = now;
    msg->pt = POINT{0, 0};
    if (take) best->due = now + best->period;
    return true;
}

DWORD MillisecondsToNextTimer(HWND window) {
    const DWORD now = CurrentDisplay().TickCount();
    DWORD best = 0xFFFFFFFFu;
    for (const Timer& t : TheTimers().list) {
        if (!Matches(t.window, window)) continue;
        const DWORD wait = Reached(now, t.due) ? 0 : t.due - now;
        best = std::min(best, wait);
    }
    return best;
}

void ForgetWindowTimers(HWND window) {
    auto& list = TheTimers().list;
    list.erase(std::remove_if(list.begin(), list.end(), [window](const Timer& t) { return t.window == window; }),
               list.end());
}

void ResetTimers() { TheTimers() = Timers(); }

}  // namespace w32

using namespace w32;

UINT_PTR WINAPI SetTimer(HWND window, UINT_PTR id, UINT elapse, TIMERPROC callback) {
    if (window != nullptr) {
        Window* w = LookUpOwnWindow(window);
        if (w == nullptr || w->destroying) return 0;
    }
    const UINT period = std::min(std::max(elapse, kTimerMinimum), kTimerMaximum);
    Timers& timers = TheTimers();
    Timer* timer = nullptr;
    for (Timer& t : timers.list) {
        if (t.window == window && t.id == id && (window != nullptr || id != 0)) timer = &t;
    }
    if (timer == nullptr) {
        timers.list.push_back(Timer());
        timer = &timers.list.back();
        timer->window = window;
        timer->id = window != nullptr ? id : timers.nextThreadId++;
    }
    timer->period = period;
    timer->callback = callback;
    timer->due = CurrentDisplay().TickCount() + period;
    if (window == nullptr) return timer->id;
    return id != 0 ? id : 1;
}

BOOL WINAPI KillTimer(HWND window, UINT_PTR id) {
    auto& list = TheTimers().list;
    const auto end = std::remove_if(list.begin(), list.end(),
                                    [window, id](const Timer& t) { return t.window == window && t.id == id; });
    const bool found = end != list.end();
    list.erase(end, list.end());
    return found ? TRUE : FALSE;
}
