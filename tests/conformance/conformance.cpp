// The platform behaviours the program relies on, checked with the same
// expectations on the real Win32 API (built with MinGW-w64, run on Wine or
// Windows) and on our own Win32 subset (built for Linux, on the headless
// display).
//
//   conformance DIRECTORY   DIRECTORY: an empty scratch folder, given with
//                           its trailing separator, for the profile files
//                           (on Linux a temporary one when none is given).
//
// Prints one line a check and "N passed, N failed"; exits with 0 when all
// passed.
#include "winapi/win32.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "tests/conformance/conformance.h"

namespace {

int Passed = 0;
int Failed = 0;

void Check(bool ok, const std::string& what) {
    std::printf("%s: %s\n", ok ? "ok" : "FAILED", what.c_str());
    std::fflush(stdout);
    ++(ok ? Passed : Failed);
}

std::string Format(const char* format, long a, long b = 0) {
    char text[256];
    std::snprintf(text, sizeof text, format, a, b);
    return text;
}

std::string Directory;

std::string PathOf(const char* name) { return Directory + name; }

std::string ReadFile(const std::string& path) {
    std::string text;
    if (FILE* file = std::fopen(path.c_str(), "rb")) {
        char buffer[4096];
        std::size_t count;
        while ((count = std::fread(buffer, 1, sizeof buffer, file)) > 0) text.append(buffer, count);
        std::fclose(file);
    }
    return text;
}

void WriteFile(const std::string& path, const char* text) {
    if (FILE* file = std::fopen(path.c_str(), "wb")) {
        std::fputs(text, file);
        std::fclose(file);
    }
}

// The text with its line ends shown as \r and \n.
std::string Escaped(const std::string& text) {
    std::string shown;
    for (char c : text) shown += c == '\r' ? "\\r" : c == '\n' ? "\\n" : std::string(1, c);
    return shown;
}

// The text with CR LF line ends as LF; a text whose lines do not all end
// alike comes back with a mark that no expectation holds.
std::string Lines(const std::string& text) {
    std::string lines;
    int crlf = 0, lf = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
            ++crlf;
            continue;
        }
        if (text[i] == '\n') ++lf;
        lines += text[i];
    }
    return crlf && lf > crlf ? "(mixed line ends) " + lines : lines;
}

bool FileExists(const std::string& path) {
    FILE* file = std::fopen(path.c_str(), "rb");
    if (file) std::fclose(file);
    return file != nullptr;
}

// ---- profile files ---------------------------------------------------------

void CheckProfileReading() {
    const std::string path = PathOf("READ.INI");
    WriteFile(path,
              "[Vol1]\r\n"
              "Plain=42\r\n"
              "Negative=-25\r\n"
              "Blanks=   17\r\n"
              "  Spaced  =  9  \r\n"
              "Trailing=123abc\r\n"
              "Word=abc\r\n"
              "Plus=+5\r\n"
              "Empty=\r\n"
              "Zero=0\r\n"
              "Big=4294967295\r\n"
              "\r\n"
              "[Other]\r\n"
              "Plain=7\r\n");
    struct Case {
        const char* section;
        const char* key;
        int defaultValue;
        UINT expected;
        const char* what;
    };
    const Case cases[] = {
        {"Vol1", "Plain", 5, 42, "a plain number"},
        {"vol1", "PLAIN", 5, 42, "section and key names in another case"},
        {"Vol1", "Missing", 30, 30, "a missing key gives the default"},
        {"Vol1", "Missing", -3, static_cast<UINT>(-3), "a negative default comes back as it is"},
        {"Nowhere", "Plain", 20, 20, "a missing section gives the default"},
        {"Vol1", "Negative", 5, static_cast<UINT>(-25), "a negative number"},
        {"Vol1", "Blanks", 5, 17, "blanks before the number"},
        {"Vol1", "Spaced", 5, 9, "blanks around the key and the value"},
        {"Vol1", "Trailing", 5, 123, "text after the number is ignored"},
        {"Vol1", "Word", 5, 0, "text that is no number gives 0"},
        {"Vol1", "Plus", 5, 5, "a plus sign"},
        {"Vol1", "Zero", 5, 0, "zero"},
        {"Vol1", "Big", 5, 4294967295u, "the largest unsigned 32-bit number"},
        {"Other", "Plain", 5, 7, "the same key in another section"},
    };
    for (const Case& c : cases) {
        const UINT value = GetPrivateProfileIntA(c.section, c.key, c.defaultValue, path.c_str());
        Check(value == c.expected, std::string("GetPrivateProfileIntA, ") + c.what +
                                       Format(": %ld (found %ld)", static_cast<INT>(c.expected),
                                              static_cast<INT>(value)));
    }
    const UINT empty = GetPrivateProfileIntA("Vol1", "Empty", 5, path.c_str());
    Check(empty == 5, Format("GetPrivateProfileIntA, an empty value gives the default: 5 (found %ld)",
                             static_cast<INT>(empty)));
    Check(GetPrivateProfileIntA("Vol1", "Plain", 11, PathOf("NOFILE.INI").c_str()) == 11,
          "GetPrivateProfileIntA, a missing file gives the default");
    Check(!FileExists(PathOf("NOFILE.INI")), "reading a missing file does not create it");
}

