// The saver window: creation and destruction in each mode, the input that
// ends it, the mouse threshold, and the idle step around destruction.
#include <cstring>
#include <vector>

#include "tests/shell/shell_fixture.h"

namespace shelltest {
namespace {

using WindowTest = ShellTest;

std::vector<HWND> Children(HWND window) {
    w32::Window* record = w32::LookUpOwnWindow(window);
    return record != nullptr ? record->children : std::vector<HWND>{};
}

TEST_F(WindowTest, SaverCreationMakesTheHiddenFocusButtonSetsUpTheSceneAndArmsTheTimer) {
    MouseMoveCount = 5;
    HWND window = CreateFor(Saver);
    const std::vector<HWND> children = Children(window);
    ASSERT_EQ(children.size(), 1u);
    w32::Window* button = w32::LookUpOwnWindow(children[0]);
    ASSERT_NE(button, nullptr);
    ASSERT_NE(button->windowClass, nullptr);
    EXPECT_EQ(strcasecmp(button->windowClass->name.c_str(), "button"), 0);
    EXPECT_EQ(button->style, static_cast<DWORD>(WS_CHILD));
    EXPECT_FALSE(IsWindowVisible(children[0]));
    EXPECT_TRUE(IsWindowEnabled(children[0]));
    EXPECT_EQ(button->menu, reinterpret_cast<HMENU>(static_cast<INT_PTR>(-1)));
    EXPECT_EQ(button->rect.right - button->rect.left, 0);
    // The focus ends on the saver window itself.
    EXPECT_EQ(GetFocus(), window);

    // The scene took the full-screen window's size.
    EXPECT_NE(Renderer.ShadeImage, nullptr);
    EXPECT_EQ(Renderer.ScreenWidth, 800);
    EXPECT_EQ(Renderer.ScreenHeight, 600);
    EXPECT_EQ(w32::MillisecondsToNextTimer(window), 20000u);
    EXPECT_EQ(MouseMoveCount, 0);

    // A top-level popup, topmost tool window, not yet shown.
    w32::Window* record = w32::LookUpOwnWindow(window);
    EXPECT_EQ(record->style, static_cast<DWORD>(WS_POPUP));
    EXPECT_EQ(record->exStyle, static_cast<DWORD>(WS_EX_TOPMOST | WS_EX_TOOLWINDOW));
    EXPECT_EQ(record->text, "screensaver");
    EXPECT_FALSE(IsWindowVisible(window));
}

TEST_F(WindowTest, OnlyAClearCheckOfExactlyOneArmsTheClearTimer) {
    const struct {
        std::int32_t mode;
        std::int32_t clearCheck;
        bool armed;
    } cases[] = {
        {Saver, 1, true},       {Saver, 0, false},     {Saver, 2, false},     {Saver, -1, false},
        {Preview, 1, true},     {Preview, 0, false},   {Preview, 257, false}, {Configure, 1, false},
        {Password, 1, false},
    };
    for (const auto& testCase : cases) {
        StartDisplay(800, 600);
        Settings.ClearCheck = testCase.clearCheck;
        Settings.ClearTime = 7;
        if (testCase.mode == Preview) {
            AddPreviewHost({10, 10, 170, 130});
        }
        HWND window = CreateFor(testCase.mode);
        EXPECT_EQ(TimerArmed(window), testCase.armed) << "mode " << testCase.mode << ", ClearCheck " << testCase.clearCheck;
        if (testCase.armed) {
            EXPECT_EQ(w32::MillisecondsToNextTimer(window), 7000u);
        }
    }
}

TEST_F(WindowTest, TheTimerPeriodIsClearTimeSecondsAsAnUnsignedProduct) {
    // The platform clamps a period to 10 ms .. 0x7FFFFFFF ms.
    const struct {
        std::int32_t clearTime;
        DWORD due;
    } cases[] = {
        {20, 20000u},       {1, 1000u},           {0, 10u},
        {2147483, 2147483000u}, {2147484, 0x7FFFFFFFu}, {-1, 0x7FFFFFFFu},
        {4294968, 704u},    // the product wraps modulo 2^32
    };
    for (const auto& testCase : cases) {
        StartDisplay(320, 240);
        Settings.ClearTime = testCase.clearTime;
        HWND window = CreateFor(Saver);
        EXPECT_EQ(w32::MillisecondsToNextTimer(window), testCase.due) << "ClearTime " << testCase.clearTime;
        // The clear re-arms it with the same period.
        ClearScreen(window);
        EXPECT_EQ(w32::MillisecondsToNextTimer(window), testCase.due) << "ClearTime " << testCase.clearTime;
    }
}

TEST_F(WindowTest, PreviewCreationBuildsTheSceneForTheHostWindowAsAZeroSizedChild) {
    HWND host = AddPreviewHost({300, 200, 452, 312});
    HWND window = CreateFor(Preview);
    w32::Window* record = w32::LookUpOwnWindow(window);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->parent, host);
    EXPECT_EQ(record->style, static_cast<DWORD>(WS_CHILD));
    EXPECT_EQ(record->rect.right - record->rect.left, 0);
    EXPECT_EQ(record->rect.bottom - record->rect.top, 0);
    EXPECT_TRUE(Children(window).empty()) << "no focus button in Preview mode";
    EXPECT_EQ(Renderer.ScreenWidth, 152);
    EXPECT_EQ(Renderer.ScreenHeight, 112);
    EXPECT_NE(Renderer.ShadeImage, nullptr);

