// The headless display: memory screen, virtual clock, scripted events,
// host windows (headless.h says how they behave).
// Limitations: no real time (the clock moves only with the polls), one
// screen-sized framebuffer for every window, no message box but a line on
// standard error. Depends on nothing but the standard library.
#include <algorithm>
#include <cstdio>
#include <ctime>

#include "winapi/core/kernel_host.h"
#include "winapi/core/windows.h"
#include "winapi/headless/headless.h"

namespace w32 {

namespace {

// The system palette's static colours of a 256-colour display: the first
// ten and the last ten entries.
const BYTE kStaticColours[20][3] = {
    {0x00, 0x00, 0x00}, {0x80, 0x00, 0x00}, {0x00, 0x80, 0x00}, {0x80, 0x80, 0x00}, {0x00, 0x00, 0x80},
    {0x80, 0x00, 0x80}, {0x00, 0x80, 0x80}, {0xC0, 0xC0, 0xC0}, {0xC0, 0xDC, 0xC0}, {0xA6, 0xCA, 0xF0},
    {0xFF, 0xFB, 0xF0}, {0xA0, 0xA0, 0xA4}, {0x80, 0x80, 0x80}, {0xFF, 0x00, 0x00}, {0x00, 0xFF, 0x00},
    {0xFF, 0xFF, 0x00}, {0x00, 0x00, 0xFF}, {0xFF, 0x00, 0xFF}, {0x00, 0xFF, 0xFF}, {0xFF, 0xFF, 0xFF},
};

// 2000-01-01 00:00:00 UTC: the date of a seeded run.
constexpr std::time_t kSeededEpoch = 946684800;

}  // namespace

// Fills the twenty fixed palette entries at both ends: rows 0 to 9 of the table go to entries 0 to
// 9, rows 10 to 19 to entries 246 to 255. Entries 10 to 245 stay as Resize leaves them. A negative
// width or height counts as 0.
HeadlessDisplay::HeadlessDisplay(const HeadlessOptions& options) : options_(options) {
    screen_.Resize(std::max(options.width, 0), std::max(options.height, 0), options.palette);
    for (int i = 0; i < 10; ++i) {
        screen_.palette[i] = PALETTEENTRY{kStaticColours[i][0], kStaticColours[i][1], kStaticColours[i][2], 0};
        screen_.palette[246 + i] =
            PALETTEENTRY{kStaticColours[10 + i][0], kStaticColours[10 + i][1], kStaticColours[10 + i][2], 0};
    }
    // Comes after the loop because the entries were written straight into the array.
    screen_.PaletteChanged();
}

int HeadlessDisplay::ScreenWidth() { return screen_.width; }
int HeadlessDisplay::ScreenHeight() { return screen_.height; }
bool HeadlessDisplay::PaletteDisplay() { return options_.palette; }

// Searches our own windows and the host windows alike, so callers that care must test `host`. The
// pointer leads into natives_ and is good only until a window is added or removed.
HeadlessDisplay::Native* HeadlessDisplay::Find(NativeId id) {
    for (Native& n : natives_) {
        if (n.id == id) return &n;
    }
    return nullptr;
}

const HeadlessDisplay::Native* HeadlessDisplay::Find(NativeId id) const {
    for (const Native& n : natives_) {
        if (n.id == id) return &n;
    }
    return nullptr;
}

// The window starts hidden until ShowNative. Numbers count up from 1 and are not handed out again
// after a window is destroyed; 0 is left free because Pixels takes it as the whole screen.
NativeId HeadlessDisplay::CreateNative(const RECT& screenRect, DWORD, DWORD, const char* title) {
    Native n;
    n.id = nextNative_++;
    n.rect = screenRect;
    n.title = title != nullptr ? title : "";
    natives_.push_back(n);
    return n.id;
}

void HeadlessDisplay::ShowNative(NativeId window, bool visible) {
    if (Native* n = Find(window)) n->shown = visible;
}

// Removes only our own windows and queues no event; a host's number is ignored here and goes
// through DestroyHostWindow.
void HeadlessDisplay::DestroyNative(NativeId window) {
    natives_.erase(std::remove_if(natives_.begin(), natives_.end(),
                                  [window](const Native& n) { return n.id == window && !n.host; }),
                   natives_.end());
}

bool HeadlessDisplay::ForeignWindow(NativeId number, RECT* screenRect) {
    const Native* n = Find(number);
    if (n == nullptr || !n->host) return false;
    if (screenRect != nullptr) *screenRect = n->rect;
    return true;
}

// Every window gets the same framebuffer and differs only in `origin`: with a window at left 100,
// top 50, its pixel (0, 0) is the screen's (100, 50). Nothing here clips to the window or asks
// whether it is shown. An unknown number gives null and leaves `origin` alone.
Framebuffer* HeadlessDisplay::Pixels(NativeId window, POINT* origin) {
    if (window == 0) {
        if (origin != nullptr) *origin = POINT{0, 0};
        return &screen_;
    }
    const Native* n = Find(window);
    if (n == nullptr) return nullptr;
    if (origin != nullptr) *origin = POINT{n->rect.left, n->rect.top};
    return &screen_;
}

// Drawing has already landed in screen_, so there is nothing to copy; the call is only counted and
// its area kept for tests.
void HeadlessDisplay::Present(NativeId, const RECT& area) {
    ++presents_;
    lastPresented_ = area;
}

// Compares with >=, so an event scheduled for a poll or time already past falls due at the next
// poll instead of being lost.
bool HeadlessDisplay::Due(const ScriptTime& when) const {
    return when.byTime ? clock_ >= when.value : polls_ >= when.value;
}

void HeadlessDisplay::BeginPoll() {
    ++polls_;
    // The first poll leaves the clock at 0, so poll n runs at (n - 1) * frameMs. With 16 ms steps
    // an event at 250ms waits for poll 17, when the clock reads 256.
    if (polls_ > 1) clock_ += options_.frameMs;
    // Scheduled events fall due in the order they were scheduled.
    for (auto it = scheduled_.begin(); it != scheduled_.end();) {
        if (!Due(it->when)) {
            ++it;
            continue;
        }
        // Copied before the erase, which destroys the element `it` points to.
        const ScriptedEvent e = *it;
        it = scheduled_.erase(it);
        // Tested before the event's kind, which plays no part for such an entry. DestroyHostWindow
        // changes natives_ and ready_ but not scheduled_, so `it` stays valid.
        if (e.destroyHost) {
            DestroyHostWindow(e.event.window);
        } else if (e.event.kind == EventKind::Exposed && e.event.window == 0) {
            // An exposure of window 0 becomes one event for each shown window, hosts included;
            // with none shown it vanishes.
            for (const Native& n : natives_) {
                if (!n.shown) continue;
                DisplayEvent exposed = e.event;
                exposed.window = n.id;
                // The area is relative to the window: a rectangle (100, 50, 420, 290) gives (0, 0,
                // 320, 240).
                exposed.area = RECT{0, 0, n.rect.right - n.rect.left, n.rect.bottom - n.rect.top};
                ready_.push_back(exposed);
            }
        } else {
            ready_.push_back(e.event);
        }
    }
}

// Hands out events first in, first out. When none is ready, `*event` is left untouched.
bool HeadlessDisplay::PollEvent(DisplayEvent* event) {
    if (ready_.empty()) return false;
    *event = ready_.front();
    ready_.erase(ready_.begin());
    return true;
}

// Returns at once in every case, without sleeping or moving the clock; a finite wait passes
// through the clock steps of later polls. 0xFFFFFFFF is the wait without a time limit.
void HeadlessDisplay::WaitForEvent(std::uint32_t milliseconds) {
    // Nothing scheduled, nothing queued, no timer: no message can ever come.
    // End the run instead of waiting for good.
    if (milliseconds != 0xFFFFFFFFu || !scheduled_.empty() || !ready_.empty() || stuck_) return;
    // Never cleared again, so the message and the Terminate event come at most once per display.
    stuck_ = true;
    std::fprintf(stderr, "%s: the headless run waits for input that will never come; ending it\n",
                 CurrentProgramNames().name.c_str());
    DisplayEvent terminate;
    terminate.kind = EventKind::Terminate;
    ready_.push_back(terminate);
}

std::uint32_t HeadlessDisplay::TickCount() { return clock_; }

void HeadlessDisplay::SystemTime(SYSTEMTIME* time) {
    if (options_.seeded) {
        // Added in 64 bits so the sum cannot wrap, and whole days carry into the date: seedMs
        // 86399990 with the clock at 16 gives 86400006 ms, which is 00:00:00.006 on 2 January
        // 2000.
        const std::uint64_t ms = static_cast<std::uint64_t>(options_.seedMs) + clock_;
        SystemTimeFromUtc(kSeededEpoch + static_cast<std::time_t>(ms / 1000), static_cast<unsigned>(ms % 1000), time);
        return;
    }
    HostSystemTime(time);
}

void HeadlessDisplay::SetCursorVisible(bool visible) { cursorVisible_ = visible; }

// Answers immediately, so a run never stops at a box. The text is recorded even when quiet; the
// caption is dropped.
int HeadlessDisplay::MessageBox(const char* text, const char*) {
    messageBoxes_.push_back(text != nullptr ? text : "");
    if (!quietMessageBoxes_) std::fprintf(stderr, "%s\n", text != nullptr ? text : "");
    return 1;  // IDOK
}

std::vector<NativeId> HeadlessDisplay::ForeignTopLevelWindows() {
    std::vector<NativeId> ids;
    for (const Native& n : natives_) {
        if (n.host) ids.push_back(n.id);
    }
    return ids;
}

bool HeadlessDisplay::ForeignWindowText(NativeId number, std::string* title, std::string* className) {
    const Native* n = Find(number);
    if (n == nullptr || !n->host) return false;
    if (title != nullptr) *title = n->title;
    if (className != nullptr) *className = n->className;
    return true;
}

// Works on any window in natives_, a host too; an unknown number is ignored.
void HeadlessDisplay::SetNativeText(NativeId window, const char* title) {
    if (Native* n = Find(window)) n->title = title != nullptr ? title : "";
}

void HeadlessDisplay::SetNativeClass(NativeId window, const char* className) {
    if (Native* n = Find(window)) n->className = className != nullptr ? className : "";
}

std::uint32_t HeadlessDisplay::PixelRgb(int x, int y) {
    // A point off the screen reads as 0, the same value as black.
    if (x < 0 || y < 0 || x >= screen_.width || y >= screen_.height) return 0;
    // Rows lie one after another: on a screen 640 wide, (3, 2) is pixel 1283.
    const std::size_t i = static_cast<std::size_t>(y) * static_cast<std::size_t>(screen_.width) + static_cast<std::size_t>(x);
    if (!screen_.indexed) return screen_.rgb[i] & 0x00FFFFFFu;
    const PALETTEENTRY& p = screen_.palette[screen_.index[i]];
    return (static_cast<std::uint32_t>(p.peRed) << 16) | (static_cast<std::uint32_t>(p.peGreen) << 8) | p.peBlue;
}

// Goes straight to ready_, past the handling in BeginPoll, so an exposure of window 0 queued here
// is not spread over the windows.
void HeadlessDisplay::Queue(const DisplayEvent& event) { ready_.push_back(event); }

void HeadlessDisplay::Schedule(const ScriptedEvent& scripted) { scheduled_.push_back(scripted); }

// Unlike one of our own windows, a host is shown from the start.
NativeId HeadlessDisplay::AddHostWindow(const RECT& screenRect, const char* title, const char* className) {
    Native n;
    n.id = nextHost_++;
    n.rect = screenRect;
    n.shown = true;
    n.host = true;
    n.title = title != nullptr ? title : "";
    n.className = className != nullptr ? className : "";
    natives_.push_back(n);
    return n.id;
}

void HeadlessDisplay::DestroyHostWindow(NativeId number) {
    const auto before = natives_.size();
    natives_.erase(std::remove_if(natives_.begin(), natives_.end(),
                                  [number](const Native& n) { return n.id == number && n.host; }),
                   natives_.end());
    // An unknown number, one of our own windows or a host already destroyed queues no Gone event.
    if (natives_.size() == before) return;
    // The host has left natives_ by now, so ForeignWindow already returns false for it when the
    // program reads this event.
    DisplayEvent gone;
    gone.kind = EventKind::Gone;
    gone.window = number;
    ready_.push_back(gone);
}

// Only the stored rectangle changes; no event reports the move.
void HeadlessDisplay::MoveHostWindow(NativeId number, const RECT& screenRect) {
    Native* n = Find(number);
    if (n != nullptr && n->host) n->rect = screenRect;
}

// `byTime` stays false, so the value counts polls. Only the press is scheduled, with no release
// after it.
void HeadlessDisplay::KeyAtPoll(std::uint32_t poll, UINT vk) {
    ScriptedEvent e;
    e.when.value = poll;
    e.event.kind = EventKind::KeyDown;
    e.event.vk = vk;
    Schedule(e);
}

// Counts hidden windows as well, but no hosts.
std::size_t HeadlessDisplay::NativeCount() const {
    return static_cast<std::size_t>(std::count_if(natives_.begin(), natives_.end(), [](const Native& n) { return !n.host; }));
}

bool HeadlessDisplay::NativeShown(NativeId window) const {
    const Native* n = Find(window);
    return n != nullptr && n->shown;
}

HeadlessDisplay& StartHeadless(const HeadlessOptions& options) {
    ResetUser();
    auto display = std::make_unique<HeadlessDisplay>(options);
    // Taken before the pointer is moved away. The current display owns the object, so the
    // reference lasts only as long as that display does.
    HeadlessDisplay& result = *display;
    SetDisplay(std::move(display));
    return result;
}

// The cast of a null pointer is null, so having no display at all also gives null.
HeadlessDisplay* CurrentHeadless() { return dynamic_cast<HeadlessDisplay*>(DisplayIfSet()); }

}  // namespace w32