void CheckProfileWriting() {
    const std::string fresh = PathOf("FRESH.INI");
    Check(WritePrivateProfileStringA("Vol1", "SphereSize", "30", fresh.c_str()) != 0,
          "WritePrivateProfileStringA into a missing file succeeds");
    // Windows ends the lines with CR LF; our layer on Linux may end them
    // with LF alone, the same throughout the file.
    Check(Lines(ReadFile(fresh)) == "[Vol1]\nSphereSize=30\n",
          "it creates the file with the section and the key: " + Escaped(ReadFile(fresh)));
    WritePrivateProfileStringA("Vol1", "ClearCheck", "1", fresh.c_str());
    WritePrivateProfileStringA("Vol1", "ClearTime", "-20", fresh.c_str());
    Check(Lines(ReadFile(fresh)) == "[Vol1]\nSphereSize=30\nClearCheck=1\nClearTime=-20\n",
          "further keys follow in the order written: " + Escaped(ReadFile(fresh)));
    Check(GetPrivateProfileIntA("Vol1", "ClearTime", 0, fresh.c_str()) == static_cast<UINT>(-20),
          "a written negative number reads back");

    const std::string kept = PathOf("KEPT.INI");
    WriteFile(kept,
              "; written by hand\r\n"
              "[Other]\r\n"
              "Key=1\r\n"
              "\r\n"
              "[Vol1]\r\n"
              "ClearTime=20\r\n"
              "Extra=yes\r\n"
              "\r\n"
              "[Last]\r\n"
              "Key=2\r\n");
    WritePrivateProfileStringA("Vol1", "ClearTime", "5", kept.c_str());
    WritePrivateProfileStringA("Vol1", "SphereSize", "40", kept.c_str());
    WritePrivateProfileStringA("vol1", "clearcheck", "0", kept.c_str());
    const std::string text = Lines(ReadFile(kept));
    std::printf("note: the rewritten file reads:\n%s", text.c_str());
    // The lines, in this order, each a whole line; other lines may lie
    // between them (blank lines are the platform's matter).
    const char* lines[] = {"; written by hand", "[Other]", "Key=1", "[Vol1]", "ClearTime=5",
                           "Extra=yes",          "SphereSize=40", "clearcheck=0", "[Last]", "Key=2"};
    std::size_t at = 0;
    bool inOrder = true;
    for (const char* line : lines) {
        const std::string whole = std::string(line) + "\n";
        std::size_t found = text.find(whole, at);
        while (found != std::string::npos && found != 0 && text[found - 1] != '\n') found = text.find(whole, found + 1);
        if (found == std::string::npos) {
            inOrder = false;
            std::printf("note: missing or out of order: %s\n", line);
            break;
        }
        at = found + whole.size();
    }
    Check(inOrder, "writing keeps comments and other sections, replaces a key in place and adds new keys "
                   "at the end of their section");
    Check(text.find("ClearTime=20") == std::string::npos, "the old value is gone");
    Check(GetPrivateProfileIntA("Vol1", "ClearTime", 0, kept.c_str()) == 5 &&
              GetPrivateProfileIntA("Last", "Key", 0, kept.c_str()) == 2,
          "the rewritten file reads back");
}

