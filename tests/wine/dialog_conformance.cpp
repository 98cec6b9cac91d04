// The dialog-item functions and common controls as the settings dialog uses
// them, checked against one table of expected answers on both platforms:
// built with MinGW and run on Wine (the real user32 and comctl32), and
// built on our layer with the headless display. Prints one line a check;
// exits with 0 when every check passed.
//
// On Windows, given the saver's file (dialog_conformance SAVER), it instead
// makes the saver's English dialogs from their templates with the real
// dialog manager and measures each static's, push button's, check box's
// and group box's text in the font the control was given against the room
// its client area leaves the text.
#include "winapi/win32.h"

#include <cstdio>
#include <cstring>
#include <string>

#ifndef _WIN32
#include "winapi/headless/headless.h"
#endif

namespace {

int Failures = 0;

void Check(bool ok, const std::string& what) {
    std::printf("%s: %s\n", ok ? "ok" : "FAILED", what.c_str());
    if (!ok) ++Failures;
}

// A text as C writes it, control characters escaped.
std::string Quoted(const char* text) {
    std::string out = "\"";
    for (const char* p = text; *p != '\0'; ++p) {
        if (*p == '\t') {
            out += "\\t";
        } else if (*p == '\n') {
            out += "\\n";
        } else {
            out += *p;
        }
    }
    return out + "\"";
}

std::string Hex(LRESULT value) {
    char text[32];
    std::snprintf(text, sizeof text, "0x%lx", static_cast<unsigned long>(value));
    return text;
}

int ChangeCount = 0;
int ScrollCount = 0;

LRESULT CALLBACK ParentProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_COMMAND && HIWORD(wParam) == EN_CHANGE) ++ChangeCount;
    if (message == WM_HSCROLL || message == WM_VSCROLL) ++ScrollCount;
    return DefWindowProcA(window, message, wParam, lParam);
}

void GetDlgItemIntTable(HWND parent) {
    // Blanks, a sign when signed, digits, blanks; the range of the type.
    // Left out here, checked on the layer alone: text after the digits, and
    // the largest values of each type, where Wine's answers are its own
    // (it takes the digits before other text and refuses 2147483647).
    const struct {
        const char* text;
        BOOL isSigned;
        UINT value;
        BOOL translated;
    } cases[] = {
        {"42", TRUE, 42, TRUE},
        {"  42  ", TRUE, 42, TRUE},
        {"\t9\n", TRUE, 9, TRUE},
        {"007", FALSE, 7, TRUE},
        {"-42", TRUE, static_cast<UINT>(-42), TRUE},
        {"+42", TRUE, 42, TRUE},
        {"-0", TRUE, 0, TRUE},
        {"- 4", TRUE, 0, FALSE},
        {"-", TRUE, 0, FALSE},
        {"", TRUE, 0, FALSE},
        {"   ", FALSE, 0, FALSE},
        {"a12", TRUE, 0, FALSE},
        {"2147483648", TRUE, 0, FALSE},
        {"-2147483649", TRUE, 0, FALSE},
        {"4294967296", FALSE, 0, FALSE},
    };
    for (const auto& c : cases) {
        SetDlgItemTextA(parent, 103, c.text);
        BOOL translated = 2;
        const UINT value = GetDlgItemInt(parent, 103, &translated, c.isSigned);
        char what[160];
        std::snprintf(what, sizeof what, "GetDlgItemInt(%s, %s) = %u, %d (expected %u, %d)", Quoted(c.text).c_str(),
                      c.isSigned ? "signed" : "unsigned", value, translated, c.value, c.translated);
        Check(value == c.value && translated == c.translated, what);
    }
}

