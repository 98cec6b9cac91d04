// The loop that drives the animation, and its pace: a frame is stepped at
// most once per FrameDelay microseconds, measured against a deadline so
// that the rate holds whatever a frame costs, and between frames the
// thread waits for input or the next deadline, so that a key or a mouse
// move still ends the saver at once. A FrameDelay of 0 polls without ever
// waiting and steps a frame on every pass.
#include "render/renderer.h"
#include "settings/settings.h"
#include "shell/shell.h"
#include "shell/startup.h"

namespace {

MSG MainMessage;

// The deadline of the next frame, in microseconds of ClockMicroseconds.
std::uint64_t FrameDeadline;

}  // namespace

std::uint64_t ClockMicroseconds() {
    LARGE_INTEGER count;
    LARGE_INTEGER frequency;
    if (!QueryPerformanceFrequency(&frequency) || frequency.QuadPart <= 0 || !QueryPerformanceCounter(&count)) {
        return static_cast<std::uint64_t>(GetTickCount()) * 1000u;
    }
    // In two parts, so that a counter of many days does not overflow.
    const std::uint64_t ticks = static_cast<std::uint64_t>(count.QuadPart);
    const std::uint64_t perSecond = static_cast<std::uint64_t>(frequency.QuadPart);
    return ticks / perSecond * 1000000u + ticks % perSecond * 1000000u / perSecond;
}

DWORD MillisecondsUntil(std::uint64_t deadline) {
    const std::uint64_t now = ClockMicroseconds();
    if (now >= deadline) {
        return 0;
    }
    // Rounded up: a wait that ends early would only come back to wait again.
    return static_cast<DWORD>((deadline - now + 999u) / 1000u);
}

bool WaitUntil(std::uint64_t deadline) {
    return MsgWaitForMultipleObjectsEx(0, nullptr, MillisecondsUntil(deadline), QS_ALLINPUT, MWMO_INPUTAVAILABLE) ==
           WAIT_TIMEOUT;
}

std::uint32_t FramePeriod() { return Settings.FrameDelay > 0 ? static_cast<std::uint32_t>(Settings.FrameDelay) : 0u; }

void IdleStep() {
    if (RunMode != Preview && RunMode != Saver) {
        return;
    }
    // Once the window's destruction has freed the surfaces there is
    // nothing left to draw with.
    if (Renderer.ShadeImage == nullptr) {
        return;
    }
    StepFrame(TargetWindow);
}

namespace {

bool FrameDue() { return ClockMicroseconds() >= FrameDeadline; }

// The next deadline is one period after this one; a frame that came late
// (a slow frame, a dissolve) moves it on, so no backlog is made up at once.
void NextFrameDeadline() {
    FrameDeadline += FramePeriod();
    const std::uint64_t now = ClockMicroseconds();
    if (FrameDeadline < now) {
        FrameDeadline = now;
    }
}

}  // namespace

int RunMessageLoop() {
    const bool paced = FramePeriod() > 0 && (RunMode == Preview || RunMode == Saver);
    // A plain wait would round 5 ms up to the system's tick of about 16.
    if (paced) {
        timeBeginPeriod(1);
    }
    FrameDeadline = ClockMicroseconds();
    for (;;) {
        const bool taken = PeekMessageA(&MainMessage, nullptr, 0, 0, PM_REMOVE) != FALSE;
        if (taken && MainMessage.message == WM_QUIT) {
            if (paced) {
                timeEndPeriod(1);
            }
            return static_cast<int>(MainMessage.wParam);
        }
        // A wait that runs out has reached the deadline; one that ends for
        // a message leaves the frame to a later pass.
        if (FrameDue() || (!taken && WaitUntil(FrameDeadline))) {
            IdleStep();
            NextFrameDeadline();
        }
        if (taken) {
            TranslateMessage(&MainMessage);
            DispatchMessageA(&MainMessage);
        }
    }
}
