// The headless display: virtual clock, scheduled and scripted events,
// seeded system time, host windows, palette screens.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "winapi/core/windows.h"
#include "winapi/headless/headless.h"
#include "winapi/win32.h"

namespace {

w32::HeadlessOptions Options(int w = 32, int h = 24) {
    w32::HeadlessOptions o;
    o.width = w;
    o.height = h;
    return o;
}

std::vector<w32::EventKind> Drain(w32::HeadlessDisplay& d) {
    std::vector<w32::EventKind> kinds;
    w32::DisplayEvent e;
    while (d.PollEvent(&e)) kinds.push_back(e.kind);
    return kinds;
}

}  // namespace

TEST(HeadlessDisplay, ClockStepsPerPollAndEventsFallDueByPollOrTime) {
    w32::HeadlessOptions o = Options();
    o.frameMs = 16;
    w32::HeadlessDisplay d(o);
    w32::ScriptedEvent byPoll;
    byPoll.when.value = 3;
    byPoll.event.kind = w32::EventKind::KeyDown;
    w32::ScriptedEvent byTime;
    byTime.when = w32::ScriptTime{true, 40};
    byTime.event.kind = w32::EventKind::MouseMove;
    d.Schedule(byTime);
    d.Schedule(byPoll);

    // poll:            1  2   3   4
    // clock:           0  16  32  48
    const std::vector<std::vector<w32::EventKind>> expected = {
        {}, {}, {w32::EventKind::KeyDown}, {w32::EventKind::MouseMove}, {}};
    for (std::size_t poll = 0; poll < expected.size(); ++poll) {
        SCOPED_TRACE(poll + 1);
        d.BeginPoll();
        EXPECT_EQ(d.TickCount(), 16u * poll);
        EXPECT_EQ(Drain(d), expected[poll]);
    }
    EXPECT_EQ(d.Polls(), 5u);
}

TEST(HeadlessDisplay, SeededSystemTimeIsTheTimeOfDayAndFollowsTheClock) {
    const struct {
        std::uint32_t seed;
        WORD hour, minute, second, ms;
    } cases[] = {{0, 0, 0, 0, 0}, {4242, 0, 0, 4, 242}, {3723004, 1, 2, 3, 4}, {86399999, 23, 59, 59, 999}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.seed);
        w32::HeadlessOptions o = Options();
        o.seeded = true;
        o.seedMs = c.seed;
        w32::HeadlessDisplay d(o);
        SYSTEMTIME t;
        d.SystemTime(&t);
        EXPECT_EQ(t.wHour, c.hour);
        EXPECT_EQ(t.wMinute, c.minute);
        EXPECT_EQ(t.wSecond, c.second);
        EXPECT_EQ(t.wMilliseconds, c.ms);
        // The same seed gives the same time again.
        SYSTEMTIME again;
        d.SystemTime(&again);
        EXPECT_EQ(again.wMilliseconds, t.wMilliseconds);
    }
    // It moves with the virtual clock, over midnight into the next day.
    w32::HeadlessOptions o = Options();
    o.seeded = true;
    o.seedMs = 86399990;
    o.frameMs = 16;
    w32::HeadlessDisplay d(o);
    SYSTEMTIME before, after;
    d.SystemTime(&before);
    d.BeginPoll();
    d.BeginPoll();
    d.SystemTime(&after);
    EXPECT_EQ(after.wDay, before.wDay + 1);
    EXPECT_EQ(after.wHour, 0);
    EXPECT_EQ(after.wMilliseconds, 6);

    w32::HeadlessDisplay real(Options());
    SYSTEMTIME now;
    real.SystemTime(&now);
    EXPECT_GE(now.wYear, 2024);
}

TEST(HeadlessDisplay, HostWindowsAreForeignAndGoAwayWithAGoneEvent) {
    w32::HeadlessDisplay d(Options(100, 80));
    const w32::NativeId host = d.AddHostWindow(RECT{10, 20, 50, 60}, "title", "Class");
    EXPECT_LT(host, w32::kFirstWindowHandle);
    RECT r;
    ASSERT_TRUE(d.ForeignWindow(host, &r));
    EXPECT_EQ(r.left, 10);
    EXPECT_EQ(r.bottom, 60);
    POINT origin;
    EXPECT_EQ(d.Pixels(host, &origin), &d.Screen());
    EXPECT_EQ(origin.x, 10);
    EXPECT_EQ(origin.y, 20);
    EXPECT_EQ(d.ForeignTopLevelWindows(), std::vector<w32::NativeId>{host});

    // Our own native windows are not foreign.
    const w32::NativeId own = d.CreateNative(RECT{0, 0, 5, 5}, WS_POPUP, 0, "own");
    EXPECT_FALSE(d.ForeignWindow(own, &r));
    EXPECT_FALSE(d.ForeignWindow(host + 1000, &r));

    d.DestroyHostWindow(host);
    EXPECT_FALSE(d.ForeignWindow(host, &r));
    w32::DisplayEvent e;
    ASSERT_TRUE(d.PollEvent(&e));
    EXPECT_EQ(e.kind, w32::EventKind::Gone);
    EXPECT_EQ(e.window, host);
    EXPECT_EQ(d.Pixels(host, &origin), nullptr);
}