// ---- windows, messages, timers ----------------------------------------------

std::vector<UINT> Messages;
HWND CreatedWindow = nullptr;
bool PostQuitOnDestroy = false;

LRESULT CALLBACK RecordingProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_CREATE || message == WM_DESTROY || message == WM_TIMER) Messages.push_back(message);
    if (message == WM_CREATE) CreatedWindow = window;
    if (message == WM_DESTROY && PostQuitOnDestroy) PostQuitMessage(0);
    return DefWindowProcA(window, message, wParam, lParam);
}

const char kClassName[] = "TessivaneConformance";

bool RegisterTestClass() {
    WNDCLASSA windowClass;
    std::memset(&windowClass, 0, sizeof windowClass);
    windowClass.style = CS_HREDRAW | CS_VREDRAW;
    windowClass.lpfnWndProc = RecordingProc;
    windowClass.hInstance = GetModuleHandleA(nullptr);
    windowClass.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    windowClass.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
    windowClass.lpszClassName = kClassName;
    return (RegisterClassA(&windowClass) & 0xFFFF) != 0;
}

void CheckMessageOrder() {
    Messages.clear();
    PostQuitOnDestroy = true;
    HWND window = CreateWindowExA(0, kClassName, "configure", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr,
                                  GetModuleHandleA(nullptr), nullptr);
    Check(window != nullptr, "a hidden popup window is created");
    Check(Messages.size() == 1 && Messages[0] == WM_CREATE && CreatedWindow == window,
          "WM_CREATE reaches the window procedure inside CreateWindowExA, with the new window");
    DestroyWindow(window);
    Check(Messages.size() == 2 && Messages[1] == WM_DESTROY, "WM_DESTROY reaches it inside DestroyWindow");
    Check(!IsWindow(window), "the window is gone");
    MSG message;
    const BOOL got = PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE);
    Check(got && message.message == WM_QUIT && message.wParam == 0,
          "the next message taken is WM_QUIT with wParam 0");
    Check(!PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE), "then the queue is empty");
    PostQuitOnDestroy = false;
}

// Runs a polling loop, as the program does, until the first WM_TIMER or
// the time runs out; returns the milliseconds until it came, or -1.
long FirstTimerMessage(HWND window, UINT_PTR id, UINT period, DWORD limit, WPARAM* idSeen, LPARAM* lParamSeen) {
    const DWORD start = GetTickCount();
    SetTimer(window, id, period, nullptr);
    while (GetTickCount() - start < limit) {
        MSG message;
        if (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
            if (message.message == WM_TIMER && message.hwnd == window) {
                *idSeen = message.wParam;
                *lParamSeen = message.lParam;
                KillTimer(window, id);
                return static_cast<long>(GetTickCount() - start);
            }
            TranslateMessage(&message);
            DispatchMessageA(&message);
        }
    }
    KillTimer(window, id);
    return -1;
}

void CheckTimers() {
    HWND window = CreateWindowExA(0, kClassName, "timer", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr,
                                  GetModuleHandleA(nullptr), nullptr);
    WPARAM id = 0;
    LPARAM lParam = -1;
    const long first = FirstTimerMessage(window, 1, 300, 3000, &id, &lParam);
    std::printf("note: a timer of 300 ms first came after %ld ms\n", first);
    Check(first >= 250 && first < 2000, "a timer's first message comes after its period, not at once");
    Check(id == 1 && lParam == 0, "it carries the timer's identifier and no callback");
    const long zero = FirstTimerMessage(window, 1, 0, 3000, &id, &lParam);
    std::printf("note: a timer of 0 ms first came after %ld ms\n", zero);
    Check(zero >= 0 && zero < 1000, "a timer with a period of 0 fires soon");
    Check(SetTimer(window, 1, 1000, nullptr) == 1, "SetTimer with a window answers the identifier");
    Check(KillTimer(window, 1) != 0, "KillTimer of an armed timer succeeds");
    Check(KillTimer(window, 1) == 0, "KillTimer of a killed timer fails");
    DestroyWindow(window);
}