void EditTable(HWND parent) {
    HWND edit = GetDlgItem(parent, 103);
    ChangeCount = 0;
    SetDlgItemInt(parent, 103, static_cast<UINT>(-5), FALSE);
    char text[32] = "";
    GetDlgItemTextA(parent, 103, text, sizeof text);
    Check(std::strcmp(text, "4294967291") == 0, std::string("SetDlgItemInt(-5, unsigned) shows ") + text);
    Check(ChangeCount == 1, "SetDlgItemInt reports EN_CHANGE once (" + std::to_string(ChangeCount) + ")");
    SetWindowTextA(edit, "hello");
    const struct {
        WPARAM start;
        LPARAM end;
        DWORD wantStart, wantEnd;
    } cases[] = {
        {0, -1, 0, 5}, {2, 4, 2, 4}, {4, 2, 2, 4}, {1, 99, 1, 5}, {3, 3, 3, 3},
    };
    for (const auto& c : cases) {
        SendMessageA(edit, EM_SETSEL, c.start, c.end);
        DWORD start = 77, end = 77;
        SendMessageA(edit, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
        char what[120];
        std::snprintf(what, sizeof what, "EM_SETSEL %ld, %ld selects %lu..%lu (expected %lu..%lu)",
                      static_cast<long>(c.start), static_cast<long>(c.end), static_cast<unsigned long>(start),
                      static_cast<unsigned long>(end), static_cast<unsigned long>(c.wantStart),
                      static_cast<unsigned long>(c.wantEnd));
        Check(start == c.wantStart && end == c.wantEnd, what);
    }
}

void UpDownTable(HWND parent) {
    HWND spin = GetDlgItem(parent, 105);
    Check(SendMessageA(spin, UDM_GETBUDDY, 0, 0) == reinterpret_cast<LRESULT>(GetDlgItem(parent, 103)),
          "UDS_AUTOBUDDY takes the control before it as its buddy");
    const LRESULT range = SendMessageA(spin, UDM_GETRANGE, 0, 0);
    Check(range == MAKELONG(0, 100), "a fresh up-down control's range is 100 to 0 (" + Hex(range) + ")");
    SendMessageA(spin, UDM_SETRANGE, 0, MAKELPARAM(120, 1));
    SendMessageA(spin, UDM_SETPOS, 0, 20);
    const struct {
        LPARAM position;
        LRESULT previous;
        LRESULT reply;
    } cases[] = {
        // Without UDS_SETBUDDYINT the reply's high word flags an error.
        {500, 20, MAKELONG(120, 1)}, {-7, 120, MAKELONG(1, 1)},     {0, 1, MAKELONG(1, 1)},
        {121, 1, MAKELONG(120, 1)},  {65537, 120, MAKELONG(1, 1)},  {70000, 1, MAKELONG(120, 1)},
        {40000, 120, MAKELONG(1, 1)}, {77, 1, MAKELONG(77, 1)},
    };
    for (const auto& c : cases) {
        const LRESULT previous = SendMessageA(spin, UDM_SETPOS, 0, c.position);
        const LRESULT reply = SendMessageA(spin, UDM_GETPOS, 0, 0);
        Check(previous == c.previous && reply == c.reply,
              "UDM_SETPOS " + std::to_string(static_cast<long>(c.position)) + ": previous " +
                  std::to_string(static_cast<long>(previous)) + ", UDM_GETPOS " + Hex(reply) + " (expected " +
                  std::to_string(static_cast<long>(c.previous)) + ", " + Hex(c.reply) + ")");
    }
    char text[16] = "";
    GetDlgItemTextA(parent, 103, text, sizeof text);
    Check(std::strcmp(text, "hello") == 0, std::string("without UDS_SETBUDDYINT the buddy keeps its text: ") + text);
    RECT edit = {}, updown = {};
    GetWindowRect(GetDlgItem(parent, 103), &edit);
    GetWindowRect(spin, &updown);
    Check(updown.left >= edit.right - 2 && updown.top == edit.top && updown.bottom == edit.bottom,
          "UDS_ALIGNRIGHT puts the control at the buddy's right edge, as tall as the buddy");
}

void TrackbarTable(HWND parent) {
    HWND bar = GetDlgItem(parent, 104);
    Check(SendMessageA(bar, TBM_GETRANGEMIN, 0, 0) == 0 && SendMessageA(bar, TBM_GETRANGEMAX, 0, 0) == 100,
          "a fresh trackbar's range is 0 to 100");
    Check(SendMessageA(bar, TBM_GETLINESIZE, 0, 0) == 1 && SendMessageA(bar, TBM_GETPAGESIZE, 0, 0) == 20,
          "a fresh trackbar's line size is 1, its page size 20");
    SendMessageA(bar, TBM_SETPOS, TRUE, 70);
    SendMessageA(bar, TBM_SETRANGE, FALSE, MAKELPARAM(10, 50));
    Check(SendMessageA(bar, TBM_GETPOS, 0, 0) == 50, "a new range clamps the position");
    const struct {
        LPARAM position;
        LRESULT want;
    } cases[] = {{30, 30}, {9, 10}, {-1000, 10}, {51, 50}, {1 << 20, 50}};
    for (const auto& c : cases) {
        SendMessageA(bar, TBM_SETPOS, TRUE, c.position);
        const LRESULT got = SendMessageA(bar, TBM_GETPOS, 0, 0);
        Check(got == c.want, "TBM_SETPOS " + std::to_string(static_cast<long>(c.position)) + " leaves " +
                                 std::to_string(static_cast<long>(got)));
    }
    // Until it is set, the page size is a fifth of the range.
    Check(SendMessageA(bar, TBM_SETPAGESIZE, 0, 7) == 8, "TBM_SETPAGESIZE returns the previous page size, 40 / 5");
    SendMessageA(bar, TBM_SETRANGE, FALSE, MAKELPARAM(0, 100));
    Check(SendMessageA(bar, TBM_GETPAGESIZE, 0, 0) == 7, "a page size once set stays with a new range");
    Check(SendMessageA(bar, TBM_SETLINESIZE, 0, 3) == 1, "TBM_SETLINESIZE returns the previous line size");
    Check(ScrollCount == 0, "messages of the program are not reported back as scrolling");
}

#ifdef _WIN32
INT_PTR CALLBACK QuietProc(HWND, UINT, WPARAM, LPARAM) { return FALSE; }

// A control's text as it is drawn: a lone '&' marks the mnemonic and takes
// no room, "&&" is one '&'.
std::wstring DrawnText(const wchar_t* text) {
    std::wstring out;
    for (const wchar_t* p = text; *p != L'\0'; ++p) {
        if (*p == L'&' && p[1] == L'&') {
            out += L'&';
            ++p;
        } else if (*p != L'&') {
            out += *p;
        }
    }
    return out;
}

std::string Narrow(const std::wstring& text) {
    char out[256] = "";
    WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, out, sizeof out, nullptr, nullptr);
    return out;
}