TEST(HeadlessDisplay, PaletteScreenReadsThroughTheRealisedPalette) {
    w32::HeadlessOptions o = Options(4, 4);
    o.palette = true;
    w32::HeadlessDisplay d(o);
    EXPECT_TRUE(d.PaletteDisplay());
    ASSERT_TRUE(d.Screen().indexed);
    EXPECT_EQ(d.Screen().index.size(), 16u);
    // The static colours of a 256-colour display.
    EXPECT_EQ(d.PixelRgb(0, 0), 0u);
    d.Screen().index[1] = 255;
    d.Screen().index[2] = 249;
    EXPECT_EQ(d.PixelRgb(1, 0), 0xFFFFFFu);
    EXPECT_EQ(d.PixelRgb(2, 0), 0xFF0000u);
    d.Screen().palette[249] = PALETTEENTRY{1, 2, 3, 0};
    d.Screen().PaletteChanged();
    EXPECT_EQ(d.PixelRgb(2, 0), 0x010203u);
}

TEST(InputScript, ItemsBecomeEvents) {
    using K = w32::EventKind;
    const struct {
        const char* item;
        K kind;
        UINT vk;
        UINT button;
        bool system;
        int x, y;
        bool byTime;
        std::uint32_t when;
    } cases[] = {
        {"key@10", K::KeyDown, VK_SPACE, 0, false, 0, 0, false, 10},
        {"key:a@1", K::KeyDown, 'A', 0, false, 0, 0, false, 1},
        {"key:esc@2", K::KeyDown, VK_ESCAPE, 0, false, 0, 0, false, 2},
        {"keyup:0x41@3", K::KeyUp, 0x41, 0, false, 0, 0, false, 3},
        {"syskey:f4@4", K::KeyDown, VK_F4, 0, true, 0, 0, false, 4},
        {"syskeyup:f10@5", K::KeyUp, VK_F10, 0, true, 0, 0, false, 5},
        {"move:100:200@250ms", K::MouseMove, 0, 0, false, 100, 200, true, 250},
        {"down:right@7", K::ButtonDown, 0, 1, false, 0, 0, false, 7},
        {"up:middle@8", K::ButtonUp, 0, 2, false, 0, 0, false, 8},
        {"expose@9", K::Exposed, 0, 0, false, 0, 0, false, 9},
        {"close@9", K::Close, 0, 0, false, 0, 0, false, 9},
        {"terminate@0ms", K::Terminate, 0, 0, false, 0, 0, true, 0},
        // Times and numbers are decimal, whatever their leading zeros.
        {"key@010", K::KeyDown, VK_SPACE, 0, false, 0, 0, false, 10},
        {"key:65@4294967295", K::KeyDown, 'A', 0, false, 0, 0, false, 4294967295u},
        {"move:-32768:32767@4294967295ms", K::MouseMove, 0, 0, false, -32768, 32767, true, 4294967295u},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.item);
        std::vector<w32::ScriptedEvent> events;
        std::string error;
        ASSERT_TRUE(w32::ParseInputScript(c.item, 0, &events, &error)) << error;
        ASSERT_EQ(events.size(), 1u);
        const w32::ScriptedEvent& e = events[0];
        EXPECT_EQ(e.event.kind, c.kind);
        EXPECT_EQ(e.event.vk, c.vk);
        EXPECT_EQ(e.event.button, c.button);
        EXPECT_EQ(e.event.system, c.system);
        EXPECT_EQ(e.event.x, c.x);
        EXPECT_EQ(e.event.y, c.y);
        EXPECT_EQ(e.when.byTime, c.byTime);
        EXPECT_EQ(e.when.value, c.when);
    }

    // Several items, separated by commas or white space; a button goes
    // down where the pointer is; a bare move goes one pixel on.
    std::vector<w32::ScriptedEvent> events;
    std::string error;
    ASSERT_TRUE(w32::ParseInputScript("move:5:6@1, move@2\ndown@3\tgone@4", 77, &events, &error)) << error;
    ASSERT_EQ(events.size(), 4u);
    EXPECT_EQ(events[1].event.x, 6);
    EXPECT_EQ(events[1].event.y, 7);
    EXPECT_EQ(events[2].event.x, 6);
    EXPECT_TRUE(events[3].destroyHost);
    EXPECT_EQ(events[3].event.window, 77u);

    for (const char* bad : {"key", "key@", "key@x", "key:nosuchkey@1", "down:side@1", "move:1@1", "jump@1",
                            "gone@1", "key@-1", "key@4294967296", "key@4294967297", "key@0x10", "key@+1",
                            "key@1e3", "key@99999999999999999999999", "key@10 ms", "key:256@1", "key:00@1",
                            "key:0x100@1", "key:f13@1", "move:32768:0@1", "move:0:-32769@1",
                            "move:2147483648:0@1", "move:0x10:0@1"}) {
        SCOPED_TRACE(bad);
        std::vector<w32::ScriptedEvent> none;
        EXPECT_FALSE(w32::ParseInputScript(bad, 0, &none, &error));
        EXPECT_FALSE(error.empty());
    }
}