// The frame pace's wait: it returns at once for a message already in the
// queue (MWMO_INPUTAVAILABLE: even one a peek has seen), else when its time
// is up; and the performance counter it is timed by.
void CheckWaits() {
    LARGE_INTEGER frequency;
    LARGE_INTEGER before;
    LARGE_INTEGER after;
    Check(QueryPerformanceFrequency(&frequency) && frequency.QuadPart >= 1000,
          "QueryPerformanceFrequency gives a counter of at least 1000 a second");
    HWND window = CreateWindowExA(0, kClassName, "wait", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr,
                                  GetModuleHandleA(nullptr), nullptr);
    MSG message;
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&message);
    QueryPerformanceCounter(&before);
    const DWORD idle = MsgWaitForMultipleObjectsEx(0, nullptr, 30, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
    QueryPerformanceCounter(&after);
    std::printf("note: a wait of 30 ms with nothing to come took %ld ms\n",
                static_cast<long>((after.QuadPart - before.QuadPart) * 1000 / frequency.QuadPart));
    Check(idle == WAIT_TIMEOUT, "MsgWaitForMultipleObjectsEx with nothing to come times out");
    Check(after.QuadPart >= before.QuadPart, "the performance counter does not go back");

    PostMessageA(window, WM_USER + 1, 0, 0);
    Check(PeekMessageA(&message, nullptr, 0, 0, PM_NOREMOVE) && message.message == WM_USER + 1,
          "a posted message waits in the queue");
    QueryPerformanceCounter(&before);
    const DWORD ready = MsgWaitForMultipleObjectsEx(0, nullptr, 5000, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
    QueryPerformanceCounter(&after);
    Check(ready == WAIT_OBJECT_0, "MsgWaitForMultipleObjectsEx finds a message already seen");
    Check((after.QuadPart - before.QuadPart) < frequency.QuadPart, "and returns at once");
    Check(PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE) && message.message == WM_USER + 1,
          "the wait leaves the message in the queue");
    Check(timeBeginPeriod(1) == TIMERR_NOERROR && timeEndPeriod(1) == TIMERR_NOERROR,
          "the timer resolution of 1 ms can be asked for");
    DestroyWindow(window);
}

// ---- drawing -----------------------------------------------------------------

const int kWidth = 64;
const int kHeight = 48;

struct Dib {
    BITMAPINFOHEADER header;
    RGBQUAD colours[256];
    BYTE bits[8 * 4];  // 8 x 4 pixels, rows bottom-up
};

void MakeDib(Dib* dib, const BYTE rows[4][8], const COLORREF* colours, int count) {
    std::memset(dib, 0, sizeof *dib);
    dib->header.biSize = sizeof(BITMAPINFOHEADER);
    dib->header.biWidth = 8;
    dib->header.biHeight = 4;
    dib->header.biPlanes = 1;
    dib->header.biBitCount = 8;
    dib->header.biCompression = BI_RGB;
    dib->header.biClrUsed = 0;
    for (int i = 0; i < count; ++i) {
        dib->colours[i].rgbRed = GetRValue(colours[i]);
        dib->colours[i].rgbGreen = GetGValue(colours[i]);
        dib->colours[i].rgbBlue = GetBValue(colours[i]);
    }
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 8; ++x) dib->bits[(3 - y) * 8 + x] = rows[y][x];
}

void Fill(HDC dc, int left, int top, int right, int bottom, COLORREF colour) {
    RECT rect = {left, top, right, bottom};
    HBRUSH brush = CreateSolidBrush(colour);
    FillRect(dc, &rect, brush);
    DeleteObject(brush);
}

std::string Hex(COLORREF colour) {
    char text[16];
    std::snprintf(text, sizeof text, "%06lx", static_cast<unsigned long>(colour & 0xFFFFFF));
    return text;
}

