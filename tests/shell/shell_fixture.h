// A fresh headless display, settings and shell state for each test, and
// small helpers to look at the layer's windows and timers.
#ifndef TESSIVANE_TESTS_SHELL_SHELL_FIXTURE_H
#define TESSIVANE_TESTS_SHELL_SHELL_FIXTURE_H

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>

#include "render/random.h"
#include "render/renderer.h"
#include "settings/settings.h"
#include "shell/shell.h"
#include "shell/startup.h"
#include "winapi/core/kernel_host.h"
#include "winapi/core/timers.h"
#include "winapi/core/windows.h"
#include "winapi/headless/headless.h"

namespace shelltest {

// The generator's step, written out here so that the tests count draws
// independently of the renderer's own code.
inline std::uint32_t NextDraw(std::uint32_t state) { return state * 134775813u + 1u; }
inline std::uint32_t Advance(std::uint32_t state, std::uint64_t draws) {
    for (std::uint64_t i = 0; i < draws; ++i) {
        state = NextDraw(state);
    }
    return state;
}
inline std::uint32_t Below(std::uint32_t* state, std::uint32_t bound) {
    *state = NextDraw(*state);
    return static_cast<std::uint32_t>((static_cast<std::uint64_t>(*state) * bound) >> 32);
}

class ShellTest : public ::testing::Test {
protected:
    void SetUp() override { StartDisplay(800, 600); }

    void TearDown() override {
        // The renderer's surfaces outlive a window that a test did not destroy.
        FreeSurface(Renderer.ShadeImage);
        FreeSurface(Renderer.MaskImage);
        FreeSurface(Renderer.DitherImage);
    }

    // A new screen, of the headless display or a test's own kind of it,
    // whose clock moves frameMs a poll; the layer forgets every window,
    // class, timer and message.
    template <class Kind = w32::HeadlessDisplay>
    Kind& StartDisplay(int width, int height, std::uint32_t frameMs = 16) {
        FreeSurface(Renderer.ShadeImage);
        FreeSurface(Renderer.MaskImage);
        FreeSurface(Renderer.DitherImage);
        w32::HeadlessOptions options;
        options.width = width;
        options.height = height;
        options.seeded = true;
        options.seedMs = 12345678;
        options.frameMs = frameMs;
        w32::ResetUser();
        auto display = std::make_unique<Kind>(options);
        Kind& started = *display;
        display_ = &started;
        w32::SetDisplay(std::move(display));
        display_->SetQuietMessageBoxes(true);
        Settings = SettingsRecord{30, 1, 20};
        RunMode = Configure;
        TargetWindow = nullptr;
        MouseMoveCount = 0;
        ShellInstance = GetModuleHandleA(nullptr);
        SetArguments("");
        return started;
    }

    void SetArguments(const std::string& arguments) {
        commandLine_ = "tessivane.scr " + arguments;
        w32::SetCommandLine(commandLine_.c_str());
    }

    // A preview host window of another program at a screen rectangle; the
    // command line names it as "/p" does.
    HWND AddPreviewHost(const RECT& screenRect) {
        w32::NativeId number = display_->AddHostWindow(screenRect, "Display Properties");
        SetArguments("/p " + std::to_string(number));
        return reinterpret_cast<HWND>(static_cast<std::uintptr_t>(number));
    }

    // Registers the class and creates the window of the mode, as start-up
    // does.
    HWND CreateFor(std::int32_t mode) {
        RunMode = mode;
        EXPECT_TRUE(RegisterSaverClass(ShellInstance));
        HWND window = CreateSaverWindow(ShellInstance);
        EXPECT_NE(window, nullptr);
        return window;
    }

    // Takes every queued message, dispatching all but WM_QUIT; answers
    // whether a quit message was among them and its exit code.
    bool DrainQueue(WPARAM* quitCode = nullptr) {
        bool quit = false;
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            if (msg.message == WM_QUIT) {
                quit = true;
                if (quitCode != nullptr) {
                    *quitCode = msg.wParam;
                }
                continue;
            }
            DispatchMessageA(&msg);
        }
        return quit;
    }

    static bool TimerArmed(HWND window) { return w32::MillisecondsToNextTimer(window) != 0xFFFFFFFFu; }

    // The cursor's display count, left as it was.
    static int CursorCount() {
        ShowCursor(FALSE);
        return ShowCursor(TRUE);
    }

    std::uint32_t ScreenPixel(int x, int y) const { return display_->PixelRgb(x, y); }

    w32::HeadlessDisplay* display_ = nullptr;
    std::string commandLine_;
};

}  // namespace shelltest

#endif
