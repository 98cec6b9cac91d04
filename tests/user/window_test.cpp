// The window manager on the headless display: creation and destruction
// order, the quit message, timers on the virtual clock, finding and
// enumerating windows, titles, painting, foreign host windows, input.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "winapi/core/timers.h"
#include "winapi/core/windows.h"
#include "winapi/headless/headless.h"
#include "winapi/win32.h"

DWORD GetWindowLongStyle(HWND window);

namespace {

struct Logged {
    HWND window;
    UINT message;
    WPARAM wParam;
};

std::vector<Logged> Log;
LRESULT CreateAnswer = 0;       // what WM_CREATE answers
bool ChildInCreate = false;     // WM_CREATE of a top-level window makes a child
bool QuitOnDestroy = false;     // WM_DESTROY posts the quit message
bool DestroyOnKey = false;      // WM_KEYDOWN destroys the window, as the saver's does
HWND CreatedChild = nullptr;

LRESULT CALLBACK RecordingProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    Log.push_back(Logged{window, message, wParam});
    switch (message) {
        case WM_CREATE:
            if (ChildInCreate && !(GetWindowLongStyle(window) & WS_CHILD)) {
                CreatedChild = CreateWindowExA(0, "Recorder", "child", WS_CHILD | WS_VISIBLE, 1, 1, 4, 4, window,
                                               nullptr, nullptr, nullptr);
            }
            return CreateAnswer;
        case WM_DESTROY:
            if (QuitOnDestroy) PostQuitMessage(0);
            return 0;
        case WM_KEYDOWN:
            if (DestroyOnKey) DestroyWindow(window);
            return 0;
        default:
            return DefWindowProcA(window, message, wParam, lParam);
    }
}

std::vector<UINT> MessagesOf(HWND window) {
    std::vector<UINT> out;
    for (const Logged& l : Log) {
        if (l.window == window) out.push_back(l.message);
    }
    return out;
}

std::vector<std::pair<HWND, UINT>> Only(std::initializer_list<UINT> messages) {
    std::vector<std::pair<HWND, UINT>> out;
    for (const Logged& l : Log) {
        for (UINT m : messages) {
            if (l.message == m) out.emplace_back(l.window, l.message);
        }
    }
    return out;
}

class WindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        w32::HeadlessOptions options;
        options.width = 64;
        options.height = 48;
        options.frameMs = 1;
        display = &w32::StartHeadless(options);
        display->SetQuietMessageBoxes(true);
        Log.clear();
        CreateAnswer = 0;
        ChildInCreate = false;
        QuitOnDestroy = false;
        DestroyOnKey = false;
        CreatedChild = nullptr;
        WNDCLASSA wc = {};
        wc.lpfnWndProc = RecordingProc;
        wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
        wc.lpszClassName = "Recorder";
        ASSERT_NE(RegisterClassA(&wc), 0);
    }

    HWND Popup(const char* title = "popup", DWORD exStyle = 0, RECT r = {0, 0, 64, 48}) {
        return CreateWindowExA(exStyle, "Recorder", title, WS_POPUP, r.left, r.top, r.right - r.left,
                               r.bottom - r.top, nullptr, nullptr, nullptr, nullptr);
    }

    // Takes and dispatches messages until none is left (at most `limit`);
    // returns the messages taken.
    std::vector<UINT> Pump(int limit = 100) {
        std::vector<UINT> taken;
        MSG msg;
        while (limit-- > 0 && PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            taken.push_back(msg.message);
            if (msg.message == WM_QUIT) break;
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
        return taken;
    }

    w32::HeadlessDisplay* display = nullptr;
};

}  // namespace

// The style is read from the record; the subset has no GetWindowLong.
DWORD GetWindowLongStyle(HWND window) {
    w32::Window* w = w32::LookUpOwnWindow(window);
    return w != nullptr ? w->style : 0;
}

