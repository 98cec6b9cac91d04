// Timers of the window manager: kept here, turned into WM_TIMER messages by
// the queue when due and when no other message is waiting.
#ifndef TESSIVANE_WINAPI_CORE_TIMERS_H
#define TESSIVANE_WINAPI_CORE_TIMERS_H

#include "winapi/w32types.h"

namespace w32 {

// Periods are clamped as Windows clamps them.
constexpr UINT kTimerMinimum = 0x0000000A;  // USER_TIMER_MINIMUM
constexpr UINT kTimerMaximum = 0x7FFFFFFF;  // USER_TIMER_MAXIMUM

// The earliest due timer of the window (or its descendants; any window for
// null): true and its WM_TIMER message; when `take`, the timer's next
// message falls due one period from now.
bool TakeDueTimer(HWND window, bool take, MSG* msg);
// Milliseconds until the next timer of the window falls due (0 if one is
// due; 0xFFFFFFFF if none exists).
DWORD MillisecondsToNextTimer(HWND window);

}  // namespace w32

#endif