void CheckDrawing() {
    HWND window = CreateWindowExA(WS_EX_TOPMOST | WS_EX_TOOLWINDOW, kClassName, "drawing", WS_POPUP, 0, 0, kWidth,
                                  kHeight, nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
    ShowWindow(window, SW_SHOW);
    UpdateWindow(window);
    HDC dc = GetDC(window);
    Check(GetDeviceCaps(dc, BITSPIXEL) >= 24, "the window's device context is true-colour");

    // FillRect: clipped to the window, the right and bottom edges excluded;
    // a rectangle with no width fills nothing, one with its right edge left
    // of its left edge fills the rectangle between the two.
    const COLORREF white = RGB(255, 255, 255), black = RGB(0, 0, 0), red = RGB(255, 0, 0);
    Fill(dc, 0, 0, kWidth, kHeight, black);
    Fill(dc, -10, -10, 5, 5, white);
    Fill(dc, 20, 20, 20, 30, red);
    Fill(dc, 30, 30, 25, 35, red);
    Fill(dc, kWidth - 3, kHeight - 2, kWidth + 50, kHeight + 50, red);
    struct Probe {
        int x, y;
        COLORREF expected;
        const char* what;
    };
    const Probe fills[] = {
        {0, 0, white, "FillRect past the top-left corner fills the corner"},
        {4, 4, white, "FillRect fills up to right - 1, bottom - 1"},
        {5, 4, black, "FillRect leaves the right edge"},
        {4, 5, black, "FillRect leaves the bottom edge"},
        {20, 25, black, "FillRect with no width fills nothing"},
        {27, 32, red, "FillRect with right < left fills between the two edges"},
        {31, 32, black, "FillRect with right < left fills nothing right of its left edge"},
        {kWidth - 1, kHeight - 1, red, "FillRect past the bottom-right corner fills the corner"},
        {kWidth - 4, kHeight - 1, black, "FillRect starts at its left edge"},
    };
    for (const Probe& p : fills) {
        const COLORREF found = GetPixel(dc, p.x, p.y);
        Check(found == p.expected, std::string(p.what) + Format(" (%ld, %ld)", p.x, p.y) + ": " + Hex(p.expected) +
                                       " (found " + Hex(found) + ")");
    }

    // The sprite's two blits: the mask with SRCAND, then the image with
    // SRCPAINT, from 8-bit bottom-up DIBs, at 1:1, partly off the window.
    const COLORREF background = RGB(0x40, 0x80, 0xC0);
    Fill(dc, 0, 0, kWidth, kHeight, background);
    const BYTE maskRows[4][8] = {{0, 0, 1, 1, 2, 2, 0, 0},
                                 {0, 0, 1, 1, 2, 2, 0, 0},
                                 {1, 1, 1, 1, 1, 1, 1, 1},
                                 {2, 2, 2, 2, 2, 2, 2, 2}};
    const COLORREF maskColours[] = {RGB(0, 0, 0), RGB(255, 255, 255), RGB(0x0F, 0xF0, 0xFF)};
    const BYTE imageRows[4][8] = {{3, 3, 0, 0, 1, 1, 2, 2},
                                  {3, 3, 0, 0, 1, 1, 2, 2},
                                  {0, 0, 0, 0, 0, 0, 0, 0},
                                  {1, 1, 1, 1, 1, 1, 1, 1}};
    const COLORREF imageColours[] = {RGB(0, 0, 0), RGB(0x11, 0x22, 0x33), RGB(0xFF, 0x00, 0x80), RGB(0x20, 0x40, 0x60)};
    Dib mask, image;
    MakeDib(&mask, maskRows, maskColours, 3);
    MakeDib(&image, imageRows, imageColours, 4);
    const int x0 = 10, y0 = 10;
    SetStretchBltMode(dc, COLORONCOLOR);
    StretchDIBits(dc, x0, y0, 8, 4, 0, 0, 8, 4, mask.bits, reinterpret_cast<BITMAPINFO*>(&mask), DIB_RGB_COLORS,
                  SRCAND);
    StretchDIBits(dc, x0, y0, 8, 4, 0, 0, 8, 4, image.bits, reinterpret_cast<BITMAPINFO*>(&image), DIB_RGB_COLORS,
                  SRCPAINT);
    // The same pair with the sprite's left half off the window.
    StretchDIBits(dc, -4, 30, 8, 4, 0, 0, 8, 4, mask.bits, reinterpret_cast<BITMAPINFO*>(&mask), DIB_RGB_COLORS,
                  SRCAND);
    StretchDIBits(dc, -4, 30, 8, 4, 0, 0, 8, 4, image.bits, reinterpret_cast<BITMAPINFO*>(&image), DIB_RGB_COLORS,
                  SRCPAINT);
    // Background AND mask colour, OR image colour.
    const COLORREF combined = RGB((0x40 & 0x0F) | 0x11, (0x80 & 0xF0) | 0x22, (0xC0 & 0xFF) | 0x33);
    const Probe blits[] = {
        {x0 + 0, y0 + 0, RGB(0x20, 0x40, 0x60), "black mask, image colour: the image"},
        {x0 + 2, y0 + 0, background, "white mask, black image: the background stays"},
        {x0 + 4, y0 + 1, combined, "mask colour ANDs, image colour ORs"},
        {x0 + 6, y0 + 1, RGB(0xFF, 0x00, 0x80), "black mask, another image colour"},
        {x0 + 3, y0 + 2, background, "white mask row, black image row"},
        {x0 + 5, y0 + 3, combined, "the DIB's first row in memory is its bottom row"},
        {x0 + 8, y0 + 0, background, "nothing right of the sprite"},
        {x0, y0 + 4, background, "nothing below the sprite"},
        {0, 30, combined, "sprite cut at the window's left edge: its fifth column at x 0"},
        {2, 31, RGB(0xFF, 0x00, 0x80), "sprite cut at the window's left edge: its seventh column at x 2"},
        {4, 30, background, "sprite cut at the window's left edge: nothing past its end"},
    };
    for (const Probe& p : blits) {
        const COLORREF found = GetPixel(dc, p.x, p.y);
        Check(found == p.expected, std::string("StretchDIBits: ") + p.what + Format(" (%ld, %ld)", p.x, p.y) + ": " +
                                       Hex(p.expected) + " (found " + Hex(found) + ")");
    }
    ReleaseDC(window, dc);
    DestroyWindow(window);
}

// ---- extended reals ----------------------------------------------------------

// The heading and the colour cycle are worked out in 80-bit extended reals;
// the processor must compute them with their full 64-bit mantissa (the x87
// unit's precision control at extended, not cut to double's 53 bits).
void CheckExtendedReals() {
    Check(sizeof(long double) >= 10, "long double is the 80-bit extended real");
    volatile long double one = 1.0L;
    volatile long double tiny = 1.0L / 4294967296.0L / 2147483648.0L;  // 2^-63
    volatile long double sum = one + tiny;
    Check(sum != one, "long double sums keep a 64-bit mantissa at run time");
    volatile long double third = one / 3.0L;
    volatile double thirdDouble = 1.0 / 3.0;
    Check(third != static_cast<long double>(thirdDouble), "long double quotients are not rounded to double");
}

}  // namespace

