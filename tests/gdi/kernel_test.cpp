// wsprintf formatting, string length, the clock (the host's, or the
// display's when one is set), the command line and the module handle.
#include <gtest/gtest.h>

#include <climits>
#include <ctime>
#include <string>

#include "winapi/core/display.h"
#include "winapi/core/kernel_host.h"
#include "winapi/win32.h"

namespace {

std::string Format(const char* format, ...) {
    char buffer[1100];
    va_list arguments;
    va_start(arguments, format);
    const int length = wvsprintfA(buffer, format, arguments);
    va_end(arguments);
    EXPECT_EQ(length, lstrlenA(buffer));
    return buffer;
}

TEST(Wsprintf, FormatsAsWindowsDoes) {
    const struct {
        std::string got;
        const char* want;
    } cases[] = {
        {Format("%ld", LONG(-5)), "-5"},
        {Format("%ld", LONG(30)), "30"},
        {Format("%ld", LONG(INT32_MIN)), "-2147483648"},
        {Format("%d|%i", 0, -17), "0|-17"},
        {Format("%u", -1), "4294967295"},
        {Format("%lu", ULONG(4000000000u)), "4000000000"},
        {Format("%x %X %#x", 255, 0xABCDEF, 255), "ff ABCDEF 0xff"},
        {Format("%lx", LONG(-1)), "ffffffff"},
        {Format("%05d|%-4d|%4d", 42, 42, -42), "00042|42  | -42"},
        {Format("%.3d", 7), "007"},
        {Format("%hd %hu", 65535, 65535), "-1 65535"},
        {Format("%c%c", 'O', 'K'), "OK"},
        {Format("[%s] [%.2s] [%5s]", "abc", "abc", "ab"), "[abc] [ab] [   ab]"},
        {Format("%s", static_cast<const char*>(nullptr)), "(null)"},
        {Format("100%% %I64d", static_cast<std::int64_t>(-12345678901LL)), "100% -12345678901"},
        {Format("plain text"), "plain text"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.got, c.want);
}

TEST(Wsprintf, OutputStopsAt1024BytesWithTheTerminator) {
    const std::string long_text(2000, 'x');
    char buffer[1100];
    EXPECT_EQ(wsprintfA(buffer, "%s%s", long_text.c_str(), "tail"), 1023);
    EXPECT_EQ(std::string(buffer), std::string(1023, 'x'));
    EXPECT_EQ(lstrlenA(nullptr), 0);
    EXPECT_EQ(lstrlenA(""), 0);
}

// A display that answers with a fixed clock.
class ClockDisplay : public w32::Display {
public:
    int ScreenWidth() override { return 640; }
    int ScreenHeight() override { return 480; }
    bool PaletteDisplay() override { return false; }
    w32::NativeId CreateNative(const RECT&, DWORD, DWORD, const char*) override { return 0; }
    void ShowNative(w32::NativeId, bool) override {}
    void DestroyNative(w32::NativeId) override {}
    bool ForeignWindow(w32::NativeId, RECT*) override { return false; }
    w32::Framebuffer* Pixels(w32::NativeId, POINT*) override { return nullptr; }
    void Present(w32::NativeId, const RECT&) override {}
    bool PollEvent(w32::DisplayEvent*) override { return false; }
    std::uint32_t TickCount() override { return 123456; }
    void SystemTime(SYSTEMTIME* time) override { *time = SYSTEMTIME{2000, 1, 6, 1, 0, 0, 1, 234}; }
    void SetCursorVisible(bool) override {}
    int MessageBox(const char*, const char*) override { return 1; }
};

TEST(Clock, TheHostsUtcClockOrTheDisplaysClock) {
    w32::SetDisplay(nullptr);
    SYSTEMTIME now = {};
    const std::time_t before = std::time(nullptr);
    GetSystemTime(&now);
    const std::time_t after = std::time(nullptr);
    std::tm utc = {};
    utc.tm_year = now.wYear - 1900;
    utc.tm_mon = now.wMonth - 1;
    utc.tm_mday = now.wDay;
    utc.tm_hour = now.wHour;
    utc.tm_min = now.wMinute;
    utc.tm_sec = now.wSecond;
    const std::time_t read = timegm(&utc);
    EXPECT_GE(read, before);
    EXPECT_LE(read, after);
    EXPECT_LT(now.wMilliseconds, 1000);
    EXPECT_EQ(now.wDayOfWeek, [&] { std::tm t = {}; gmtime_r(&read, &t); return t.tm_wday; }());
    const DWORD t0 = GetTickCount();
    Sleep(20);
    const DWORD elapsed = GetTickCount() - t0;
    EXPECT_GE(elapsed, 19u);

    w32::SetDisplay(std::make_unique<ClockDisplay>());
    GetSystemTime(&now);
    EXPECT_EQ(now.wSecond, 1);
    EXPECT_EQ(now.wMilliseconds, 234);
    EXPECT_EQ(GetTickCount(), 123456u);
    w32::SetDisplay(nullptr);
}

TEST(Process, CommandLineModuleHandleAndErrors) {
    w32::SetCommandLine("tessivane /p 1234");
    EXPECT_STREQ(GetCommandLineA(), "tessivane /p 1234");
    w32::SetCommandLine(nullptr);
    EXPECT_STREQ(GetCommandLineA(), "");
    EXPECT_NE(GetModuleHandleA(nullptr), nullptr);
    EXPECT_EQ(GetModuleHandleA(nullptr), w32::ProgramInstance());
    EXPECT_EQ(GetModuleHandleA("other.dll"), nullptr);
    EXPECT_EQ(GetLastError(), 126u);
    SetLastError(0);
    EXPECT_EQ(GetLastError(), 0u);
}

TEST(Process, ExitProcessEndsWithTheCode) {
    EXPECT_EXIT(ExitProcess(7), ::testing::ExitedWithCode(7), "");
}

}  // namespace