    StartDrawingMode(window);
    EXPECT_EQ(TargetWindow, host);
    EXPECT_FALSE(IsWindowVisible(window));
}

TEST_F(WindowTest, DialogModesMakeAHiddenWindowWithNoSceneNoTimerAndNoButton) {
    for (std::int32_t mode : {Configure, Password}) {
        StartDisplay(800, 600);
        MouseMoveCount = 9;
        HWND window = CreateFor(mode);
        w32::Window* record = w32::LookUpOwnWindow(window);
        ASSERT_NE(record, nullptr);
        EXPECT_EQ(record->text, "configure");
        EXPECT_EQ(record->style, static_cast<DWORD>(WS_POPUP));
        EXPECT_EQ(record->parent, nullptr);
        EXPECT_FALSE(IsWindowVisible(window));
        EXPECT_TRUE(Children(window).empty());
        EXPECT_EQ(Renderer.ShadeImage, nullptr);
        EXPECT_FALSE(TimerArmed(window));
        EXPECT_EQ(MouseMoveCount, 0);
    }
}

TEST_F(WindowTest, DestructionFreesTheSurfacesKillsTheTimerShowsTheCursorInSaverModeOnlyAndPostsQuit) {
    for (std::int32_t mode : {Saver, Preview, Configure, Password}) {
        StartDisplay(800, 600);
        Settings.ClearCheck = 0;  // no timer of its own: KillTimer is called all the same
        if (mode == Preview) {
            AddPreviewHost({0, 0, 160, 120});
        }
        HWND window = CreateFor(mode);
        if (mode == Saver || mode == Preview) {
            StartDrawingMode(window);
        }
        DrainQueue();
        SetTimer(window, 1, 5000, nullptr);
        const int cursorBefore = CursorCount();

        // The procedure's destruction handling, on a window that still exists.
        EXPECT_EQ(SaverWindowProc(window, WM_DESTROY, 0, 0), 0);

        const bool drawing = mode == Saver || mode == Preview;
        EXPECT_EQ(Renderer.ShadeImage, nullptr);
        EXPECT_EQ(Renderer.MaskImage, nullptr);
        EXPECT_EQ(Renderer.DitherImage, nullptr);
        EXPECT_EQ(TimerArmed(window), !drawing) << "mode " << mode;
        EXPECT_EQ(CursorCount(), cursorBefore + (mode == Saver ? 1 : 0)) << "mode " << mode;
        WPARAM code = 99;
        EXPECT_TRUE(DrainQueue(&code)) << "mode " << mode;
        EXPECT_EQ(code, 0u);
    }
}

TEST_F(WindowTest, SaverModeHidesTheCursorWhileRunningAndShowsItAgainAtTheEnd) {
    HWND window = CreateFor(Saver);
    StartDrawingMode(window);
    EXPECT_EQ(TargetWindow, window);
    EXPECT_TRUE(IsWindowVisible(window));
    EXPECT_FALSE(display_->CursorVisible());
    DestroyWindow(window);
    EXPECT_FALSE(IsWindow(window));
    EXPECT_TRUE(display_->CursorVisible());
    EXPECT_TRUE(DrainQueue());
}

struct InputCase {
    const char* name;
    UINT message;
    WPARAM wParam;
    bool endsSaver;
    bool endsPreview;
};

TEST_F(WindowTest, WhichMessagesEndTheSaverAndThePreview) {
    const InputCase cases[] = {
        {"key down", WM_KEYDOWN, VK_SPACE, true, true},
        {"key up", WM_KEYUP, 'A', true, true},
        {"left button down", WM_LBUTTONDOWN, 0, true, true},
        {"right button down", WM_RBUTTONDOWN, 0, true, true},
        {"middle button down", WM_MBUTTONDOWN, 0, true, true},
        {"left button up", WM_LBUTTONUP, 0, false, false},
        {"right button up", WM_RBUTTONUP, 0, false, false},
        {"middle button up", WM_MBUTTONUP, 0, false, false},
        {"system key down (F10)", WM_SYSKEYDOWN, VK_F10, false, false},
        {"system key up", WM_SYSKEYUP, VK_MENU, false, false},
        {"one mouse move", WM_MOUSEMOVE, 0, false, false},
        {"timer 2", WM_TIMER, 2, false, false},
        {"deactivated", WM_ACTIVATE, WA_INACTIVE, false, true},
        {"deactivated while minimised", WM_ACTIVATE, MAKEWPARAM(WA_INACTIVE, 1), false, true},
        {"activated", WM_ACTIVATE, WA_ACTIVE, false, false},
        {"activated by a click", WM_ACTIVATE, WA_CLICKACTIVE, false, false},
        {"low word active, high word set", WM_ACTIVATE, MAKEWPARAM(WA_ACTIVE, 1), false, false},
        {"application deactivated", WM_ACTIVATEAPP, 0, false, true},
        {"application activated", WM_ACTIVATEAPP, 1, false, false},
        {"application flag in the high word", WM_ACTIVATEAPP, 0x10000, false, false},
        {"non-client deactivated", WM_NCACTIVATE, 0, false, true},
        {"non-client activated", WM_NCACTIVATE, 1, false, false},
    };
    for (std::int32_t mode : {Saver, Preview}) {
        for (const InputCase& testCase : cases) {
            StartDisplay(640, 480);
            if (mode == Preview) {
                AddPreviewHost({0, 0, 160, 120});
            }
            HWND window = CreateFor(mode);
            StartDrawingMode(window);
            const std::uint32_t randomBefore = RandomState;
            const LRESULT result = SendMessageA(window, testCase.message, testCase.wParam, 0);
            const bool ends = mode == Saver ? testCase.endsSaver : testCase.endsPreview;
            EXPECT_EQ(!IsWindow(window), ends) << testCase.name << (mode == Saver ? " in Saver" : " in Preview");
            if (testCase.message != WM_SYSKEYDOWN && testCase.message != WM_SYSKEYUP &&
                testCase.message != WM_LBUTTONUP && testCase.message != WM_RBUTTONUP &&
                testCase.message != WM_MBUTTONUP) {
                // The procedure's own messages are answered with 0, the
                // non-client deactivation included.
                EXPECT_EQ(result, 0) << testCase.name;
            }
            if (!ends) {
                EXPECT_EQ(RandomState, randomBefore) << testCase.name << ": nothing was drawn";
                EXPECT_NE(Renderer.ShadeImage, nullptr) << testCase.name;
            }
        }
    }
}

TEST_F(WindowTest, ActivationMessagesNeverEndTheDialogModesHiddenWindow) {
    for (std::int32_t mode : {Configure, Password}) {
        for (UINT message : {WM_ACTIVATE, WM_ACTIVATEAPP, WM_NCACTIVATE}) {
            StartDisplay(320, 240);
            HWND window = CreateFor(mode);
            EXPECT_EQ(SendMessageA(window, message, 0, 0), 0);
            EXPECT_TRUE(IsWindow(window)) << "mode " << mode << ", message " << message;
        }
    }
}

// Runs the real start-up of the saver window and the polling loop with
// scripted pointer moves; answers the poll at which the loop ended.
std::uint32_t PollsUntilEnd(w32::HeadlessDisplay* display, int moves, std::uint32_t keyPoll) {
    for (int i = 0; i < moves; ++i) {
        w32::ScriptedEvent scripted;
        scripted.when.value = static_cast<std::uint32_t>(5 + 3 * i);
        scripted.event.kind = w32::EventKind::MouseMove;
        scripted.event.x = 100 + i;
        scripted.event.y = 100 + 2 * i;
        display->Schedule(scripted);
    }
    display->KeyAtPoll(keyPoll, VK_SPACE);
    EXPECT_EQ(RunMessageLoop(), 0);
    return display->Polls();
}

TEST_F(WindowTest, SixMouseMovesKeepTheSaverAndTheSeventhEndsIt) {
    HWND window = CreateFor(Saver);
    StartDrawingMode(window);
    const std::uint32_t polls = PollsUntilEnd(display_, 6, 80);
    EXPECT_GE(polls, 80u) << "six moves are only counted";
    EXPECT_EQ(MouseMoveCount, 6);

    StartDisplay(800, 600);
    window = CreateFor(Saver);
    StartDrawingMode(window);
    const std::uint32_t seventh = PollsUntilEnd(display_, 7, 80);
    EXPECT_LT(seventh, 40u) << "the seventh move ends the saver";
    EXPECT_EQ(MouseMoveCount, 7);
    EXPECT_FALSE(IsWindow(window));
    // Every pass of the loop stepped a frame and so drew.
    EXPECT_GE(display_->Presents(), seventh - 2);
}

TEST_F(WindowTest, IdleStepDrawsOnlyInTheDrawingModesAndNeverAfterTheSurfacesAreFreed) {
    HWND window = CreateFor(Saver);
    StartDrawingMode(window);
    std::uint32_t before = RandomState;
    IdleStep();
    EXPECT_NE(RandomState, before) << "a frame step draws from the generator";

    SaverWindowProc(window, WM_DESTROY, 0, 0);
    ASSERT_EQ(Renderer.ShadeImage, nullptr);
    const std::uint32_t presents = display_->Presents();
    before = RandomState;
    IdleStep();
    IdleStep();
    EXPECT_EQ(RandomState, before);
    EXPECT_EQ(display_->Presents(), presents);

    for (std::int32_t mode : {Configure, Password}) {
        StartDisplay(320, 240);
        HWND hidden = CreateFor(mode);
        TargetWindow = hidden;
        SetUpScene(hidden);  // surfaces to draw with, which these modes never use
        before = RandomState;
        IdleStep();
        EXPECT_EQ(RandomState, before) << "mode " << mode;
    }
}

}  // namespace
}  // namespace shelltest
