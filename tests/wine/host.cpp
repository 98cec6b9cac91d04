// A stand-in for the system's screen-saver host, for the tests on Wine.
//
//   host preview SAVER FILE   makes a preview window, prints where its client
//                             area lies on the screen, starts "SAVER /p HWND",
//                             waits until FILE exists (the test has seen the
//                             saver's pixels on the screen), destroys the
//                             window and checks that the saver ends with 0.
//   host dialog SAVER SWITCH [ja|en]
//                             starts "SAVER SWITCH" (/c or /a), finds its
//                             dialog, checks its caption and its controls'
//                             texts in that language (Japanese unless told),
//                             closes it and checks that the saver ends with 0.
//   host message SAVER TEXT ARGS...
//                             starts "SAVER ARGS...", finds its message box,
//                             checks its text, presses OK and checks that the
//                             saver ends with 0.
//   host icon SAVER           loads the saver's icon at both of its sizes.
//   host strings SAVER        reads string 1 in both languages.
//   host saver DEPTH          checks the running full-screen saver's window,
//                             the screen's depth (8: a 256-entry palette)
//                             and the ANSI code page (932).
//
// Prints one line a check and exits with 0 when every check passed.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <string>

#include "tests/wine/process_dialog.h"

namespace {

int Failures = 0;

void Check(bool ok, const char* what) {
    std::printf("%s: %s\n", ok ? "ok" : "FAILED", what);
    std::fflush(stdout);
    if (!ok) ++Failures;
}

void PumpFor(DWORD milliseconds) {
    DWORD start = GetTickCount();
    do {
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
        Sleep(10);
    } while (GetTickCount() - start < milliseconds);
}

bool StartSaver(const char* saver, const char* arguments, PROCESS_INFORMATION* process) {
    char commandLine[1024];
    std::snprintf(commandLine, sizeof commandLine, "\"%s\" %s", saver, arguments);
    STARTUPINFOA startup;
    std::memset(&startup, 0, sizeof startup);
    startup.cb = sizeof startup;
    std::memset(process, 0, sizeof *process);
    return CreateProcessA(nullptr, commandLine, nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                          &startup, process) != 0;
}

// Waits for the saver to end, pumping this thread's messages meanwhile;
// returns its exit code, or -1 when it is still running after the time.
long WaitForExit(const PROCESS_INFORMATION& process, DWORD milliseconds) {
    DWORD start = GetTickCount();
    while (GetTickCount() - start < milliseconds) {
        if (WaitForSingleObject(process.hProcess, 0) == WAIT_OBJECT_0) {
            DWORD code = 0;
            GetExitCodeProcess(process.hProcess, &code);
            return static_cast<long>(code);
        }
        PumpFor(20);
    }
    return -1;
}

void EndSaver(PROCESS_INFORMATION& process) {
    if (WaitForSingleObject(process.hProcess, 0) != WAIT_OBJECT_0) TerminateProcess(process.hProcess, 99);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
}

// ---- preview -------------------------------------------------------------

const COLORREF kPreviewBackground = RGB(255, 255, 255);

LRESULT CALLBACK PreviewProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return DefWindowProcW(window, message, wParam, lParam);
}

int RunPreview(const char* saver, const char* signalFile) {
    WNDCLASSW windowClass;
    std::memset(&windowClass, 0, sizeof windowClass);
    windowClass.lpfnWndProc = PreviewProc;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.hbrBackground = CreateSolidBrush(kPreviewBackground);
    windowClass.lpszClassName = L"TessivaneTestPreview";
    RegisterClassW(&windowClass);
    HWND preview = CreateWindowExW(0, L"TessivaneTestPreview", L"preview host", WS_OVERLAPPEDWINDOW | WS_VISIBLE,
                                   40, 40, 320, 260, nullptr, nullptr, windowClass.hInstance, nullptr);
    Check(preview != nullptr, "preview window created");
    if (!preview) return 1;
    UpdateWindow(preview);
    PumpFor(300);
    RECT client;
    GetClientRect(preview, &client);
    POINT origin = {0, 0};
    ClientToScreen(preview, &origin);
    std::printf("preview at %ld %ld %ld %ld\n", origin.x, origin.y, client.right, client.bottom);
    std::fflush(stdout);

    char arguments[64];
    std::snprintf(arguments, sizeof arguments, "/p %lu",
                  static_cast<unsigned long>(reinterpret_cast<ULONG_PTR>(preview)));
    PROCESS_INFORMATION process;
    bool started = StartSaver(saver, arguments, &process);
    Check(started, "saver started with /p and the window's number");
    if (!started) return 1;

    // The saver draws on the screen through this window's device context;
    // the test watches the screen and says when it has seen the pixels.
    bool seen = false;
    for (DWORD start = GetTickCount(); GetTickCount() - start < 20000 && !seen;) {
        PumpFor(50);
        seen = GetFileAttributesA(signalFile) != INVALID_FILE_ATTRIBUTES;
    }
    Check(seen, "the test saw the saver's pixels in the preview window");
    HWND child = FindWindowExA(preview, nullptr, "Tessivane Vol.1", "screensaver");
    Check(child != nullptr, "the saver's window is a child of the preview window");
    if (child) {
        RECT rect;
        GetWindowRect(child, &rect);
        Check(rect.right == rect.left && rect.bottom == rect.top, "the child window has no size");
        Check(!IsWindowVisible(child), "the child window is not shown");
    }
    Check(WaitForSingleObject(process.hProcess, 0) == WAIT_TIMEOUT, "the preview runs on");

    DestroyWindow(preview);
    long code = WaitForExit(process, 5000);
    std::printf("exit code: %ld\n", code);
    Check(code == 0, "the saver ends with exit code 0 once the preview window is gone");
    EndSaver(process);
    return Failures == 0 ? 0 : 1;
}

