// Works the saver's dialogs on Wine as a user's clicks and keys would.
//
//   dialog_driver SAVER SWITCH ACTION...
//
// starts "SAVER SWITCH" (/c or /a), finds its dialog by its process, then
// takes the actions in order, each sending the messages the dialog gets
// when the user works the control:
//
//   check          BM_CLICK on the check box (102)
//   spin:N         the up-down control (105) moves to N: UDM_SETPOS, then
//                  WM_VSCROLL to the dialog with SB_THUMBPOSITION and N,
//                  then SB_ENDSCROLL, as the control sends them
//   track:N        the trackbar (104) moves to N: TBM_SETPOS, then
//                  WM_HSCROLL with TB_THUMBPOSITION and N, then TB_ENDTRACK
//   text:T         WM_SETTEXT on the interval edit (103), T in ASCII
//   ok, cancel     BM_CLICK on button 1 or 2
//   esc            WM_KEYDOWN VK_ESCAPE to the focused control's place in the
//                  dialog's queue, as the keyboard brings it
//   close          the close box: WM_SYSCOMMAND SC_CLOSE
//   hold:MS        prints "holding" and waits, for a screenshot
//   expect-text:T, expect-pos:N, expect-check:0|1, expect-enabled:0|1,
//   expect-size:N  the edit's text, the up-down's and the trackbar's
//                  positions (low words), the check box, whether the
//                  interval controls are enabled
//   expect-open    the dialog is still there half a second later
//   expect-save-failed
//                  a message box of the saver's says that the settings
//                  could not be saved; its OK button is pressed
//
// After the actions it waits for the saver to end and checks that its exit
// code is 0. Prints one line a check; exits with 0 when all passed.
#include <windows.h>
#include <commctrl.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <string>

#include "tests/wine/process_dialog.h"