TEST_F(WindowTest, CreationAndDestructionOrderThenQuitIsNext) {
    ChildInCreate = true;
    QuitOnDestroy = true;
    HWND parent = Popup();
    ASSERT_NE(parent, nullptr);
    ASSERT_NE(CreatedChild, nullptr);
    HWND child = CreatedChild;
    EXPECT_EQ(GetParent(child), parent);
    EXPECT_GE(reinterpret_cast<std::uintptr_t>(parent), w32::kFirstWindowHandle);

    // Messages waiting when the window goes: a posted one, a timer due,
    // an invalid area. None of them may come before the quit message.
    ASSERT_NE(SetTimer(parent, 1, 10, nullptr), 0u);
    for (int i = 0; i < 20; ++i) display->BeginPoll();
    ShowWindow(parent, SW_SHOW);
    PostMessageA(parent, WM_USER, 0, 0);
    PostMessageA(child, WM_USER, 0, 0);
    ASSERT_TRUE(DestroyWindow(parent));

    const std::vector<std::pair<HWND, UINT>> expected = {
        {parent, WM_NCCREATE},  {parent, WM_CREATE},  {child, WM_NCCREATE},    {child, WM_CREATE},
        {parent, WM_DESTROY},   {child, WM_DESTROY},  {child, WM_NCDESTROY},   {parent, WM_NCDESTROY},
    };
    EXPECT_EQ(Only({WM_NCCREATE, WM_CREATE, WM_DESTROY, WM_NCDESTROY}), expected);
    EXPECT_FALSE(IsWindow(parent));
    EXPECT_FALSE(IsWindow(child));
    EXPECT_FALSE(DestroyWindow(parent));
    EXPECT_EQ(display->NativeCount(), 0u);

    MSG msg;
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, static_cast<UINT>(WM_QUIT));
    EXPECT_EQ(msg.wParam, 0u);
    EXPECT_FALSE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
}

TEST_F(WindowTest, CreationFailures) {
    CreateAnswer = -1;
    EXPECT_EQ(Popup(), nullptr);
    // The window refused in WM_CREATE was destroyed, and is gone.
    EXPECT_EQ(Only({WM_DESTROY}).size(), 1u);
    EXPECT_EQ(w32::TopLevelWindows().size(), 0u);
    EXPECT_EQ(display->NativeCount(), 0u);
    CreateAnswer = 0;

    // A child needs an existing parent.
    EXPECT_EQ(CreateWindowExA(0, "Recorder", "", WS_CHILD, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr), nullptr);
    EXPECT_EQ(CreateWindowExA(0, "Recorder", "", WS_CHILD, 0, 0, 0, 0, reinterpret_cast<HWND>(0x1234), nullptr,
                              nullptr, nullptr),
              nullptr);
    EXPECT_EQ(CreateWindowExA(0, "NoSuchClass", "", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr),
              nullptr);

    // A class name is taken once, whatever its case.
    WNDCLASSA wc = {};
    wc.lpfnWndProc = RecordingProc;
    wc.lpszClassName = "RECORDER";
    EXPECT_EQ(RegisterClassA(&wc), 0);

    // The predefined "button" serves as a plain, hidden, zero-sized child.
    HWND parent = Popup();
    HWND button = CreateWindowExA(0, "button", nullptr, WS_CHILD, 0, 0, 0, 0, parent,
                                  reinterpret_cast<HMENU>(static_cast<std::intptr_t>(-1)), nullptr, nullptr);
    ASSERT_NE(button, nullptr);
    EXPECT_FALSE(IsWindowVisible(button));
    EnableWindow(button, TRUE);
    EXPECT_TRUE(IsWindowEnabled(button));
    EXPECT_EQ(SetFocus(button), nullptr);
    EXPECT_EQ(SetFocus(parent), button);
    EXPECT_EQ(GetFocus(), parent);
    EXPECT_EQ(MessagesOf(parent).back(), static_cast<UINT>(WM_SETFOCUS));
}

