// The frame pace and the dissolve it spreads out, on a headless screen
// whose clock moves only by the waits (as a real clock would while the
// thread sleeps): frames per period, input that ends a wait at once, the
// dissolve's shares and the same picture as an instant dissolve.
#include <functional>
#include <vector>

#include "tests/shell/shell_fixture.h"

namespace shelltest {
namespace {

// Polls take no time; every wait runs its whole length, unless the test's
// hook puts an event in during it.
class WaitingDisplay : public w32::HeadlessDisplay {
public:
    using HeadlessDisplay::HeadlessDisplay;
    bool VirtualClock() override { return false; }
    std::uint32_t TickCount() override { return HeadlessDisplay::TickCount() + waited; }
    std::uint64_t Microseconds() override { return static_cast<std::uint64_t>(TickCount()) * 1000u; }
    void Present(w32::NativeId window, const RECT& area) override {
        presentedAt.push_back(waited);
        HeadlessDisplay::Present(window, area);
    }
    void WaitForEvent(std::uint32_t milliseconds) override {
        waits.push_back(milliseconds);
        waited += milliseconds;
        if (onWait) onWait(waits.size());
    }

    std::uint32_t waited = 0;
    std::vector<std::uint32_t> waits;
    std::vector<std::uint32_t> presentedAt;  // the clock at every present
    std::function<void(std::size_t)> onWait;
};

class PaceTest : public ShellTest {
protected:
    void SetUp() override {
        waiting_ = &StartDisplay<WaitingDisplay>(800, 600, 0);
        Settings = SettingsRecord{30, 0, 20, 5000};
    }

    void PressKey() {
        w32::DisplayEvent key;
        key.kind = w32::EventKind::KeyDown;
        key.vk = VK_SPACE;
        display_->Queue(key);
    }

    int BlackPixels() {
        int black = 0;
        for (std::uint32_t p : display_->Screen().rgb) black += p == 0 ? 1 : 0;
        return black;
    }

    // A saver with a trail of `frames` frames on the screen.
    HWND SaverWithTrail(int frames) {
        HWND window = CreateFor(Saver);
        StartDrawingMode(window);
        for (int i = 0; i < frames; ++i) IdleStep();
        return window;
    }

