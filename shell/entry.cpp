// The process's entry: settings, run mode, a running saver, the window
// class and the one window, then a dialog or the animation loop.
#include "render/renderer.h"
#include "settings/settings.h"
#include "shell/shell.h"
#include "shell/startup.h"

const char kSaverClassName[] = "Tessivane Vol.1";
const char kSaverTitle[] = "screensaver";

std::int32_t RunMode;
HWND TargetWindow;
HINSTANCE ShellInstance;

namespace {

const char kHiddenTitle[] = "configure";

}  // namespace

void ShowShellMessage(const char* text) { MessageBoxA(nullptr, text, nullptr, MB_OK); }

bool EndForRunningSaver() {
    HWND running = FindWindowA(kSaverClassName, kSaverTitle);
    if (running == nullptr) {
        return false;
    }
    switch (RunMode) {
        case Configure:
        case Saver:
            DestroyWindow(running);
            return false;
        case Preview:
            return true;
        default:
            return false;
    }
}

bool RegisterSaverClass(HINSTANCE instance) {
    WNDCLASSA windowClass = {};
    windowClass.style = CS_HREDRAW | CS_VREDRAW;
    windowClass.lpfnWndProc = SaverWindowProc;
    windowClass.cbClsExtra = 0;
    windowClass.cbWndExtra = 0;
    windowClass.hInstance = instance;
    windowClass.hIcon = LoadIconA(instance, "WindowIcon");
    windowClass.hCursor = LoadCursorA(nullptr, MAKEINTRESOURCEA(32512));
    windowClass.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
    windowClass.lpszMenuName = nullptr;
    windowClass.lpszClassName = kSaverClassName;
    ATOM atom = RegisterClassA(&windowClass);
    return (atom & 0xFFFFu) != 0;
}

HWND CreateSaverWindow(HINSTANCE instance) {
    switch (RunMode) {
        case Preview:
            return CreateWindowExA(0, kSaverClassName, kSaverTitle, WS_CHILD, 0, 0, 0, 0, PreviewHostWindow(),
                                   nullptr, instance, nullptr);
        case Saver:
            return CreateWindowExA(WS_EX_TOPMOST | WS_EX_TOOLWINDOW, kSaverClassName, kSaverTitle, WS_POPUP, 0, 0,
                                   GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN), nullptr, nullptr,
                                   instance, nullptr);
        default:
            return CreateWindowExA(0, kSaverClassName, kHiddenTitle, WS_POPUP, 0, 0, 0, 0, nullptr, nullptr,
                                   instance, nullptr);
    }
}

void StartDrawingMode(HWND window) {
    if (RunMode == Preview) {
        TargetWindow = PreviewHostWindow();
        return;
    }
    TargetWindow = window;
    ShowWindow(window, SW_SHOW);
    UpdateWindow(window);
    ShowCursor(FALSE);
}

int RunShell(HINSTANCE instance) {
    ShellInstance = instance;
    LoadSettings();
    RunMode = RunModeFromSwitch(ProgramArgument(1).c_str());
    if (EndForRunningSaver()) {
        return 0;
    }
    if (!RegisterSaverClass(instance)) {
        ShowShellMessage("RegisterClass failed");
        return 0;
    }
    HWND window = CreateSaverWindow(instance);
    if (window == nullptr) {
        ShowShellMessage("CreateWindow failed");
        return 0;
    }
    if (RunMode == Configure || RunMode == Password) {
        RunModalMode(instance, window);
    } else {
        StartDrawingMode(window);
    }
    RunMessageLoop();
    // The only quit message comes from the window's destruction and
    // carries 0; every path of the shell ends with 0.
    return 0;
}

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) { return RunShell(instance); }