TEST_F(WindowTest, TimerPeriodsAreClampedAndFirstMessageComesAfterOnePeriod) {
    HWND window = Popup();
    const struct {
        UINT elapse;
        UINT period;
    } cases[] = {
        {0, 10}, {1, 10}, {9, 10}, {10, 10}, {11, 11}, {250, 250},
        {0x7FFFFFFFu, 0x7FFFFFFFu}, {0x80000000u, 0x7FFFFFFFu}, {0xFFFFFFFFu, 0x7FFFFFFFu},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.elapse);
        ASSERT_EQ(SetTimer(window, 7, c.elapse, nullptr), 7u);
        EXPECT_EQ(w32::MillisecondsToNextTimer(window), c.period);
    }
    // The clock steps 1 ms per poll: the first message comes at exactly one
    // period after SetTimer, the next one period after it was taken.
    const DWORD start = GetTickCount();
    ASSERT_EQ(SetTimer(window, 7, 3, nullptr), 7u);
    std::vector<DWORD> fired;
    MSG msg;
    while (fired.size() < 2 && GetTickCount() - start < 100) {
        if (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE) && msg.message == WM_TIMER) {
            EXPECT_EQ(msg.wParam, 7u);
            fired.push_back(msg.time - start);
        }
    }
    EXPECT_EQ(fired, (std::vector<DWORD>{10, 20}));

    // Timers are low priority: a posted message goes first.
    for (int i = 0; i < 20; ++i) display->BeginPoll();
    PostMessageA(window, WM_USER, 0, 0);
    EXPECT_EQ(Pump(3), (std::vector<UINT>{WM_USER, WM_TIMER}));
    EXPECT_TRUE(KillTimer(window, 7));
    EXPECT_FALSE(KillTimer(window, 7));
    for (int i = 0; i < 50; ++i) display->BeginPoll();
    EXPECT_EQ(Pump(), std::vector<UINT>{});
}

TEST_F(WindowTest, FindWindowSeesTopLevelWindowsOnlyAndEnumWindowsFollowsZOrder) {
    HWND first = Popup("screensaver");
    HWND second = Popup("other");
    HWND topmost = Popup("top", WS_EX_TOPMOST);
    HWND child = CreateWindowExA(0, "Recorder", "inner", WS_CHILD, 0, 0, 0, 0, first, nullptr, nullptr, nullptr);
    ASSERT_NE(child, nullptr);
    const w32::NativeId host = display->AddHostWindow(RECT{0, 0, 10, 10}, "host title", "HostClass");

    EXPECT_EQ(FindWindowA("Recorder", "screensaver"), first);
    EXPECT_EQ(FindWindowA("recorder", "other"), second);
    EXPECT_EQ(FindWindowA(nullptr, "top"), topmost);
    EXPECT_EQ(FindWindowA("Recorder", "inner"), nullptr);
    EXPECT_EQ(FindWindowA("Recorder", "screensave"), nullptr);
    EXPECT_EQ(FindWindowA("hostclass", "host title"), reinterpret_cast<HWND>(host));

    std::vector<HWND> seen;
    EnumWindows(
        [](HWND window, LPARAM list) -> BOOL {
            reinterpret_cast<std::vector<HWND>*>(list)->push_back(window);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&seen));
    EXPECT_EQ(seen, (std::vector<HWND>{topmost, second, first, reinterpret_cast<HWND>(host)}));

    // A callback answering FALSE ends the enumeration.
    int calls = 0;
    EXPECT_FALSE(EnumWindows(
        [](HWND, LPARAM count) -> BOOL {
            ++*reinterpret_cast<int*>(count);
            return FALSE;
        },
        reinterpret_cast<LPARAM>(&calls)));
    EXPECT_EQ(calls, 1);
}

