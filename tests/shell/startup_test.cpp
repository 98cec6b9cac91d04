// Start-up: a running saver found by a second instance, the window class,
// the dialogs' owner, and the whole run's failure paths.
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <unistd.h>

#include "tests/shell/shell_fixture.h"

namespace shelltest {
namespace {

using StartupTest = ShellTest;

// "画面のﾌﾟﾛﾊﾟﾃｨ" in code page 932.
const char kDisplaySettings[] = "\x89\xE6\x96\xCA\x82\xCC\xCC\xDF\xDB\xCA\xDF\xC3\xA8";

// A running full-screen saver of another instance: a top-level window of
// the class titled "screensaver".
HWND MakeRunningSaver() {
    const std::int32_t mode = RunMode;
    RunMode = Configure;  // its creation sets up nothing
    HWND running = CreateWindowExA(WS_EX_TOPMOST | WS_EX_TOOLWINDOW, kSaverClassName, kSaverTitle, WS_POPUP, 0, 0,
                                   64, 48, nullptr, nullptr, ShellInstance, nullptr);
    RunMode = mode;
    return running;
}

TEST_F(StartupTest, ASecondInstanceDealsWithARunningSaverByMode) {
    const struct {
        std::int32_t mode;
        bool endsAtOnce;
        bool runningDestroyed;
    } cases[] = {
        {Configure, false, true},
        {Preview, true, false},
        {Saver, false, true},
        {Password, false, false},
    };
    for (const auto& testCase : cases) {
        StartDisplay(320, 240);
        ASSERT_TRUE(RegisterSaverClass(ShellInstance));
        HWND running = MakeRunningSaver();
        ASSERT_NE(running, nullptr);
        RunMode = testCase.mode;
        EXPECT_EQ(EndForRunningSaver(), testCase.endsAtOnce) << "mode " << testCase.mode;
        EXPECT_EQ(!IsWindow(running), testCase.runningDestroyed) << "mode " << testCase.mode;
    }
}

TEST_F(StartupTest, OnlyATopLevelSaverWindowCountsAsARunningSaver) {
    ASSERT_TRUE(RegisterSaverClass(ShellInstance));
    // A hidden "configure" window and a preview's child window titled
    // "screensaver" are not found.
    RunMode = Configure;
    HWND hidden = CreateSaverWindow(ShellInstance);
    HWND host = AddPreviewHost({0, 0, 100, 80});
    HWND child = CreateWindowExA(0, kSaverClassName, kSaverTitle, WS_CHILD, 0, 0, 0, 0, host, nullptr,
                                 ShellInstance, nullptr);
    ASSERT_NE(child, nullptr);
    for (std::int32_t mode : {Configure, Preview, Saver, Password}) {
        RunMode = mode;
        EXPECT_FALSE(EndForRunningSaver()) << "mode " << mode;
    }
    EXPECT_TRUE(IsWindow(hidden));
    EXPECT_TRUE(IsWindow(child));
}

TEST_F(StartupTest, TheClassIsRegisteredOnceWithTheBlackBrushAndTheSaverProcedure) {
    HWND window = CreateFor(Configure);
    w32::Window* record = w32::LookUpOwnWindow(window);
    ASSERT_NE(record, nullptr);
    ASSERT_NE(record->windowClass, nullptr);
    EXPECT_EQ(record->windowClass->name, "Tessivane Vol.1");
    EXPECT_EQ(record->windowClass->style, static_cast<UINT>(CS_HREDRAW | CS_VREDRAW));
    EXPECT_EQ(record->windowClass->procedure, &SaverWindowProc);
    EXPECT_EQ(record->windowClass->background, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    EXPECT_EQ(record->windowClass->cursor, LoadCursorA(nullptr, MAKEINTRESOURCEA(32512)));
    // The name is taken now: a second registration fails.
    EXPECT_FALSE(RegisterSaverClass(ShellInstance));
}

TEST_F(StartupTest, TheDialogsOwnerIsTheDisplaySettingsWindowEnumeratedLast) {
    // None: the owner stays null.
    display_->AddHostWindow({0, 0, 10, 10}, "Display Properties");
    display_->AddHostWindow({0, 0, 10, 10}, (std::string(kDisplaySettings) + " ").c_str());
    display_->AddHostWindow({0, 0, 10, 10}, std::string(kDisplaySettings, 12).c_str());
    TargetWindow = nullptr;
    FindDialogOwner();
    EXPECT_EQ(TargetWindow, nullptr) << "13 bytes exactly, nothing more or less";

    // Two: the one the enumeration reaches last.
    const w32::NativeId first = display_->AddHostWindow({0, 0, 10, 10}, kDisplaySettings);
    const w32::NativeId second = display_->AddHostWindow({0, 0, 10, 10}, kDisplaySettings);
    HWND last = nullptr;
    EnumWindows(
        [](HWND window, LPARAM found) -> BOOL {
            char title[100];
            if (GetWindowTextA(window, title, sizeof(title)) == 13 && std::memcmp(title, kDisplaySettings, 13) == 0) {
                *reinterpret_cast<HWND*>(found) = window;
            }
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&last));
    ASSERT_TRUE(last == reinterpret_cast<HWND>(static_cast<std::uintptr_t>(first)) ||
                last == reinterpret_cast<HWND>(static_cast<std::uintptr_t>(second)));
    TargetWindow = nullptr;
    FindDialogOwner();
    EXPECT_EQ(TargetWindow, last);
}

TEST_F(StartupTest, AWindowOfOurOwnWithTheTitleIsFoundToo) {
    ASSERT_TRUE(RegisterSaverClass(ShellInstance));
    RunMode = Configure;
    HWND window = CreateSaverWindow(ShellInstance);
    SetWindowTextA(window, kDisplaySettings);
    FindDialogOwner();
    EXPECT_EQ(TargetWindow, window);
}

// The whole run, in this process: the settings come from a scratch
// directory.
class WholeRunTest : public ShellTest {
protected:
    void SetUp() override {
        ShellTest::SetUp();
        char pattern[] = "/tmp/tessivane-startup-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        directory_ = pattern;
        w32::SetProfileDirectory(directory_.c_str());
    }
    void TearDown() override {
        w32::SetProfileDirectory("");
        std::system(("rm -rf '" + directory_ + "'").c_str());
        ShellTest::TearDown();
    }
    std::string directory_;
};

TEST_F(WholeRunTest, AnAlreadyRegisteredClassIsReportedAndTheRunEndsWithZero) {
    ASSERT_TRUE(RegisterSaverClass(ShellInstance));
    SetArguments("/s");
    EXPECT_EQ(RunShell(ShellInstance), 0);
    ASSERT_EQ(display_->MessageBoxTexts().size(), 1u);
    EXPECT_EQ(display_->MessageBoxTexts()[0], "RegisterClass failed");
    EXPECT_EQ(display_->NativeCount(), 0u) << "no window made";
}

TEST_F(WholeRunTest, APreviewWhileASaverRunsEndsAtOnceWithoutAWord) {
    ASSERT_TRUE(RegisterSaverClass(ShellInstance));
    HWND running = MakeRunningSaver();
    const std::size_t natives = display_->NativeCount();
    // Its class exists already, so going on would report "RegisterClass
    // failed"; a window number of 0 would report "CreateWindow failed".
    SetArguments("/p 0");
    EXPECT_EQ(RunShell(ShellInstance), 0);
    EXPECT_TRUE(display_->MessageBoxTexts().empty());
    EXPECT_TRUE(IsWindow(running));
    EXPECT_EQ(display_->NativeCount(), natives);
}

TEST_F(WholeRunTest, PreviewOfANumberThatNamesNoWindowFailsToCreateItsWindow) {
    for (const char* arguments : {"/p 0", "/p abc", "/p", "/P $0", "-p 12abc"}) {
        StartDisplay(320, 240);
        SetArguments(arguments);
        EXPECT_EQ(RunShell(ShellInstance), 0) << arguments;
        ASSERT_EQ(display_->MessageBoxTexts().size(), 1u) << arguments;
        EXPECT_EQ(display_->MessageBoxTexts()[0], "CreateWindow failed") << arguments;
    }
}

TEST_F(WholeRunTest, APreviewRunsUntilItsHostGoesAwayAndEndsWithZero) {
    const RECT hostRect = {100, 80, 252, 192};
    HWND host = AddPreviewHost(hostRect);
    w32::ScriptedEvent gone;
    gone.when.value = 30;
    gone.event.window = static_cast<w32::NativeId>(reinterpret_cast<std::uintptr_t>(host));
    gone.destroyHost = true;
    display_->Schedule(gone);
    EXPECT_EQ(RunShell(ShellInstance), 0);
    EXPECT_TRUE(display_->MessageBoxTexts().empty());
    EXPECT_GE(display_->Polls(), 30u);
    EXPECT_EQ(TargetWindow, host);
    // It drew inside the host's area and nowhere else.
    int inside = 0;
    for (int y = 0; y < 480; ++y) {
        for (int x = 0; x < 640; ++x) {
            const bool within = x >= hostRect.left && x < hostRect.right && y >= hostRect.top && y < hostRect.bottom;
            if (ScreenPixel(x, y) != 0) {
                ASSERT_TRUE(within) << "(" << x << ", " << y << ")";
                ++inside;
            }
        }
    }
    EXPECT_GT(inside, 500);
    EXPECT_TRUE(display_->CursorVisible()) << "the preview leaves the cursor alone";
}

TEST_F(WholeRunTest, TheSaverRunsFromTheSwitchUntilAKeyAndEndsWithZero) {
    for (const char* arguments : {"/s", "-S"}) {
        StartDisplay(640, 480);
        SetArguments(arguments);
        display_->KeyAtPoll(25, 'Q');
        EXPECT_EQ(RunShell(ShellInstance), 0) << arguments;
        EXPECT_TRUE(display_->MessageBoxTexts().empty());
        EXPECT_GE(display_->Polls(), 25u);
        EXPECT_LT(display_->Polls(), 30u);
        EXPECT_EQ(RunMode, Saver);
        EXPECT_EQ(display_->NativeCount(), 0u) << "the saver window is gone";
        EXPECT_TRUE(display_->CursorVisible());
        EXPECT_EQ(Renderer.ShadeImage, nullptr);
    }
}

}  // namespace
}  // namespace shelltest

namespace shelltest {
namespace {

TEST_F(WholeRunTest, TheDialogModesRunTheirDialogOwnedByTheDisplaySettingsWindowAndEndWithZero) {
    const struct {
        const char* arguments;
        bool displaySettingsOpen;
        std::int32_t mode;
    } cases[] = {
        {"", true, Configure},       {"/c", true, Configure}, {"/c:1234", false, Configure},
        {"/x", false, Configure},    {"/a", true, Password},  {"-A", false, Password},
    };
    for (const auto& testCase : cases) {
        StartDisplay(640, 480);
        HWND owner = nullptr;
        if (testCase.displaySettingsOpen) {
            owner = reinterpret_cast<HWND>(
                static_cast<std::uintptr_t>(display_->AddHostWindow({100, 100, 500, 400}, kDisplaySettings)));
        }
        SetArguments(testCase.arguments);
        // Return is OK in either dialog, the only way to close the notice.
        display_->KeyAtPoll(5, VK_RETURN);
        EXPECT_EQ(RunShell(ShellInstance), 0) << testCase.arguments;
        EXPECT_EQ(RunMode, testCase.mode) << testCase.arguments;
        EXPECT_GE(display_->Polls(), 5u) << testCase.arguments << ": the dialog ran until the key";
        // Only the settings dialog's OK writes the file.
        const std::string file = w32::ProfilePath("TESSIVA.INI");
        EXPECT_EQ(access(file.c_str(), F_OK) == 0, testCase.mode == Configure) << testCase.arguments;
        std::remove(file.c_str());
        EXPECT_TRUE(display_->MessageBoxTexts().empty()) << testCase.arguments;
        EXPECT_EQ(display_->NativeCount(), 0u) << testCase.arguments << ": the hidden window is gone";
        if (owner != nullptr) {
            EXPECT_EQ(TargetWindow, owner) << testCase.arguments;
        } else {
            // The program's own hidden window owned the dialog.
            EXPECT_NE(TargetWindow, nullptr) << testCase.arguments;
            EXPECT_FALSE(IsWindow(TargetWindow)) << testCase.arguments;
        }
        EXPECT_EQ(Renderer.ShadeImage, nullptr) << "no scene in the dialog modes";
    }
}

}  // namespace
}  // namespace shelltest