int RunConformance(const char* directory) {
    Directory = directory;
    CheckExtendedReals();
    CheckProfileReading();
    CheckProfileWriting();
    Check(RegisterTestClass(), "the test window class is registered");
    CheckMessageOrder();
    CheckTimers();
    CheckWaits();
    CheckDrawing();
    std::printf("%d passed, %d failed\n", Passed, Failed);
    return Failed == 0 ? 0 : 1;
}

#ifdef _WIN32
int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: conformance DIRECTORY\n");
        return 2;
    }
    return RunConformance(argv[1]);
}
#else
#include <ftw.h>
#include <unistd.h>

#include <cstdlib>

#include "winapi/headless/headless.h"

int main(int argc, char** argv) {
    w32::HeadlessOptions options;
    options.width = 640;
    options.height = 480;
    w32::StartHeadless(options);
    if (argc == 2) return RunConformance(argv[1]);
    const char* base = std::getenv("TMPDIR");
    std::string scratch = std::string(base && *base ? base : "/tmp") + "/tessivane-conformance-XXXXXX";
    if (!mkdtemp(&scratch[0])) {
        std::perror("mkdtemp");
        return 2;
    }
    const int result = RunConformance((scratch + "/").c_str());
    nftw(scratch.c_str(), [](const char* path, const struct stat*, int, struct FTW*) { return remove(path); }, 8,
         FTW_DEPTH | FTW_PHYS);
    return result;
}
#endif
