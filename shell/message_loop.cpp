// The polling loop that drives the animation: it never waits for a
// message, and steps one frame on every pass.
#include "render/renderer.h"
#include "shell/shell.h"
#include "shell/startup.h"

namespace {

MSG MainMessage;

}  // namespace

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

int RunMessageLoop() {
    for (;;) {
        if (PeekMessageA(&MainMessage, nullptr, 0, 0, PM_REMOVE)) {
            if (MainMessage.message == WM_QUIT) {
                return static_cast<int>(MainMessage.wParam);
            }
            IdleStep();
            TranslateMessage(&MainMessage);
            DispatchMessageA(&MainMessage);
        } else {
            IdleStep();
        }
    }
}