TEST_F(WindowTest, TitlesAreBytesTruncatedToTheBuffer) {
    // The display settings window's title in code page 932: 13 bytes.
    const char title[] = "\x89\xe6\x96\xca\x82\xcc\xcc\xdf\xdb\xca\xdf\xc3\xa8";
    ASSERT_EQ(std::strlen(title), 13u);
    HWND own = Popup(title);
    const w32::NativeId host = display->AddHostWindow(RECT{0, 0, 10, 10}, title);
    for (HWND window : {own, reinterpret_cast<HWND>(host)}) {
        const struct {
            int size;
            int count;
        } cases[] = {{100, 13}, {14, 13}, {13, 12}, {5, 4}, {1, 0}};
        for (const auto& c : cases) {
            SCOPED_TRACE(c.size);
            char buffer[100];
            std::memset(buffer, 'x', sizeof buffer);
            EXPECT_EQ(GetWindowTextA(window, buffer, c.size), c.count);
            EXPECT_EQ(std::string(buffer, c.count), std::string(title, c.count));
            EXPECT_EQ(buffer[c.count], '\0');
        }
        char untouched = 'x';
        EXPECT_EQ(GetWindowTextA(window, &untouched, 0), 0);
        EXPECT_EQ(untouched, 'x');
    }
    ASSERT_TRUE(SetWindowTextA(own, "screensaver"));
    char buffer[20];
    EXPECT_EQ(GetWindowTextA(own, buffer, sizeof buffer), 11);
    EXPECT_STREQ(buffer, "screensaver");
    EXPECT_EQ(FindWindowA("Recorder", "screensaver"), own);
}

TEST_F(WindowTest, ShownWindowIsErasedAndExposedAreaIsRepaintedWithTheClassBrush) {
    HWND window = Popup("w", 0, RECT{8, 8, 40, 40});
    EXPECT_EQ(display->PixelRgb(10, 10), 0u);
    ShowWindow(window, SW_SHOW);
    UpdateWindow(window);
    EXPECT_EQ(display->PixelRgb(8, 8), 0xFFFFFFu);
    EXPECT_EQ(display->PixelRgb(39, 39), 0xFFFFFFu);
    EXPECT_EQ(display->PixelRgb(40, 40), 0u);  // outside the window
    EXPECT_EQ(display->PixelRgb(7, 7), 0u);

    // Draw black all over the window, then lose part of it.
    HDC dc = GetDC(window);
    ASSERT_NE(dc, nullptr);
    const RECT all = {0, 0, 32, 32};
    FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    const unsigned presents = display->Presents();
    ReleaseDC(window, dc);
    EXPECT_EQ(display->Presents(), presents + 1);
    EXPECT_EQ(display->LastPresented().right, 32);
    EXPECT_EQ(display->PixelRgb(20, 20), 0u);

    w32::DisplayEvent exposed;
    exposed.kind = w32::EventKind::Exposed;
    exposed.window = w32::LookUpOwnWindow(window)->native;
    exposed.area = RECT{4, 4, 12, 12};
    display->Queue(exposed);
    EXPECT_EQ(Pump(), std::vector<UINT>{WM_PAINT});
    for (int y = 8; y < 40; ++y) {
        for (int x = 8; x < 40; ++x) {
            const bool inside = x >= 12 && x < 20 && y >= 12 && y < 20;
            ASSERT_EQ(display->PixelRgb(x, y), inside ? 0xFFFFFFu : 0u) << x << "," << y;
        }
    }
    EXPECT_EQ(Pump(), std::vector<UINT>{});  // painted once, valid again
}