// Room for the text in the control's client width, as the button and
// static controls draw: a static's text starts at its left edge; a check
// box's after its box (SM_CXMENUCHECK) and a gap; a push button's inside
// its 3-D frame and the focus rectangle; a group box's title between two
// average characters' indents.
int TextRoom(HWND control, int clientWidth, int averageCharWidth) {
    wchar_t className[32] = L"";
    GetClassNameW(control, className, 32);
    if (lstrcmpiW(className, L"Static") == 0) return clientWidth;
    const LONG type = GetWindowLongW(control, GWL_STYLE) & BS_TYPEMASK;
    if (type == BS_AUTOCHECKBOX || type == BS_CHECKBOX) return clientWidth - GetSystemMetrics(SM_CXMENUCHECK) - 4;
    if (type == BS_GROUPBOX) return clientWidth - 2 * averageCharWidth;
    return clientWidth - 2 * GetSystemMetrics(SM_CXEDGE) - 4;
}

int MeasureEnglishDialogs(const char* saver) {
    HMODULE module = LoadLibraryExA(saver, nullptr, LOAD_LIBRARY_AS_DATAFILE);
    Check(module != nullptr, std::string("the saver's file opens: ") + saver);
    if (module == nullptr) return 1;
    const wchar_t* names[] = {L"About", L"PasDialog"};
    for (const wchar_t* name : names) {
        HRSRC found = FindResourceExW(module, reinterpret_cast<LPCWSTR>(RT_DIALOG), name,
                                      MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US));
        const void* data = found != nullptr ? LockResource(LoadResource(module, found)) : nullptr;
        Check(data != nullptr, "the English template " + Narrow(name) + " is there");
        if (data == nullptr) continue;
        HWND dialog = CreateDialogIndirectParamW(GetModuleHandleW(nullptr), static_cast<LPCDLGTEMPLATEW>(data),
                                                 nullptr, QuietProc, 0);
        Check(dialog != nullptr, "the English " + Narrow(name) + " is made from its template");
        if (dialog == nullptr) continue;
        HFONT dialogFont = reinterpret_cast<HFONT>(SendMessageW(dialog, WM_GETFONT, 0, 0));
        LOGFONTW face = {};
        GetObjectW(dialogFont, sizeof face, &face);
        std::printf("%s: font %s, %ld px high\n", Narrow(name).c_str(), Narrow(face.lfFaceName).c_str(),
                    static_cast<long>(face.lfHeight));
        for (HWND control = GetWindow(dialog, GW_CHILD); control; control = GetWindow(control, GW_HWNDNEXT)) {
            wchar_t className[32] = L"";
            GetClassNameW(control, className, 32);
            if (lstrcmpiW(className, L"Static") != 0 && lstrcmpiW(className, L"Button") != 0) continue;
            wchar_t text[128] = L"";
            GetWindowTextW(control, text, 128);
            const std::wstring drawn = DrawnText(text);
            HDC dc = GetDC(control);
            HFONT font = reinterpret_cast<HFONT>(SendMessageW(control, WM_GETFONT, 0, 0));
            HGDIOBJ old = SelectObject(dc, font != nullptr ? font : dialogFont);
            SIZE extent = {};
            GetTextExtentPoint32W(dc, drawn.c_str(), static_cast<int>(drawn.size()), &extent);
            TEXTMETRICW metrics = {};
            GetTextMetricsW(dc, &metrics);
            SelectObject(dc, old);
            ReleaseDC(control, dc);
            RECT client = {};
            GetClientRect(control, &client);
            const int room = TextRoom(control, client.right, metrics.tmAveCharWidth);
            char what[240];
            std::snprintf(what, sizeof what, "\"%s\" fits: %ld px of %d px (client %ld px)", Narrow(drawn).c_str(),
                          static_cast<long>(extent.cx), room, static_cast<long>(client.right));
            Check(extent.cx > 0 && extent.cx <= room, what);
        }
        DestroyWindow(dialog);
    }
    FreeLibrary(module);
    std::printf("%d failed\n", Failures);
    return Failures == 0 ? 0 : 1;
}
#endif

}  // namespace

