// The front end's pieces: the Win32 command line, screen sizes, and ending
// a run of the real program after an exact number of loop passes.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "render/renderer.h"
#include "shell/startup.h"
#include "linux/front_end.h"
#include "winapi/core/kernel_host.h"
#include "winapi/core/windows.h"
#include "winapi/headless/headless.h"
#include "winapi/win32.h"

TEST(FrontEnd, CommandLineQuotesArgumentsWithBlanks) {
    const struct {
        std::vector<std::string> arguments;
        const char* line;
    } cases[] = {
        {{}, "tessivane"},
        {{"/s"}, "tessivane /s"},
        {{"/p", "12345"}, "tessivane /p 12345"},
        {{"/c:123"}, "tessivane /c:123"},
        {{"a b", "c"}, "tessivane \"a b\" c"},
        {{"tab\there"}, "tessivane \"tab\there\""},
        {{""}, "tessivane \"\""},
        {{"new\nline", "/s"}, "tessivane \"new\nline\" /s"},
        {{"\x01", "/p"}, "tessivane \"\x01\" /p"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(w32::Win32CommandLine("tessivane", c.arguments), c.line);
        const std::string line = c.line;
        const std::string tail = line.size() > 10 ? line.substr(10) : "";
        EXPECT_EQ(w32::Win32CommandTail(c.arguments), tail);
        // The program's own reading gives back each argument as it was.
        for (std::size_t i = 0; i < c.arguments.size(); ++i) {
            EXPECT_EQ(CommandLineArgument(c.line, static_cast<int>(i) + 1), c.arguments[i]);
        }
    }
}

TEST(FrontEnd, ScreenSizes) {
    const struct {
        const char* text;
        bool ok;
        bool withPosition;
        int w, h, x, y;
    } cases[] = {
        {"640x480", true, false, 640, 480, 0, 0},   {"1x1", true, false, 1, 1, 0, 0},
        {"160x120+40+30", true, true, 160, 120, 40, 30},
        {"160x120+40+30", false, false, 0, 0, 0, 0},  // no position wanted
        {"0x480", false, false, 0, 0, 0, 0},         {"640x", false, false, 0, 0, 0, 0},
        {"640", false, false, 0, 0, 0, 0},           {"640x480x", false, false, 0, 0, 0, 0},
        {"-5x5", false, false, 0, 0, 0, 0},          {"99999x5", false, false, 0, 0, 0, 0},
        // Decimal, whole, and within the types: no wrap-around of big
        // numbers, no other bases, signs or blanks.
        {"16384x16384", true, false, 16384, 16384, 0, 0}, {"16385x5", false, false, 0, 0, 0, 0},
        {"4294967297x100", false, false, 0, 0, 0, 0}, {"100x4294967297", false, false, 0, 0, 0, 0},
        {"0x10x5", false, false, 0, 0, 0, 0},        {"010x5", true, false, 10, 5, 0, 0},
        {"+5x5", false, false, 0, 0, 0, 0},          {" 5x5", false, false, 0, 0, 0, 0},
        {"5x5 ", false, false, 0, 0, 0, 0},          {"5x99999999999999999999999", false, false, 0, 0, 0, 0},
        {"1x1+-32768+32767", true, true, 1, 1, -32768, 32767},
        {"16384x16384+32767+-32768", true, true, 16384, 16384, 32767, -32768},
        {"1x1+32768+0", false, true, 0, 0, 0, 0},   {"1x1+0+-32769", false, true, 0, 0, 0, 0},
        {"1x1+2147483647+0", false, true, 0, 0, 0, 0}, {"1x1+4294967296+0", false, true, 0, 0, 0, 0},
        {"1x1+1", false, true, 0, 0, 0, 0},          {"1x1+1+", false, true, 0, 0, 0, 0},
        {"1x1++1+1", false, true, 0, 0, 0, 0},       {"1x1+1+1+1", false, true, 0, 0, 0, 0},
        {"1x1+0x10+1", false, true, 0, 0, 0, 0},     {"1x1-5-5", false, true, 0, 0, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        int w = 0, h = 0, x = 0, y = 0;
        const bool ok = c.withPosition ? w32::ParseScreenSize(c.text, &w, &h, &x, &y)
                                       : w32::ParseScreenSize(c.text, &w, &h);
        EXPECT_EQ(ok, c.ok);
        if (!ok) continue;
        EXPECT_EQ(w, c.w);
        EXPECT_EQ(h, c.h);
        EXPECT_EQ(x, c.x);
        EXPECT_EQ(y, c.y);
    }
}

namespace {

// Runs the real program (the shell's WinMain) on a headless screen whose
// run ends after `passes` loop passes. Frame steps are counted by the
// colour cycle, which every frame step advances once (0 to 19, then 0).
struct RunResult {
    int exitCode = -1;
    std::int32_t cycle = -1;
    bool cursorVisible = false;
};

RunResult RunProgram(std::vector<std::string> arguments, unsigned long passes, bool withHost) {
    char directory[] = "/tmp/tessivane-frontend-XXXXXX";
    EXPECT_NE(mkdtemp(directory), nullptr);
    w32::SetProfileDirectory(directory);
    auto owned = std::make_unique<w32::HeadlessDisplay>([] {
        w32::HeadlessOptions o;
        o.width = 160;
        o.height = 120;
        o.seeded = true;
        o.seedMs = 4242;
        return o;
    }());
    w32::HeadlessDisplay* screen = owned.get();
    screen->SetQuietMessageBoxes(true);
    if (withHost) {
        const w32::NativeId host = screen->AddHostWindow(RECT{10, 10, 90, 70});
        arguments.push_back(std::to_string(host));
    }
    w32::ResetUser();
    w32::SetDisplay(w32::LimitPasses(std::move(owned), passes));
    w32::SetCommandLine(w32::Win32CommandLine("tessivane", arguments).c_str());
    std::string tail = w32::Win32CommandTail(arguments);
    RunResult run;
    run.exitCode = WinMain(w32::ProgramInstance(), nullptr, &tail[0], SW_SHOWNORMAL);
    run.cycle = Renderer.CycleCounter;
    run.cursorVisible = screen->CursorVisible();
    EXPECT_TRUE(w32::TopLevelWindows().empty());
    std::system((std::string("rm -rf ") + directory).c_str());
    return run;
}

}  // namespace

TEST(FrontEnd, FrameLimitEndsSaverAndPreviewAfterExactlyThatManyFrameSteps) {
    for (bool preview : {false, true}) {
        for (unsigned long n : {1ul, 2ul, 19ul, 20ul, 37ul}) {
            SCOPED_TRACE(std::string(preview ? "/p " : "/s ") + std::to_string(n));
            const RunResult run = RunProgram({preview ? "/p" : "/s"}, n, preview);
            EXPECT_EQ(run.exitCode, 0);
            EXPECT_EQ(run.cycle, static_cast<std::int32_t>(n % 20));
            // Ended as a key ends the saver: the cursor is shown again.
            EXPECT_TRUE(run.cursorVisible);
        }
    }
}