    WaitingDisplay* waiting_ = nullptr;
};

// A frame shows when it is presented; frames that only change the colour
// target present nothing, so the test counts presents, at most one each
// period and nearly one every period.
TEST_F(PaceTest, TheLoopStepsOneFrameAPeriodAndAKeyEndsItsWaitAtOnce) {
    const struct {
        std::int32_t frameDelay;
        std::uint32_t wait;  // ms of the longest wait: the period rounded up
    } cases[] = {{5000, 5}, {20000, 20}, {1500, 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.frameDelay);
        SetUp();
        Settings.FrameDelay = c.frameDelay;
        SaverWithTrail(0);
        waiting_->presentedAt.clear();  // the window's showing
        std::uint32_t pressedAt = 0;
        waiting_->onWait = [&](std::size_t) {
            if (pressedAt == 0 && waiting_->waited >= 1000) {
                pressedAt = waiting_->waited;
                PressKey();
            }
        };
        EXPECT_EQ(RunMessageLoop(), 0);
        EXPECT_EQ(waiting_->waited, pressedAt) << "no wait after the key";
        const std::vector<std::uint32_t>& at = waiting_->presentedAt;
        const std::uint32_t periods = 1000000u / static_cast<std::uint32_t>(c.frameDelay);
        EXPECT_GE(at.size(), periods * 9 / 10);
        EXPECT_LE(at.size(), periods + 1);
        for (std::size_t i = 1; i < at.size(); ++i) {
            // Deadlines fall on the period's multiples; the clock counts ms.
            const std::uint64_t period = static_cast<std::uint64_t>(c.frameDelay);
            ASSERT_LT(at[i - 1], at[i]) << "two frames in one wait";
            ASSERT_GE(static_cast<std::uint64_t>(at[i]) * 1000u + 999u, (at[i - 1] * 1000u / period + 1) * period);
        }
        for (std::uint32_t ms : waiting_->waits) ASSERT_LE(ms, c.wait);
    }
}

TEST_F(PaceTest, ThePreviewIsPacedToo) {
    AddPreviewHost(RECT{100, 100, 252, 212});
    HWND window = CreateFor(Preview);
    StartDrawingMode(window);
    waiting_->presentedAt.clear();
    waiting_->onWait = [&](std::size_t) {
        if (waiting_->waited >= 1000 && IsWindow(window)) DestroyWindow(window);
    };
    EXPECT_EQ(RunMessageLoop(), 0);
    EXPECT_GE(waiting_->presentedAt.size(), 160u);  // colour pauses and spheres off the window present nothing
    EXPECT_LE(waiting_->presentedAt.size(), 201u);
    for (std::uint32_t ms : waiting_->waits) ASSERT_LE(ms, 5u);
}

TEST_F(PaceTest, WithoutAPaceTheLoopNeverWaitsAndStepsEveryPass) {
    Settings.FrameDelay = 0;
    SaverWithTrail(0);
    const std::uint32_t presentsBefore = display_->Presents();
    display_->KeyAtPoll(300, VK_SPACE);
    EXPECT_EQ(RunMessageLoop(), 0);
    EXPECT_TRUE(waiting_->waits.empty());
    EXPECT_EQ(display_->Polls(), 301u);
    EXPECT_GE(display_->Presents() - presentsBefore, 280u);
}

// The clear timer wakes the wait between two frames and is handled between
// frames, as without a pace.
TEST_F(PaceTest, TheClearTimerFallsDueDuringAWait) {
    Settings = SettingsRecord{30, 1, 1, 5000};
    HWND window = SaverWithTrail(0);
    // The clear's timer is off while it dissolves.
    std::vector<std::uint32_t> dissolving;
    waiting_->onWait = [&](std::size_t) {
        if (IsWindow(window) && !TimerArmed(window)) dissolving.push_back(waiting_->waited);
        if (waiting_->waited >= 3000) PressKey();
    };
    EXPECT_EQ(RunMessageLoop(), 0);
    // Due at 1 s, then its 99 waits; the next from its end, at 2.495 s.
    ASSERT_EQ(dissolving.size(), 2u * 99u);
    EXPECT_EQ(dissolving.front(), 1000u + 5u);
    EXPECT_EQ(dissolving[98], 1495u);
    EXPECT_EQ(dissolving[99], 2495u + 5u);
}

TEST_F(PaceTest, TheDissolveComesInSharesAndEndsOnTheSameScreenAsAnInstantOne) {
    // The instant dissolve, as without a pace.
    Settings.FrameDelay = 0;
    HWND window = SaverWithTrail(40);
    ClearScreen(window);
    const std::vector<std::uint32_t> instant = display_->Screen().rgb;
    const std::uint32_t instantState = RandomState;
    for (int i = 0; i < 30; ++i) IdleStep();
    const std::vector<std::uint32_t> instantLater = display_->Screen().rgb;
    ASSERT_TRUE(waiting_->waits.empty());

    // The same saver, paced.
    SetUp();
    window = SaverWithTrail(40);
    const int blackBefore = BlackPixels();
    std::vector<int> black;
    waiting_->onWait = [&](std::size_t) { black.push_back(BlackPixels()); };
    ClearScreen(window);

    // 100 shares of 161 blocks a period: 99 waits of 5 ms between them.
    EXPECT_EQ(DissolveShares(5000), 100u);
    EXPECT_EQ(waiting_->waits.size(), 99u);
    EXPECT_EQ(waiting_->waited, 99u * 5u);
    ASSERT_EQ(black.size(), 99u);
    EXPECT_GT(black.front(), blackBefore) << "the first share is shown at once";
    for (std::size_t i = 1; i < black.size(); ++i) EXPECT_GE(black[i], black[i - 1]);
    EXPECT_LT(black.back(), 800 * 600) << "the final fill comes last";
    EXPECT_GT(black[49] - blackBefore, 3 * (black[9] - blackBefore)) << "blocks keep coming";

    EXPECT_TRUE(display_->Screen().rgb == instant);
    EXPECT_EQ(RandomState, instantState);
    EXPECT_EQ(Renderer.FreshScreen, 1);
    EXPECT_EQ(w32::MillisecondsToNextTimer(window), 20000u) << "counted from the end of the dissolve";
    for (int i = 0; i < 30; ++i) IdleStep();
    EXPECT_TRUE(display_->Screen().rgb == instantLater);
}

TEST_F(PaceTest, InputDuringTheDissolveEndsTheSaverCleanly) {
    HWND window = SaverWithTrail(40);
    Renderer.FreshScreen = 0;
    waiting_->onWait = [&](std::size_t wait) {
        if (wait == 10) PressKey();
    };
    ClearScreen(window);
    EXPECT_EQ(waiting_->waits.size(), 10u) << "no share after the key";
    EXPECT_FALSE(IsWindow(window));
    EXPECT_EQ(Renderer.ShadeImage, nullptr);
    EXPECT_EQ(Renderer.FreshScreen, 0);
    EXPECT_FALSE(TimerArmed(window));
    EXPECT_TRUE(display_->MessageBoxTexts().empty());
    WPARAM code = 1;
    EXPECT_TRUE(DrainQueue(&code));
    EXPECT_EQ(code, 0u);
}

TEST_F(PaceTest, APreviewHostThatGoesDuringTheDissolveTakesTheSaverWithIt) {
    const HWND host = AddPreviewHost(RECT{100, 100, 252, 212});
    HWND window = CreateFor(Preview);
    StartDrawingMode(window);
    for (int i = 0; i < 20; ++i) IdleStep();
    waiting_->onWait = [&](std::size_t wait) {
        if (wait == 5) display_->DestroyHostWindow(reinterpret_cast<std::uintptr_t>(host));
    };
    ClearScreen(window);
    EXPECT_EQ(waiting_->waits.size(), 5u);
    EXPECT_FALSE(IsWindow(window));
    EXPECT_FALSE(TimerArmed(window));
    EXPECT_TRUE(display_->MessageBoxTexts().empty());
    EXPECT_TRUE(DrainQueue());
}

}  // namespace
}  // namespace shelltest