TEST_F(WindowTest, ChildOfAForeignHostDrawsThereAndIsDestroyedWithIt) {
    QuitOnDestroy = true;
    const w32::NativeId number = display->AddHostWindow(RECT{20, 10, 52, 34});
    HWND host = reinterpret_cast<HWND>(static_cast<std::uintptr_t>(number));
    EXPECT_TRUE(IsWindow(host));
    RECT r;
    ASSERT_TRUE(GetWindowRect(host, &r));
    EXPECT_EQ(r.left, 20);
    EXPECT_EQ(r.bottom, 34);
    ASSERT_TRUE(GetClientRect(host, &r));
    EXPECT_EQ(r.right, 32);
    EXPECT_FALSE(DestroyWindow(host));  // not ours

    HWND child = CreateWindowExA(0, "Recorder", "screensaver", WS_CHILD, 0, 0, 0, 0, host, nullptr, nullptr, nullptr);
    ASSERT_NE(child, nullptr);
    EXPECT_EQ(GetParent(child), host);
    EXPECT_EQ(FindWindowA("Recorder", "screensaver"), nullptr);

    // Drawing on the host lands at its place on the screen, clipped to it.
    HDC dc = GetDC(host);
    ASSERT_NE(dc, nullptr);
    const RECT big = {-5, -5, 100, 100};
    FillRect(dc, &big, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    ReleaseDC(host, dc);
    EXPECT_EQ(display->PixelRgb(20, 10), 0xFFFFFFu);
    EXPECT_EQ(display->PixelRgb(51, 33), 0xFFFFFFu);
    EXPECT_EQ(display->PixelRgb(19, 10), 0u);
    EXPECT_EQ(display->PixelRgb(52, 33), 0u);

    display->DestroyHostWindow(number);
    EXPECT_EQ(Pump(), std::vector<UINT>{WM_QUIT});
    EXPECT_EQ(MessagesOf(child), (std::vector<UINT>{WM_NCCREATE, WM_CREATE, WM_DESTROY, WM_NCDESTROY}));
    EXPECT_FALSE(IsWindow(child));
    EXPECT_FALSE(IsWindow(host));
    EXPECT_EQ(GetDC(host), nullptr);
}

TEST_F(WindowTest, ShowingActivatesAndFocusMovesWithItsMessages) {
    HWND a = Popup("a");
    HWND b = Popup("b");
    Log.clear();
    ShowWindow(a, SW_SHOW);
    EXPECT_EQ(Only({WM_ACTIVATEAPP, WM_NCACTIVATE, WM_ACTIVATE, WM_SETFOCUS}),
              (std::vector<std::pair<HWND, UINT>>{
                  {a, WM_ACTIVATEAPP}, {b, WM_ACTIVATEAPP}, {a, WM_NCACTIVATE}, {a, WM_ACTIVATE}, {a, WM_SETFOCUS}}));
    EXPECT_EQ(GetActiveWindow(), a);
    EXPECT_EQ(GetFocus(), a);

    Log.clear();
    ShowWindow(b, SW_SHOW);
    EXPECT_EQ(Only({WM_ACTIVATEAPP, WM_NCACTIVATE, WM_ACTIVATE, WM_KILLFOCUS, WM_SETFOCUS}),
              (std::vector<std::pair<HWND, UINT>>{
                  {a, WM_NCACTIVATE}, {a, WM_ACTIVATE}, {b, WM_NCACTIVATE}, {b, WM_ACTIVATE}, {a, WM_KILLFOCUS},
                  {b, WM_SETFOCUS}}));

    // The display takes the focus away: the application is deactivated.
    Log.clear();
    w32::DisplayEvent out;
    out.kind = w32::EventKind::FocusOut;
    display->Queue(out);
    Pump();
    EXPECT_EQ(Only({WM_ACTIVATEAPP, WM_NCACTIVATE, WM_ACTIVATE, WM_KILLFOCUS}),
              (std::vector<std::pair<HWND, UINT>>{{b, WM_NCACTIVATE}, {b, WM_ACTIVATE}, {b, WM_ACTIVATEAPP},
                                                  {a, WM_ACTIVATEAPP}, {b, WM_KILLFOCUS}}));
    EXPECT_EQ(GetActiveWindow(), nullptr);
}

TEST_F(WindowTest, DisplayInputBecomesMessages) {
    HWND window = Popup();
    ShowWindow(window, SW_SHOW);
    UpdateWindow(window);
    using K = w32::EventKind;
    const struct {
        K kind;
        UINT vkOrButton;
        bool system;
        std::vector<UINT> messages;  // as taken, with TranslateMessage
        WPARAM firstWParam;
    } cases[] = {
        {K::KeyDown, 'A', false, {WM_KEYDOWN, WM_CHAR}, 'A'},
        {K::KeyUp, 'A', false, {WM_KEYUP}, 'A'},
        {K::KeyDown, VK_F10, true, {WM_SYSKEYDOWN}, VK_F10},
        {K::KeyUp, VK_F10, true, {WM_SYSKEYUP}, VK_F10},
        {K::KeyDown, VK_LEFT, false, {WM_KEYDOWN}, VK_LEFT},
        {K::KeyDown, VK_SPACE, false, {WM_KEYDOWN, WM_CHAR}, VK_SPACE},
        {K::ButtonDown, 0, false, {WM_LBUTTONDOWN}, MK_LBUTTON},
        {K::ButtonUp, 0, false, {WM_LBUTTONUP}, 0},
        {K::ButtonDown, 1, false, {WM_RBUTTONDOWN}, MK_RBUTTON},
        {K::ButtonUp, 1, false, {WM_RBUTTONUP}, 0},
        {K::ButtonDown, 2, false, {WM_MBUTTONDOWN}, MK_MBUTTON},
        {K::ButtonUp, 2, false, {WM_MBUTTONUP}, 0},
        {K::MouseMove, 0, false, {WM_MOUSEMOVE}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.messages.front());
        w32::DisplayEvent e;
        e.kind = c.kind;
        e.vk = c.vkOrButton;
        e.button = c.vkOrButton;
        e.system = c.system;
        e.x = 5;
        e.y = 6;
        display->Queue(e);
        Log.clear();
        EXPECT_EQ(Pump(), c.messages);
        ASSERT_FALSE(Log.empty());
        EXPECT_EQ(Log.front().window, window);
        EXPECT_EQ(Log.front().wParam, c.firstWParam);
    }
    // Moves queued together merge into one message.
    for (int i = 0; i < 3; ++i) {
        w32::DisplayEvent e;
        e.kind = K::MouseMove;
        e.x = i;
        display->Queue(e);
    }
    EXPECT_EQ(Pump(), std::vector<UINT>{WM_MOUSEMOVE});

    // Alt+F4 closes the window through the default procedure.
    w32::DisplayEvent altF4;
    altF4.kind = K::KeyDown;
    altF4.vk = VK_F4;
    altF4.system = true;
    display->Queue(altF4);
    Log.clear();
    Pump();
    EXPECT_FALSE(IsWindow(window));
    EXPECT_EQ(MessagesOf(window),
              (std::vector<UINT>{WM_SYSKEYDOWN, WM_SYSCOMMAND, WM_CLOSE, WM_SHOWWINDOW, WM_NCACTIVATE, WM_ACTIVATE,
                                 WM_ACTIVATEAPP, WM_KILLFOCUS, WM_DESTROY, WM_NCDESTROY}));
}

TEST_F(WindowTest, CharacterOfTranslatedKeys) {
    HWND window = Popup();
    ShowWindow(window, SW_SHOW);
    auto key = [this](UINT vk, bool down) {
        w32::DisplayEvent e;
        e.kind = down ? w32::EventKind::KeyDown : w32::EventKind::KeyUp;
        e.vk = vk;
        display->Queue(e);
    };
    const struct {
        UINT vk;
        bool shift;
        WPARAM character;
    } cases[] = {{'A', false, 'a'}, {'A', true, 'A'}, {'7', false, '7'}, {'7', true, '&'},
                 {VK_RETURN, false, '\r'}, {VK_BACK, false, '\b'}, {VK_NUMPAD0 + 3, false, '3'}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.vk);
        if (c.shift) key(VK_SHIFT, true);
        key(c.vk, true);
        Log.clear();
        Pump();
        std::vector<WPARAM> chars;
        for (const Logged& l : Log) {
            if (l.message == WM_CHAR) chars.push_back(l.wParam);
        }
        EXPECT_EQ(chars, std::vector<WPARAM>{c.character});
        key(c.vk, false);
        if (c.shift) key(VK_SHIFT, false);
        Pump();
    }
}

