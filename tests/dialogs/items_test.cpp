// The dialog-item functions and the controls' messages, on controls made
// as children of a plain window.
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "winapi/core/dialog_manager.h"
#include "winapi/core/windows.h"
#include "winapi/headless/headless.h"

namespace {

// Records the notifications a parent gets.
std::vector<MSG> Notifications;

LRESULT CALLBACK ParentProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_COMMAND || message == WM_HSCROLL || message == WM_VSCROLL) {
        MSG m = {};
        m.hwnd = window;
        m.message = message;
        m.wParam = wParam;
        m.lParam = lParam;
        Notifications.push_back(m);
        return 0;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

class Items : public ::testing::Test {
protected:
    HWND parent = nullptr;
    void SetUp() override {
        w32::StartHeadless(w32::HeadlessOptions());
        InitCommonControls();
        WNDCLASSA c = {};
        c.lpfnWndProc = ParentProc;
        c.lpszClassName = "parent";
        RegisterClassA(&c);
        parent = CreateWindowExA(0, "parent", "", WS_POPUP | WS_VISIBLE, 0, 0, 300, 200, nullptr, nullptr, nullptr,
                                 nullptr);
        Notifications.clear();
    }
    HWND Make(const char* className, int id, DWORD style = 0, int x = 10, int y = 10, int w = 60, int h = 20) {
        return CreateWindowExA(0, className, "", WS_CHILD | WS_VISIBLE | style, x, y, w, h, parent,
                               reinterpret_cast<HMENU>(static_cast<std::uintptr_t>(id)), nullptr, nullptr);
    }
    int Count(UINT message, WORD code) {
        int n = 0;
        for (const MSG& m : Notifications) n += m.message == message && HIWORD(m.wParam) == code;
        return n;
    }
};

// Windows reads white space, then a sign only when signed, then decimal
// digits, then white space; anything else, or a value that does not fit,
// fails.
TEST_F(Items, GetDlgItemIntReadsAsWindowsDoes) {
    Make("edit", 7);
    const struct {
        const char* text;
        BOOL isSigned;
        UINT value;
        BOOL translated;
    } cases[] = {
        {"42", TRUE, 42, TRUE},
        {"  42  ", TRUE, 42, TRUE},
        {"007", FALSE, 7, TRUE},
        {"-42", TRUE, static_cast<UINT>(-42), TRUE},
        {"-42", FALSE, 0, FALSE},
        {"+42", TRUE, 42, TRUE},
        {"+42", FALSE, 0, FALSE},
        {"\t9\n", TRUE, 9, TRUE},
        {"-0", TRUE, 0, TRUE},
        {"- 4", TRUE, 0, FALSE},
        {"-", TRUE, 0, FALSE},
        {"", TRUE, 0, FALSE},
        {"   ", FALSE, 0, FALSE},
        {"12a", TRUE, 0, FALSE},
        {"a12", TRUE, 0, FALSE},
        {"1 2", TRUE, 0, FALSE},
        {"1.5", FALSE, 0, FALSE},
        {"0x10", FALSE, 0, FALSE},
        {"2147483647", TRUE, 2147483647u, TRUE},
        {"2147483648", TRUE, 0, FALSE},
        {"-2147483648", TRUE, 0x80000000u, TRUE},
        {"-2147483649", TRUE, 0, FALSE},
        {"4294967295", FALSE, 4294967295u, TRUE},
        {"4294967296", FALSE, 0, FALSE},
        {"99999999999999999999", FALSE, 0, FALSE},
        {"\x82\x4f", FALSE, 0, FALSE},  // a full-width digit is no digit
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("\"") + c.text + "\"" + (c.isSigned ? " signed" : " unsigned"));
        ASSERT_TRUE(SetDlgItemTextA(parent, 7, c.text));
        BOOL translated = 2;
        EXPECT_EQ(GetDlgItemInt(parent, 7, &translated, c.isSigned), c.value);
        EXPECT_EQ(translated, c.translated);
        EXPECT_EQ(GetDlgItemInt(parent, 7, nullptr, c.isSigned), c.value);
    }
    BOOL translated = TRUE;
    EXPECT_EQ(GetDlgItemInt(parent, 99, &translated, TRUE), 0u);
    EXPECT_FALSE(translated);
}

