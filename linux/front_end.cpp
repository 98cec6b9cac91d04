// Pieces of the Linux front end: the Win32 command line, screen sizes, and
// the display wrapper that ends a run after a number of loop passes.
#include "linux/front_end.h"

#include <cstdio>
#include <cstdlib>

namespace w32 {

namespace {

// The program ends an argument at any character of code 32 or less, so an
// argument holding one goes in double quotes. (A double quote itself has no
// escape in that syntax.)
std::string QuoteArgument(const std::string& argument) {
    // An empty argument counts as one that needs quotes: without them it would vanish between the
    // separating blanks.
    bool blank = argument.empty();
    for (char c : argument) {
        // The cast matters where char is signed: a byte such as 0x82 from Japanese text would be
        // -126, pass the test for 32 or less and put needless quotes round the argument.
        if (static_cast<unsigned char>(c) <= 32) blank = true;
    }
    return blank ? "\"" + argument + "\"" : argument;
}

// Ends the run after a number of polls: every call is forwarded to the
// real display, and once `limit` polls have passed the next poll brings a
// Terminate event.
class FrameLimitDisplay : public Display {
public:
    FrameLimitDisplay(std::unique_ptr<Display> inner, unsigned long limit)
        : inner_(std::move(inner)), limit_(limit) {}

    int ScreenWidth() override { return inner_->ScreenWidth(); }
    int ScreenHeight() override { return inner_->ScreenHeight(); }
    bool PaletteDisplay() override { return inner_->PaletteDisplay(); }
    NativeId CreateNative(const RECT& r, DWORD style, DWORD exStyle, const char* title) override {
        return inner_->CreateNative(r, style, exStyle, title);
    }
    void ShowNative(NativeId window, bool visible) override { inner_->ShowNative(window, visible); }
    void DestroyNative(NativeId window) override { inner_->DestroyNative(window); }
    bool ForeignWindow(NativeId number, RECT* r) override { return inner_->ForeignWindow(number, r); }
    Framebuffer* Pixels(NativeId window, POINT* origin) override { return inner_->Pixels(window, origin); }
    void Present(NativeId window, const RECT& area) override { inner_->Present(window, area); }
    bool PollEvent(DisplayEvent* event) override {
        // With a limit of 3, polls 1 to 3 go to the inner display; the fourth BeginPoll makes
        // polls_ 4, and the first PollEvent after it gives Terminate, ahead of whatever the inner
        // display has waiting. A limit of 0 ends the run at the first poll.
        if (polls_ > limit_ && !terminated_) {
            // Set before returning, so Terminate goes out once; later calls reach the inner
            // display again, and the program can still take its events while it closes down.
            terminated_ = true;
            *event = DisplayEvent();
            event->kind = EventKind::Terminate;
            return true;
        }
        return inner_->PollEvent(event);
    }
    std::uint32_t TickCount() override { return inner_->TickCount(); }
    std::uint64_t Microseconds() override { return inner_->Microseconds(); }
    bool VirtualClock() override { return inner_->VirtualClock(); }
    void SystemTime(SYSTEMTIME* time) override { inner_->SystemTime(time); }
    void BeginPoll() override {
        // Counted here and not in PollEvent, so the limit measures passes, however many events a
        // pass takes.
        ++polls_;
        inner_->BeginPoll();
    }
    void SetCursorVisible(bool visible) override { inner_->SetCursorVisible(visible); }
    int MessageBox(const char* text, const char* caption) override { return inner_->MessageBox(text, caption); }
    std::vector<NativeId> ForeignTopLevelWindows() override { return inner_->ForeignTopLevelWindows(); }
    bool ForeignWindowText(NativeId number, std::string* title, std::string* className) override {
        return inner_->ForeignWindowText(number, title, className);
    }
    void SetNativeText(NativeId window, const char* title) override { inner_->SetNativeText(window, title); }
    void SetNativeClass(NativeId window, const char* name) override { inner_->SetNativeClass(window, name); }
    void WaitForEvent(std::uint32_t milliseconds) override { inner_->WaitForEvent(milliseconds); }

private:
    std::unique_ptr<Display> inner_;
    unsigned long limit_;
    unsigned long polls_ = 0;
    bool terminated_ = false;
};

}  // namespace

std::string Win32CommandTail(const std::vector<std::string>& arguments) {
    std::string tail;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        if (i > 0) tail += ' ';
        tail += QuoteArgument(arguments[i]);
    }
    return tail;
}

std::string Win32CommandLine(const std::string& program, const std::vector<std::string>& arguments) {
    std::string line = QuoteArgument(program);
    // The blank is added only when arguments follow, so a bare program name gets no trailing
    // blank.
    if (!arguments.empty()) line += " " + Win32CommandTail(arguments);
    return line;
}

// The outputs are written only after all parts have parsed, so a refused text leaves the caller's
// variables as they were.
bool ParseScreenSize(const char* text, int* width, int* height, int* x, int* y) {
    if (text == nullptr) return false;
    const std::string_view all(text);
    const std::size_t times = all.find('x');
    const std::size_t plus = all.find('+');
    // A plus sign before the x must be refused here: for "1+2x3" the unsigned length plus - times
    // - 1 below would wrap round to a huge count.
    if (times == std::string_view::npos || (plus != std::string_view::npos && plus < times)) return false;
    // For "640x480+10+-5", times is 3 and plus is 7, so three characters from index 4 give "480".
    // Without a plus sign, npos serves as the count and takes the rest of the text.
    const std::string_view sizeEnd = all.substr(times + 1, plus == std::string_view::npos ? plus : plus - times - 1);
    long long w = 0, h = 0, px = 0, py = 0;
    if (!ParseDecimal(all.substr(0, times), 1, kLargestScreen, &w) || !ParseDecimal(sizeEnd, 1, kLargestScreen, &h)) {
        return false;
    }
    if (plus != std::string_view::npos) {
        // A caller that passes no x wants a size alone, so a position is an error for it, not
        // something to drop silently.
        if (x == nullptr) return false;
        const std::string_view position = all.substr(plus + 1);
        const std::size_t second = position.find('+');
        // Both coordinates are required. In "10+-5" the second plus sign splits off "10" and "-5",
        // the minus being part of the number.
        if (second == std::string_view::npos ||
            !ParseDecimal(position.substr(0, second), kLowestPosition, kHighestPosition, &px) ||
            !ParseDecimal(position.substr(second + 1), kLowestPosition, kHighestPosition, &py)) {
            return false;
        }
    }
    *width = static_cast<int>(w);
    *height = static_cast<int>(h);
    // Without a position in the text, these store 0, whatever the caller had there.
    if (x != nullptr) *x = static_cast<int>(px);
    if (y != nullptr) *y = static_cast<int>(py);
    return true;
}

// Takes ownership of the display, which then lives as long as the wrapper. It must not be null,
// since calls are forwarded without a check.
std::unique_ptr<Display> LimitPasses(std::unique_ptr<Display> display, unsigned long passes) {
    return std::make_unique<FrameLimitDisplay>(std::move(display), passes);
}

}  // namespace w32