// ---- dialogs -------------------------------------------------------------

struct ControlExpectation {
    int id;
    const char* className;
    const wchar_t* text;
};

// Captions and texts, as UTF-16 escapes of the dialog templates' texts, in
// both languages of the templates.
struct DialogExpectation {
    const wchar_t* caption;
    const ControlExpectation* controls;
    int count;
};

const ControlExpectation kAboutJapanese[] = {
    {1, "Button", L"OK"},
    {2, "Button", L"\uff77\uff6c\uff9d\uff7e\uff99"},
    {-1, "Button", L"\u5927\u304d\u3055(&S)"},
    {104, "msctls_trackbar32", nullptr},
    {-1, "Button", L"\u753b\u9762\u6d88\u53bb(&C)"},
    {102, "Button", L"\u4e00\u5b9a\u6642\u9593\u3054\u3068\u306b\u753b\u9762\u6d88\u53bb\u3059\u308b"},
    {103, "Edit", nullptr},
    {105, "msctls_updown32", nullptr},
    {-1, "Static", L"\u79d2 (1\uff5e120)"},
    {-1, "Static", L"\u5927"},
    {-1, "Static", L"\u5c0f"},
};

const ControlExpectation kPasswordJapanese[] = {
    {-1, "Static", L"\uff8a\uff9f\uff7d\uff9c\uff70\uff84\uff9e\u6a5f\u80fd\u306b\u306f\u5bfe\u5fdc\u3057\u3066\u3044\u307e\u305b\u3093\uff0e"},
    {1, "Button", L"OK"},
};

const DialogExpectation kJapanese[] = {
    {L"Tessivane Vol.1\u306e\u8a2d\u5b9a", kAboutJapanese, sizeof kAboutJapanese / sizeof kAboutJapanese[0]},
    {L"Tessivane Vol.1", kPasswordJapanese, sizeof kPasswordJapanese / sizeof kPasswordJapanese[0]},
};

const ControlExpectation kAboutEnglish[] = {
    {1, "Button", L"OK"},
    {2, "Button", L"Cancel"},
    {-1, "Button", L"&Size"},
    {104, "msctls_trackbar32", nullptr},
    {-1, "Button", L"&Clear screen"},
    {102, "Button", L"Clear the screen at intervals"},
    {103, "Edit", nullptr},
    {105, "msctls_updown32", nullptr},
    {-1, "Static", L"seconds (1-120)"},
    {-1, "Static", L"Large"},
    {-1, "Static", L"Small"},
};

const ControlExpectation kPasswordEnglish[] = {
    {-1, "Static", L"This screen saver has no password function."},
    {1, "Button", L"OK"},
};

const DialogExpectation kEnglish[] = {
    {L"Tessivane Vol.1 Settings", kAboutEnglish, sizeof kAboutEnglish / sizeof kAboutEnglish[0]},
    {L"Tessivane Vol.1", kPasswordEnglish, sizeof kPasswordEnglish / sizeof kPasswordEnglish[0]},
};

// The saver's dialog or message box, within the time; null without one.
HWND WaitForBox(const PROCESS_INFORMATION& process, DWORD milliseconds) {
    HWND found = nullptr;
    for (DWORD start = GetTickCount(); GetTickCount() - start < milliseconds && !found;) {
        PumpFor(100);
        found = VisibleDialogOfProcess(process.dwProcessId);
    }
    return found;
}

// A UTF-16 text as UTF-8, for the log.
std::string Utf8(const wchar_t* text) {
    char out[512] = "";
    WideCharToMultiByte(CP_UTF8, 0, text, -1, out, sizeof out, nullptr, nullptr);
    return out;
}

