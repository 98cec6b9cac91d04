// Configure and Password modes: a modal dialog, owned by the system's
// display settings window when there is one. The dialogs are made by the
// Unicode dialog function, so that the templates' UTF-16 texts reach the
// controls whatever the system's ANSI code page; the procedures handle
// only numbers.
#include <cstring>

#include "settings/settings.h"
#include "shell/shell.h"
#include "shell/startup.h"

namespace {

// The display settings window's title, "画面のﾌﾟﾛﾊﾟﾃｨ", in code page 932:
// three full-width characters of two bytes each (画 89 E6, 面 96 CA,
// の 82 CC) and seven half-width katakana of one byte each
// (ﾌ CC, ﾟ DF, ﾛ DB, ﾊ CA, ﾟ DF, ﾃ C3, ｨ A8).
const char kDisplaySettingsTitle[] = "\x89\xE6\x96\xCA\x82\xCC\xCC\xDF\xDB\xCA\xDF\xC3\xA8";
constexpr int kDisplaySettingsTitleLength = 13;
static_assert(sizeof(kDisplaySettingsTitle) == kDisplaySettingsTitleLength + 1, "13 bytes and a zero");

BOOL CALLBACK MatchDisplaySettings(HWND window, LPARAM) {
    char title[100];
    int length = GetWindowTextA(window, title, sizeof(title));
    if (length == kDisplaySettingsTitleLength &&
        std::memcmp(title, kDisplaySettingsTitle, kDisplaySettingsTitleLength) == 0) {
        TargetWindow = window;
    }
    return TRUE;
}

}  // namespace

void FindDialogOwner() { EnumWindows(MatchDisplaySettings, 0); }

void RunModalMode(HINSTANCE instance, HWND hiddenWindow) {
    FindDialogOwner();
    if (TargetWindow == nullptr) {
        TargetWindow = hiddenWindow;
    }
    if (RunMode == Configure) {
        InitCommonControls();
        DialogBoxParamW(instance, L"About", TargetWindow, SettingsDialogProc, 0);
    } else {
        DialogBoxParamW(instance, L"PasDialog", TargetWindow, PasDialogProc, 0);
    }
    DestroyWindow(hiddenWindow);
}
