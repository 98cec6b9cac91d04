// The periodic clear: the target dissolves to black in random 8 x 8
// blocks, a final fill covers the window's rectangle, and the next frame
// draws the sphere whole.
#include "render/random.h"
#include "render/renderer.h"
#include "settings/settings.h"
#include "shell/shell.h"
#include "shell/startup.h"

UINT ClearTimerPeriod(std::int32_t clearTime) { return static_cast<UINT>(clearTime) * 1000u; }

void ArmClearTimer(HWND window) {
    if (SetTimer(window, 1, ClearTimerPeriod(Settings.ClearTime), nullptr) == 0) {
        ShowShellMessage("Cannot create timer");
    }
}

void ClearScreen(HWND window) {
    // The next interval counts from the end of this clear.
    KillTimer(window, 1);
    HDC dc = GetDC(TargetWindow);
    HBRUSH black = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));

    // ScreenWidth x 20 + 1 blocks on a grid of whole 8 x 8 cells anchored
    // at the client origin; the product is kept in 32 bits.
    const std::int32_t blocks =
        static_cast<std::int32_t>(static_cast<std::uint32_t>(Renderer.ScreenWidth) * 20u);
    const std::uint32_t columns = static_cast<std::uint32_t>(Renderer.ScreenWidth / 8);
    const std::uint32_t rows = static_cast<std::uint32_t>(Renderer.ScreenHeight / 8);
    for (std::int64_t block = 0; block <= blocks; ++block) {
        const LONG left = static_cast<LONG>(RandomBelow(columns) * 8u);
        const LONG top = static_cast<LONG>(RandomBelow(rows) * 8u);
        const RECT cell = {left, top, left + 8, top + 8};
        FillRect(dc, &cell, black);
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