int main(int argc, char** argv) {
#ifdef _WIN32
    if (argc == 2) {
        InitCommonControls();
        return MeasureEnglishDialogs(argv[1]);
    }
#else
    (void)argc;
    (void)argv;
#endif
#ifndef _WIN32
    w32::StartHeadless(w32::HeadlessOptions());
#endif
    InitCommonControls();
    WNDCLASSA c;
    std::memset(&c, 0, sizeof c);
    c.lpfnWndProc = ParentProc;
    c.hInstance = GetModuleHandleA(nullptr);
    c.lpszClassName = "TessivaneDialogConformance";
    RegisterClassA(&c);
    HWND parent = CreateWindowExA(0, c.lpszClassName, "", WS_POPUP, 0, 0, 300, 200, nullptr, nullptr, c.hInstance,
                                  nullptr);
    const DWORD child = WS_CHILD | WS_VISIBLE;
    CreateWindowExA(0, "EDIT", "", child | WS_BORDER | ES_AUTOHSCROLL, 66, 87, 47, 18, parent,
                    reinterpret_cast<HMENU>(103), c.hInstance, nullptr);
    CreateWindowExA(0, UPDOWN_CLASSA, "", child | UDS_AUTOBUDDY | UDS_ALIGNRIGHT, 102, 88, 9, 14, parent,
                    reinterpret_cast<HMENU>(105), c.hInstance, nullptr);
    CreateWindowExA(0, TRACKBAR_CLASSA, "", child | TBS_AUTOTICKS, 30, 18, 120, 25, parent,
                    reinterpret_cast<HMENU>(104), c.hInstance, nullptr);
    Check(parent != nullptr && GetDlgItem(parent, 103) && GetDlgItem(parent, 104) && GetDlgItem(parent, 105),
          "the controls exist");
    GetDlgItemIntTable(parent);
    EditTable(parent);
    UpDownTable(parent);
    TrackbarTable(parent);
    DestroyWindow(parent);
    std::printf("%d failed\n", Failures);
    return Failures == 0 ? 0 : 1;
}