void CheckControls(HWND dialog, const ControlExpectation* expected, int count) {
    int index = 0;
    for (HWND control = GetWindow(dialog, GW_CHILD); control; control = GetWindow(control, GW_HWNDNEXT), ++index) {
        if (index >= count) continue;
        char className[64] = "";
        GetClassNameA(control, className, sizeof className);
        int id = static_cast<int>(static_cast<short>(GetDlgCtrlID(control)));
        char what[240];
        std::snprintf(what, sizeof what, "control %d: id %d (found %d), class %s (found %s)", index + 1,
                      expected[index].id, id, expected[index].className, className);
        Check(id == expected[index].id && lstrcmpiA(className, expected[index].className) == 0, what);
        if (expected[index].text) {
            wchar_t text[128] = L"";
            GetWindowTextW(control, text, 128);
            std::snprintf(what, sizeof what, "control %d: its text (found \"%s\")", index + 1, Utf8(text).c_str());
            Check(std::wcscmp(text, expected[index].text) == 0, what);
        }
    }
    char what[80];
    std::snprintf(what, sizeof what, "%d controls (found %d)", count, index);
    Check(index == count, what);
}

int RunDialog(const char* saver, const char* runSwitch, const DialogExpectation* language) {
    bool settings = std::strcmp(runSwitch, "/c") == 0;
    const DialogExpectation& expected = language[settings ? 0 : 1];
    std::printf("ANSI code page %u, user interface language %#x\n", GetACP(), GetUserDefaultUILanguage());
    PROCESS_INFORMATION process;
    bool started = StartSaver(saver, runSwitch, &process);
    Check(started, "saver started");
    if (!started) return 1;
    HWND dialog = WaitForBox(process, 15000);
    Check(dialog != nullptr, settings ? "the settings dialog is open" : "the password notice is open");
    if (dialog) {
        wchar_t caption[128] = L"";
        GetWindowTextW(dialog, caption, 128);
        char what[240];
        std::snprintf(what, sizeof what, "its caption (found \"%s\")", Utf8(caption).c_str());
        Check(std::wcscmp(caption, expected.caption) == 0, what);
        CheckControls(dialog, expected.controls, expected.count);
        PostMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
        if (!settings) {
            PumpFor(700);
            Check(IsWindow(dialog) && WaitForSingleObject(process.hProcess, 0) == WAIT_TIMEOUT,
                  "the cancel command leaves the notice open");
            PostMessageW(dialog, WM_COMMAND, IDOK, 0);
        }
    }
    long code = WaitForExit(process, 5000);
    std::printf("exit code: %ld\n", code);
    Check(code == 0, "the saver ends with exit code 0 once the dialog is closed");
    EndSaver(process);
    return Failures == 0 ? 0 : 1;
}

// ---- the running saver ---------------------------------------------------

int RunSaverCheck(int depth) {
    Check(GetACP() == 932, "the ANSI code page is 932");
    HDC screen = GetDC(nullptr);
    int bits = GetDeviceCaps(screen, BITSPIXEL);
    int palette = GetDeviceCaps(screen, SIZEPALETTE);
    bool palettized = (GetDeviceCaps(screen, RASTERCAPS) & RC_PALETTE) != 0;
    ReleaseDC(nullptr, screen);
    std::printf("screen: %d bits a pixel, palette of %d, %s\n", bits, palette, palettized ? "palette device" : "no palette");
    if (depth == 8)
        Check(bits == 8 && palettized && palette == 256, "the screen is a palette device of 256 entries");
    else
        Check(bits >= 24 && !palettized, "the screen is a true-colour device");
    HWND saver = FindWindowA("Tessivane Vol.1", "screensaver");
    Check(saver != nullptr, "a full-screen saver window is found by class and title");
    if (!saver) return 1;
    RECT rect;
    GetWindowRect(saver, &rect);
    std::printf("saver window: %ld,%ld-%ld,%ld; screen %dx%d\n", rect.left, rect.top, rect.right, rect.bottom,
                GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN));
    Check(rect.left == 0 && rect.top == 0 && rect.right == GetSystemMetrics(SM_CXSCREEN) &&
              rect.bottom == GetSystemMetrics(SM_CYSCREEN),
          "the saver window covers the screen");
    Check(IsWindowVisible(saver) != 0, "the saver window is shown");
    LONG exStyle = GetWindowLongA(saver, GWL_EXSTYLE);
    Check((exStyle & (WS_EX_TOPMOST | WS_EX_TOOLWINDOW)) == (WS_EX_TOPMOST | WS_EX_TOOLWINDOW),
          "the saver window is a topmost tool window");
    Check((GetWindowLongA(saver, GWL_STYLE) & WS_POPUP) != 0, "the saver window is a popup");
    return Failures == 0 ? 0 : 1;
}

// ---- message boxes ---------------------------------------------------------