namespace {

int Failures = 0;

void Check(bool ok, const std::string& what) {
    std::printf("%s: %s\n", ok ? "ok" : "FAILED", what.c_str());
    std::fflush(stdout);
    if (!ok) ++Failures;
}

const int kCheckBox = 102;
const int kEdit = 103;
const int kTrackbar = 104;
const int kUpDown = 105;

// A message to the saver's thread, waiting for its answer (at most 5 s);
// texts go as ANSI (code page 932) text.
LRESULT Send(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    DWORD_PTR result = 0;
    if (!SendMessageTimeoutA(window, message, wParam, lParam, SMTO_NORMAL, 5000, &result)) {
        Check(false, "the dialog answers a message");
    }
    return static_cast<LRESULT>(result);
}

// The saver's dialog, found by its process (its caption is in the
// language the system chose); null when none shows within 20 s.
HWND WaitForDialog(const PROCESS_INFORMATION& process) {
    for (DWORD start = GetTickCount(); GetTickCount() - start < 20000;) {
        if (HWND dialog = VisibleDialogOfProcess(process.dwProcessId)) return dialog;
        if (WaitForSingleObject(process.hProcess, 100) == WAIT_OBJECT_0) return nullptr;
    }
    return nullptr;
}

std::string EditText(HWND dialog) {
    char text[64] = "";
    Send(GetDlgItem(dialog, kEdit), WM_GETTEXT, sizeof text, reinterpret_cast<LPARAM>(text));
    return text;
}

// The saver's message box: a dialog window of the dialog's process other
// than the dialog itself.
void ExpectSaveFailed(HWND dialog) {
    DWORD process = 0;
    GetWindowThreadProcessId(dialog, &process);
    HWND box = nullptr;
    for (DWORD start = GetTickCount(); !box && GetTickCount() - start < 10000; Sleep(100)) {
        box = VisibleDialogOfProcess(process, dialog);
    }
    Check(box != nullptr, "a message box is shown");
    if (!box) return;
    // The box's text is the static control with id 0xFFFF.
    wchar_t text[128] = L"";
    GetDlgItemTextW(box, 0xFFFF, text, 128);
    Check(std::wcscmp(text, L"\u8a2d\u5b9a\u3092\u4fdd\u5b58\u3067\u304d\u307e\u305b\u3093\u3067\u3057\u305f\u3002") == 0,
          "it says that the settings could not be saved");
    PostMessageW(box, WM_COMMAND, IDOK, 0);
}

bool Starts(const char* action, const char* prefix, const char** rest) {
    const std::size_t n = std::strlen(prefix);
    if (std::strncmp(action, prefix, n) != 0) return false;
    *rest = action + n;
    return true;
}

void Act(HWND dialog, const char* action) {
    const char* arg = nullptr;
    char what[200];
    if (std::strcmp(action, "check") == 0) {
        Send(GetDlgItem(dialog, kCheckBox), BM_CLICK, 0, 0);
    } else if (Starts(action, "spin:", &arg)) {
        const int n = std::atoi(arg);
        HWND spin = GetDlgItem(dialog, kUpDown);
        Send(spin, UDM_SETPOS, 0, n);
        const int now = static_cast<short>(LOWORD(Send(spin, UDM_GETPOS, 0, 0)));
        Send(dialog, WM_VSCROLL, MAKEWPARAM(SB_THUMBPOSITION, now), reinterpret_cast<LPARAM>(spin));
        Send(dialog, WM_VSCROLL, MAKEWPARAM(SB_ENDSCROLL, now), reinterpret_cast<LPARAM>(spin));
    } else if (Starts(action, "track:", &arg)) {
        const int n = std::atoi(arg);
        HWND bar = GetDlgItem(dialog, kTrackbar);
        Send(bar, TBM_SETPOS, TRUE, n);
        Send(dialog, WM_HSCROLL, MAKEWPARAM(TB_THUMBPOSITION, n), reinterpret_cast<LPARAM>(bar));
        Send(dialog, WM_HSCROLL, MAKEWPARAM(TB_ENDTRACK, 0), reinterpret_cast<LPARAM>(bar));
    } else if (Starts(action, "text:", &arg)) {
        Send(GetDlgItem(dialog, kEdit), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(arg));
    } else if (std::strcmp(action, "ok") == 0 || std::strcmp(action, "cancel") == 0) {
        // Posted: the dialog may end, and its process with it, while the
        // button handles the click.
        const int id = action[0] == 'o' ? IDOK : IDCANCEL;
        PostMessageW(GetDlgItem(dialog, id), BM_CLICK, 0, 0);
    } else if (std::strcmp(action, "esc") == 0) {
        HWND target = GetDlgItem(dialog, IDOK);
        PostMessageW(target, WM_KEYDOWN, VK_ESCAPE, 0x00010001);
        PostMessageW(target, WM_KEYUP, VK_ESCAPE, 0xC0010001);
    } else if (std::strcmp(action, "close") == 0) {
        PostMessageW(dialog, WM_SYSCOMMAND, SC_CLOSE, 0);
    } else if (Starts(action, "hold:", &arg)) {
        std::printf("holding\n");
        std::fflush(stdout);
        Sleep(static_cast<DWORD>(std::atoi(arg)));
    } else if (Starts(action, "expect-text:", &arg)) {
        const std::string text = EditText(dialog);
        std::snprintf(what, sizeof what, "the edit shows \"%s\" (found \"%s\")", arg, text.c_str());
        Check(text == arg, what);
    } else if (Starts(action, "expect-pos:", &arg)) {
        const int pos = static_cast<short>(LOWORD(Send(GetDlgItem(dialog, kUpDown), UDM_GETPOS, 0, 0)));
        std::snprintf(what, sizeof what, "the up-down control is at %s (found %d)", arg, pos);
        Check(pos == std::atoi(arg), what);
    } else if (Starts(action, "expect-size:", &arg)) {
        const int pos = static_cast<int>(Send(GetDlgItem(dialog, kTrackbar), TBM_GETPOS, 0, 0));
        std::snprintf(what, sizeof what, "the trackbar is at %s (found %d)", arg, pos);
        Check(pos == std::atoi(arg), what);
    } else if (Starts(action, "expect-check:", &arg)) {
        const LRESULT state = Send(GetDlgItem(dialog, kCheckBox), BM_GETCHECK, 0, 0);
        std::snprintf(what, sizeof what, "the check box is %s (found %ld)", arg, static_cast<long>(state));
        Check(state == std::atoi(arg), what);
    } else if (Starts(action, "expect-enabled:", &arg)) {
        const bool want = std::atoi(arg) != 0;
        const bool edit = IsWindowEnabled(GetDlgItem(dialog, kEdit)) != FALSE;
        const bool spin = IsWindowEnabled(GetDlgItem(dialog, kUpDown)) != FALSE;
        std::snprintf(what, sizeof what, "the interval controls are %s", want ? "enabled" : "disabled");
        Check(edit == want && spin == want, what);
    } else if (std::strcmp(action, "expect-save-failed") == 0) {
        ExpectSaveFailed(dialog);
    } else if (std::strcmp(action, "expect-open") == 0) {
        Sleep(500);
        Check(IsWindow(dialog) && IsWindowVisible(dialog), "the dialog is still open");
    } else {
        std::snprintf(what, sizeof what, "known action %s", action);
        Check(false, what);
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: dialog_driver SAVER /c|/a ACTION...\n");
        return 2;
    }
    char commandLine[1024];
    std::snprintf(commandLine, sizeof commandLine, "\"%s\" %s", argv[1], argv[2]);
    STARTUPINFOA startup;
    std::memset(&startup, 0, sizeof startup);
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process;
    std::memset(&process, 0, sizeof process);
    if (!CreateProcessA(nullptr, commandLine, nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process)) {
        Check(false, "the saver starts");
        return 1;
    }
    const bool settings = std::strcmp(argv[2], "/c") == 0;
    HWND dialog = WaitForDialog(process);
    Check(dialog != nullptr, settings ? "the settings dialog is open" : "the password notice is open");
    if (dialog != nullptr) {
        for (int i = 3; i < argc; ++i) Act(dialog, argv[i]);
    }
    DWORD code = 99;
    // Generous: with the rest of the suite running beside it, a Wine
    // process can take several seconds to end.
    if (WaitForSingleObject(process.hProcess, 30000) == WAIT_OBJECT_0) {
        GetExitCodeProcess(process.hProcess, &code);
        Check(code == 0, "the saver ends with exit code 0");
    } else {
        Check(false, "the saver ends once its dialog is closed");
        TerminateProcess(process.hProcess, 99);
    }
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return Failures == 0 ? 0 : 1;
}