TEST_F(Items, SetDlgItemIntWritesSignedOrUnsignedAndTheEditReportsTheChange) {
    HWND edit = Make("edit", 7);
    const struct {
        UINT value;
        BOOL isSigned;
        const char* text;
    } cases[] = {
        {static_cast<UINT>(-5), TRUE, "-5"},
        {static_cast<UINT>(-5), FALSE, "4294967291"},
        {0, FALSE, "0"},
        {static_cast<UINT>(INT_MIN), TRUE, "-2147483648"},
    };
    for (const auto& c : cases) {
        Notifications.clear();
        ASSERT_TRUE(SetDlgItemInt(parent, 7, c.value, c.isSigned));
        char text[32];
        EXPECT_EQ(GetDlgItemTextA(parent, 7, text, sizeof text), std::string(c.text).size());
        EXPECT_STREQ(text, c.text);
        ASSERT_EQ(Count(WM_COMMAND, EN_CHANGE), 1);
        EXPECT_EQ(LOWORD(Notifications[0].wParam), 7);
        EXPECT_EQ(reinterpret_cast<HWND>(Notifications[0].lParam), edit);
    }
}

TEST_F(Items, EditSelection) {
    HWND edit = Make("edit", 7);
    SetWindowTextA(edit, "hello");
    const struct {
        WPARAM start;
        LPARAM end;
        DWORD wantStart, wantEnd;
    } cases[] = {
        {0, -1, 0, 5},
        {2, 4, 2, 4},
        {4, 2, 2, 4},
        {1, 99, 1, 5},
        {99, 1, 1, 5},
        {3, 3, 3, 3},
        {static_cast<WPARAM>(-1), 0, 3, 3},  // deselects, the caret stays
    };
    for (const auto& c : cases) {
        SendMessageA(edit, EM_SETSEL, c.start, c.end);
        DWORD start = 77, end = 77;
        const LRESULT packed = SendMessageA(edit, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
        EXPECT_EQ(start, c.wantStart) << c.start << "," << c.end;
        EXPECT_EQ(end, c.wantEnd) << c.start << "," << c.end;
        EXPECT_EQ(packed, MAKELRESULT(c.wantStart, c.wantEnd));
    }
    // Typing replaces the selection; backspace takes a whole two-byte
    // character; each change reports EN_CHANGE.
    SendMessageA(edit, EM_SETSEL, 1, 4);
    Notifications.clear();
    SendMessageA(edit, WM_CHAR, 'X', 1);
    SendMessageA(edit, WM_CHAR, 0x95, 1);  // 秒, lead byte then trail byte
    SendMessageA(edit, WM_CHAR, 0x62, 1);
    char text[32];
    GetWindowTextA(edit, text, sizeof text);
    EXPECT_STREQ(text, "hX\x95\x62o");
    SendMessageA(edit, WM_CHAR, '\b', 1);
    GetWindowTextA(edit, text, sizeof text);
    EXPECT_STREQ(text, "hXo");
    EXPECT_EQ(Count(WM_COMMAND, EN_CHANGE), 3);
}

TEST_F(Items, TrackbarClampsToItsRange) {
    HWND bar = Make(TRACKBAR_CLASSA, 104, TBS_AUTOTICKS, 10, 10, 120, 25);
    EXPECT_EQ(SendMessageA(bar, TBM_GETRANGEMIN, 0, 0), 0);
    EXPECT_EQ(SendMessageA(bar, TBM_GETRANGEMAX, 0, 0), 100);
    SendMessageA(bar, TBM_SETPOS, TRUE, 70);
    SendMessageA(bar, TBM_SETRANGE, FALSE, MAKELPARAM(10, 50));
    EXPECT_EQ(SendMessageA(bar, TBM_GETPOS, 0, 0), 50) << "a new range clamps the position";
    const struct {
        LPARAM position;
        LRESULT want;
    } cases[] = {{30, 30}, {9, 10}, {-1000, 10}, {51, 50}, {1 << 20, 50}, {10, 10}};
    for (const auto& c : cases) {
        SendMessageA(bar, TBM_SETPOS, TRUE, c.position);
        EXPECT_EQ(SendMessageA(bar, TBM_GETPOS, 0, 0), c.want) << c.position;
    }
    EXPECT_EQ(SendMessageA(bar, TBM_SETLINESIZE, 0, 3), 1);
    EXPECT_EQ(SendMessageA(bar, TBM_GETLINESIZE, 0, 0), 3);
    EXPECT_EQ(SendMessageA(bar, TBM_SETPAGESIZE, 0, 7), 8) << "until set, a fifth of the range";
    EXPECT_TRUE(Notifications.empty()) << "messages of the program are not reported back";
    // Keys move it by a line and a page, within the range, and report each
    // move with WM_HSCROLL and the end of the move.
    SetFocus(bar);
    SendMessageA(bar, WM_KEYDOWN, VK_RIGHT, 0);
    SendMessageA(bar, WM_KEYDOWN, VK_NEXT, 0);
    EXPECT_EQ(SendMessageA(bar, TBM_GETPOS, 0, 0), 20);
    SendMessageA(bar, WM_KEYDOWN, VK_END, 0);
    SendMessageA(bar, WM_KEYDOWN, VK_RIGHT, 0);
    EXPECT_EQ(SendMessageA(bar, TBM_GETPOS, 0, 0), 50);
    ASSERT_EQ(Notifications.size(), 8u);
    EXPECT_EQ(LOWORD(Notifications[0].wParam), TB_LINEDOWN);
    EXPECT_EQ(LOWORD(Notifications[1].wParam), TB_ENDTRACK);
    EXPECT_EQ(LOWORD(Notifications[2].wParam), TB_PAGEDOWN);
    EXPECT_EQ(LOWORD(Notifications[4].wParam), TB_BOTTOM);
    for (const MSG& m : Notifications) {
        EXPECT_EQ(m.message, static_cast<UINT>(WM_HSCROLL));
        EXPECT_EQ(reinterpret_cast<HWND>(m.lParam), bar);
    }
}

TEST_F(Items, UpDownRangeAndPosition) {
    Make("edit", 103);
    HWND spin = Make(UPDOWN_CLASSA, 105, UDS_AUTOBUDDY | UDS_ALIGNRIGHT, 50, 10, 9, 13);
    EXPECT_EQ(SendMessageA(spin, UDM_GETBUDDY, 0, 0), reinterpret_cast<LRESULT>(GetDlgItem(parent, 103)));
    EXPECT_EQ(SendMessageA(spin, UDM_GETRANGE, 0, 0), MAKELONG(0, 100)) << "a fresh range runs from 100 to 0";
    SendMessageA(spin, UDM_SETRANGE, 0, MAKELPARAM(120, 1));
    EXPECT_EQ(SendMessageA(spin, UDM_GETRANGE, 0, 0), MAKELONG(120, 1));
    const struct {
        LPARAM position;
        int want;
    } cases[] = {
        {20, 20}, {0, 1}, {-7, 1}, {121, 120}, {500, 120}, {65537, 1} /* only the low word counts */,
        {70000, 120}, {120, 120}, {1, 1},
    };
    int previous = 0;
    SendMessageA(spin, UDM_SETPOS, 0, 0);
    previous = 1;
    for (const auto& c : cases) {
        EXPECT_EQ(SendMessageA(spin, UDM_SETPOS, 0, c.position), previous) << "returns the previous position";
        EXPECT_EQ(SendMessageA(spin, UDM_GETPOS, 0, 0), MAKELONG(c.want, 1)) << c.position;
        previous = c.want;
    }
    // The arrows: one step within the range, WM_VSCROLL with the position,
    // then the end of the scroll on release; nothing at a bound but the end.
    SendMessageA(spin, UDM_SETPOS, 0, 119);
    Notifications.clear();
    RECT r = {};
    GetClientRect(spin, &r);
    const LPARAM upper = MAKELPARAM(r.right / 2, 1);
    const LPARAM lower = MAKELPARAM(r.right / 2, r.bottom - 1);
    for (LPARAM where : {upper, upper, lower}) {
        SendMessageA(spin, WM_LBUTTONDOWN, MK_LBUTTON, where);
        SendMessageA(spin, WM_LBUTTONUP, 0, where);
    }
    ASSERT_EQ(Notifications.size(), 5u);
    EXPECT_EQ(Notifications[0].wParam, MAKEWPARAM(SB_THUMBPOSITION, 120));
    EXPECT_EQ(LOWORD(Notifications[1].wParam), SB_ENDSCROLL);
    EXPECT_EQ(LOWORD(Notifications[2].wParam), SB_ENDSCROLL);
    EXPECT_EQ(Notifications[3].wParam, MAKEWPARAM(SB_THUMBPOSITION, 119));
    EXPECT_EQ(LOWORD(Notifications[4].wParam), SB_ENDSCROLL);
    for (const MSG& m : Notifications) EXPECT_EQ(m.message, static_cast<UINT>(WM_VSCROLL));
    char text[8];
    GetDlgItemTextA(parent, 103, text, sizeof text);
    EXPECT_STREQ(text, "") << "without UDS_SETBUDDYINT the buddy's text is left alone";
}

// With UDS_SETBUDDYINT, UDM_GETPOS takes the buddy's number when it is one
// within the range; otherwise it flags an error and keeps the position.
TEST_F(Items, UpDownWithSetBuddyIntReadsItsBuddy) {
    HWND edit = Make("edit", 103);
    HWND spin = Make(UPDOWN_CLASSA, 105, UDS_SETBUDDYINT);
    SendMessageA(spin, UDM_SETBUDDY, reinterpret_cast<WPARAM>(edit), 0);
    SendMessageA(spin, UDM_SETRANGE, 0, MAKELPARAM(120, 1));
    const struct {
        const char* text;
        LRESULT want;
    } cases[] = {{"7", MAKELONG(7, 0)}, {"", MAKELONG(50, 1)}, {"500", MAKELONG(50, 1)}, {"abc", MAKELONG(50, 1)},
                 {"120", MAKELONG(120, 0)}};
    for (const auto& c : cases) {
        SendMessageA(spin, UDM_SETPOS, 0, 50);
        SetWindowTextA(edit, c.text);
        EXPECT_EQ(SendMessageA(spin, UDM_GETPOS, 0, 0), c.want) << c.text;
    }
    HWND lone = Make(UPDOWN_CLASSA, 106);
    EXPECT_EQ(SendMessageA(lone, UDM_GETPOS, 0, 0), MAKELONG(0, 1)) << "no buddy";
}

TEST_F(Items, CheckBoxAndPushButton) {
    HWND box = Make("button", 102, BS_AUTOCHECKBOX);
    HWND push = Make("button", 1, BS_PUSHBUTTON, 10, 40);
    SendMessageA(box, BM_CLICK, 0, 0);
    EXPECT_EQ(SendMessageA(box, BM_GETCHECK, 0, 0), BST_CHECKED);
    SendMessageA(box, BM_SETCHECK, BST_UNCHECKED, 0);
    EXPECT_EQ(SendMessageA(box, BM_GETCHECK, 0, 0), BST_UNCHECKED);
    SendMessageA(push, BM_CLICK, 0, 0);
    SendMessageA(push, BM_SETCHECK, BST_CHECKED, 0);
    EXPECT_EQ(SendMessageA(push, BM_GETCHECK, 0, 0), BST_UNCHECKED) << "a push button has no check";
    // Pressed inside and released outside: no click.
    SendMessageA(box, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
    SendMessageA(box, WM_LBUTTONUP, 0, MAKELPARAM(500, 5));
    EXPECT_EQ(SendMessageA(box, BM_GETCHECK, 0, 0), BST_UNCHECKED);
    EnableWindow(push, FALSE);
    SendMessageA(push, BM_CLICK, 0, 0);
    ASSERT_EQ(Count(WM_COMMAND, BN_CLICKED), 2);
    EXPECT_EQ(Notifications[0].wParam, MAKEWPARAM(102, BN_CLICKED));
    EXPECT_EQ(Notifications[1].wParam, MAKEWPARAM(1, BN_CLICKED));
    EXPECT_EQ(reinterpret_cast<HWND>(Notifications[1].lParam), push);
}

}  // namespace