int RunMessageCheck(const char* saver, const char* text, int argc, char** argv) {
    std::string arguments;
    for (int i = 0; i < argc; ++i) arguments += std::string(i ? " " : "") + argv[i];
    PROCESS_INFORMATION process;
    bool started = StartSaver(saver, arguments.c_str(), &process);
    Check(started, "saver started");
    if (!started) return 1;
    HWND box = WaitForBox(process, 15000);
    char what[160];
    std::snprintf(what, sizeof what, "\"%s\" shows a message box", arguments.c_str());
    Check(box != nullptr, what);
    if (box) {
        char shown[128] = "";
        GetDlgItemTextA(box, 0xFFFF, shown, sizeof shown);
        std::snprintf(what, sizeof what, "its text is \"%s\" (found \"%s\")", text, shown);
        Check(std::strcmp(shown, text) == 0, what);
        PostMessageA(box, WM_COMMAND, IDOK, 0);
    }
    long code = WaitForExit(process, 5000);
    std::printf("exit code: %ld\n", code);
    Check(code == 0, "the saver ends with exit code 0 once the box is closed");
    EndSaver(process);
    return Failures == 0 ? 0 : 1;
}

// ---- the icon ----------------------------------------------------------------

int RunIconCheck(const char* saver) {
    HMODULE module = LoadLibraryExA(saver, nullptr, LOAD_LIBRARY_AS_DATAFILE);
    Check(module != nullptr, "the saver's file opens as a module");
    if (!module) return 1;
    const int sizes[] = {32, 16};
    for (int size : sizes) {
        HICON icon = static_cast<HICON>(LoadImageA(module, "WindowIcon", IMAGE_ICON, size, size, 0));
        ICONINFO info;
        BITMAP colour;
        bool ok = icon && GetIconInfo(icon, &info) && GetObjectA(info.hbmColor, sizeof colour, &colour) &&
                  colour.bmWidth == size && colour.bmHeight == size;
        char what[80];
        std::snprintf(what, sizeof what, "the icon WindowIcon loads at %d x %d", size, size);
        Check(ok, what);
    }
    FreeLibrary(module);
    return Failures == 0 ? 0 : 1;
}

// String 1, the saver's name in the system's list, in both languages of
// the file's string table.
int RunStringsCheck(const char* saver) {
    HMODULE module = LoadLibraryExA(saver, nullptr, LOAD_LIBRARY_AS_DATAFILE);
    Check(module != nullptr, "the saver's file opens as a module");
    if (!module) return 1;
    const WORD languages[] = {MAKELANGID(LANG_JAPANESE, SUBLANG_DEFAULT), MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US)};
    for (WORD language : languages) {
        // Strings 0 to 15 make block 1: a count and UTF-16 units each.
        HRSRC found = FindResourceExW(module, reinterpret_cast<LPCWSTR>(RT_STRING), MAKEINTRESOURCEW(1), language);
        const WORD* block = found ? static_cast<const WORD*>(LockResource(LoadResource(module, found))) : nullptr;
        std::wstring text;
        if (block) {
            const WORD* at = block + 1 + block[0];  // past string 0
            text.assign(reinterpret_cast<const wchar_t*>(at + 1), *at);
        }
        char what[120];
        std::snprintf(what, sizeof what, "string 1 in language %#x is \"Tessivane Vol.1\" (found \"%s\")", language,
                      Utf8(text.c_str()).c_str());
        Check(text == L"Tessivane Vol.1", what);
    }
    wchar_t loaded[64] = L"";
    LoadStringW(module, 1, loaded, 64);
    Check(std::wcscmp(loaded, L"Tessivane Vol.1") == 0, "LoadStringW gives string 1 in the system's language");
    FreeLibrary(module);
    return Failures == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 4 && std::strcmp(argv[1], "preview") == 0) return RunPreview(argv[2], argv[3]);
    if ((argc == 4 || argc == 5) && std::strcmp(argv[1], "dialog") == 0) {
        return RunDialog(argv[2], argv[3], argc == 5 && std::strcmp(argv[4], "en") == 0 ? kEnglish : kJapanese);
    }
    if (argc >= 4 && std::strcmp(argv[1], "message") == 0) return RunMessageCheck(argv[2], argv[3], argc - 4, argv + 4);
    if (argc == 3 && std::strcmp(argv[1], "icon") == 0) return RunIconCheck(argv[2]);
    if (argc == 3 && std::strcmp(argv[1], "strings") == 0) return RunStringsCheck(argv[2]);
    if (argc == 3 && std::strcmp(argv[1], "saver") == 0) return RunSaverCheck(std::atoi(argv[2]));
    std::fprintf(stderr, "usage: host preview SAVER FILE | host dialog SAVER /c|/a [ja|en] | host message SAVER TEXT ARGS... | host icon SAVER | host strings SAVER | host saver DEPTH\n");
    return 2;
}
