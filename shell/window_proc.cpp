// The window procedure of the program's one window: scene set-up at
// creation, the input that ends the saver, the clear timer, and the
// release of the surfaces at destruction.
#include "render/renderer.h"
#include "settings/settings.h"
#include "shell/shell.h"
#include "shell/startup.h"

std::int32_t MouseMoveCount;

namespace {

// Saver and Preview windows draw; the hidden window of the dialog modes
// does not.
bool DrawingMode() { return RunMode == Saver || RunMode == Preview; }

void CreateFocusButton(HWND window) {
    HWND button = CreateWindowExA(0, "button", nullptr, WS_CHILD, 0, 0, 0, 0, window,
                                  reinterpret_cast<HMENU>(static_cast<INT_PTR>(-1)), ShellInstance, nullptr);
    EnableWindow(button, TRUE);
    SetFocus(button);
    SetFocus(window);
}

void OnCreate(HWND window) {
    if (RunMode == Saver) {
        CreateFocusButton(window);
        SetUpScene(window);
    } else if (RunMode == Preview) {
        SetUpScene(PreviewHostWindow());
    }
    if (DrawingMode() && Settings.ClearCheck == 1) {
        ArmClearTimer(window);
    }
    MouseMoveCount = 0;
}

void OnDestroy(HWND window) {
    if (DrawingMode()) {
        FreeSurface(Renderer.ShadeImage);
        FreeSurface(Renderer.MaskImage);
        FreeSurface(Renderer.DitherImage);
        KillTimer(window, 1);
    }
    if (RunMode == Saver) {
        ShowCursor(TRUE);
    }
    PostQuitMessage(0);
}

// The activation messages end the preview when they say it lost activation.
void EndPreviewIf(HWND window, bool deactivated) {
    if (RunMode == Preview && deactivated) {
        DestroyWindow(window);
    }
}

void OnMouseMove(HWND window) {
    MouseMoveCount += 1;
    if (MouseMoveCount > 6) {
        DestroyWindow(window);
    }
}

}  // namespace

LRESULT CALLBACK SaverWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_CREATE:
            OnCreate(window);
            return 0;
        case WM_DESTROY:
            OnDestroy(window);
            return 0;
        case WM_ACTIVATE:
            EndPreviewIf(window, LOWORD(wParam) == WA_INACTIVE);
            return 0;
        case WM_ACTIVATEAPP:
        case WM_NCACTIVATE:
            EndPreviewIf(window, static_cast<DWORD>(wParam) == 0);
            return 0;
        case WM_KEYDOWN:
        case WM_KEYUP:
        case WM_LBUTTONDOWN:
        case WM_RBUTTONDOWN:
        case WM_MBUTTONDOWN:
            DestroyWindow(window);
            return 0;
        case WM_TIMER:
            if (wParam == 1) {
                ClearScreen(window);
            }
            return 0;
        case WM_MOUSEMOVE:
            OnMouseMove(window);
            return 0;
        default:
            return DefWindowProcA(window, message, wParam, lParam);
    }
}