TEST_F(WindowTest, TerminateDestroysEveryWindowAndQuitsWithZero) {
    QuitOnDestroy = false;  // even a program that does not post quit ends
    HWND a = Popup("a");
    HWND b = Popup("b");
    ShowWindow(a, SW_SHOW);
    w32::DisplayEvent e;
    e.kind = w32::EventKind::Terminate;
    display->Queue(e);
    MSG msg;
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, static_cast<UINT>(WM_QUIT));
    EXPECT_EQ(msg.wParam, 0u);
    EXPECT_FALSE(IsWindow(a));
    EXPECT_FALSE(IsWindow(b));
    EXPECT_EQ(MessagesOf(b).back(), static_cast<UINT>(WM_NCDESTROY));
}

TEST_F(WindowTest, SystemMetricsCursorAndMessageBox) {
    EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 64);
    EXPECT_EQ(GetSystemMetrics(SM_CYSCREEN), 48);
    EXPECT_EQ(ShowCursor(FALSE), -1);
    EXPECT_FALSE(display->CursorVisible());
    EXPECT_EQ(ShowCursor(FALSE), -2);
    EXPECT_EQ(ShowCursor(TRUE), -1);
    EXPECT_FALSE(display->CursorVisible());
    EXPECT_EQ(ShowCursor(TRUE), 0);
    EXPECT_TRUE(display->CursorVisible());
    EXPECT_EQ(MessageBoxA(nullptr, "CreateWindow failed", nullptr, MB_OK), IDOK);
    EXPECT_EQ(display->MessageBoxTexts(), std::vector<std::string>{"CreateWindow failed"});
    EXPECT_NE(LoadIconA(nullptr, "WindowIcon"), nullptr);
    EXPECT_NE(LoadCursorA(nullptr, IDC_ARROW), nullptr);
}

