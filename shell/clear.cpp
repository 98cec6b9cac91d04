// The periodic clear: the target dissolves to black in random 8 x 8
// blocks, a final fill covers the window's rectangle, and the next frame
// draws the sphere whole.
//
// At a frame pace the blocks are shown a share per frame period over about
// half a second, so that the dissolve is seen; meanwhile the animation
// stands still, and input is handled as at any other time. Without a pace
// they are drawn at once. Either way the blocks come from the shared
// generator in the same order, so the screen after the dissolve is the same.
#include "render/random.h"
#include "render/renderer.h"
#include "settings/settings.h"
#include "shell/shell.h"
#include "shell/startup.h"

namespace {

// How long a paced dissolve takes.
constexpr std::uint64_t kDissolveMicroseconds = 500000;

// Dispatches what waits in the queue, as the main loop would. False when
// the dissolve must stop: the window has gone, or the quit message came
// (it is posted again for the main loop).
bool HandleWaitingMessages(HWND window) {
    MSG message;
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
        if (message.message == WM_QUIT) {
            PostQuitMessage(static_cast<int>(message.wParam));
            return false;
        }
        TranslateMessage(&message);
        DispatchMessageA(&message);
        if (!IsWindow(window)) {
            return false;
        }
    }
    return IsWindow(window) != FALSE;
}

// Waits for the deadline of the next share, handling input on the way.
bool AwaitNextShare(HWND window, std::uint64_t deadline) {
    while (!WaitUntil(deadline)) {
        if (!HandleWaitingMessages(window)) {
            return false;
        }
    }
    return true;
}

}  // namespace

UINT ClearTimerPeriod(std::int32_t clearTime) { return static_cast<UINT>(clearTime) * 1000u; }

void ArmClearTimer(HWND window) {
    if (SetTimer(window, 1, ClearTimerPeriod(Settings.ClearTime), nullptr) == 0) {
        ShowShellMessage("Cannot create timer");
    }
}

std::uint64_t DissolveShares(std::uint32_t period) {
    if (period == 0) {
        return 1;
    }
    const std::uint64_t shares = (kDissolveMicroseconds + period / 2) / period;
    return shares > 0 ? shares : 1;
}

void ClearScreen(HWND window) {
    // The next interval counts from the end of this clear.
    KillTimer(window, 1);
    HBRUSH black = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));

    // ScreenWidth x 20 + 1 blocks on a grid of whole 8 x 8 cells anchored
    // at the client origin; the product is kept in 32 bits.
    const std::int32_t last =
        static_cast<std::int32_t>(static_cast<std::uint32_t>(Renderer.ScreenWidth) * 20u);
    const std::uint64_t blocks = last >= 0 ? static_cast<std::uint64_t>(last) + 1u : 0u;
    const std::uint32_t columns = static_cast<std::uint32_t>(Renderer.ScreenWidth / 8);
    const std::uint32_t rows = static_cast<std::uint32_t>(Renderer.ScreenHeight / 8);

    const std::uint32_t period = FramePeriod();
    const std::uint64_t shares = DissolveShares(period);
    const std::uint64_t share = (blocks + shares - 1) / shares;
    std::uint64_t drawn = 0;
    std::uint64_t deadline = ClockMicroseconds();
    HDC dc = GetDC(TargetWindow);
    for (;;) {
        const std::uint64_t end = blocks - drawn < share ? blocks : drawn + share;
        for (; drawn < end; ++drawn) {
            const LONG left = static_cast<LONG>(RandomBelow(columns) * 8u);
            const LONG top = static_cast<LONG>(RandomBelow(rows) * 8u);
            const RECT cell = {left, top, left + 8, top + 8};
            FillRect(dc, &cell, black);
        }
        if (drawn >= blocks) {
            break;
        }
        // This share is shown while the next one waits for its time.
        ReleaseDC(TargetWindow, dc);
        deadline += period;
        if (!AwaitNextShare(window, deadline)) {
            return;  // the window went: its destruction has cleaned up
        }
        dc = GetDC(TargetWindow);
    }

    // The window's rectangle in screen coordinates, filled as it is on the
    // client-area DC: for a window at the screen's origin that is all of it.
    RECT windowRect = {0, 0, 0, 0};
    GetWindowRect(TargetWindow, &windowRect);
    FillRect(dc, &windowRect, black);
    ReleaseDC(TargetWindow, dc);

    Renderer.FreshScreen = 1;
    ArmClearTimer(window);
}