TEST_F(WindowTest, QuitMessageBelongsToTheThreadAndAnIdleHeadlessWaitEnds) {
    HWND window = Popup();
    PostMessageA(window, WM_USER, 0, 0);
    PostQuitMessage(3);
    MSG msg;
    // A filter for one window takes its messages, never the quit message.
    ASSERT_TRUE(PeekMessageA(&msg, window, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, static_cast<UINT>(WM_USER));
    EXPECT_FALSE(PeekMessageA(&msg, window, 0, 0, PM_REMOVE));
    // Without a filter, or with any range, it comes.
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, WM_KEYDOWN, WM_KEYUP, PM_NOREMOVE));
    EXPECT_EQ(msg.message, static_cast<UINT>(WM_QUIT));
    EXPECT_FALSE(GetMessageA(&msg, nullptr, 0, 0));
    EXPECT_EQ(msg.wParam, 3u);

    // Waiting with nothing scheduled and no timer would wait for good: the
    // headless display ends the run instead, as a terminating signal would.
    QuitOnDestroy = true;
    EXPECT_FALSE(GetMessageA(&msg, nullptr, 0, 0));
    EXPECT_FALSE(IsWindow(window));
    EXPECT_EQ(MessagesOf(window).back(), static_cast<UINT>(WM_NCDESTROY));
}

TEST_F(WindowTest, OwnedPopupsAreTopLevelAndGoBeforeTheirOwner) {
    HWND owner = Popup("owner");
    HWND owned = CreateWindowExA(0, "Recorder", "owned", WS_POPUP, 0, 0, 5, 5, owner, nullptr, nullptr, nullptr);
    ASSERT_NE(owned, nullptr);
    EXPECT_EQ(GetParent(owned), owner);
    EXPECT_EQ(FindWindowA("Recorder", "owned"), owned);
    Log.clear();
    DestroyWindow(owner);
    EXPECT_EQ(Only({WM_DESTROY, WM_NCDESTROY}),
              (std::vector<std::pair<HWND, UINT>>{
                  {owned, WM_DESTROY}, {owned, WM_NCDESTROY}, {owner, WM_DESTROY}, {owner, WM_NCDESTROY}}));
    EXPECT_FALSE(IsWindow(owned));
}

TEST_F(WindowTest, AKeyThatDestroysTheWindowLeavesTheQuitMessageNext) {
    // The saver's loop: take, translate (a character is made), dispatch (the
    // window goes); the next message must be WM_QUIT, not the character or
    // the key's release.
    QuitOnDestroy = true;
    DestroyOnKey = true;
    HWND window = Popup();
    ShowWindow(window, SW_SHOW);
    UpdateWindow(window);
    for (w32::EventKind kind : {w32::EventKind::KeyDown, w32::EventKind::KeyUp}) {
        w32::DisplayEvent e;
        e.kind = kind;
        e.vk = 'A';
        display->Queue(e);
    }
    MSG msg;
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
    ASSERT_EQ(msg.message, static_cast<UINT>(WM_KEYDOWN));
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
    EXPECT_FALSE(IsWindow(window));
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, static_cast<UINT>(WM_QUIT));
}
