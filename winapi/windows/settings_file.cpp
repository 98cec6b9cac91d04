// The settings file's place in the Windows builds: the user's own
// application-data folder, which an ordinary user can write, unlike the
// Windows directory where older versions kept it. Depends on shell32 for
// the folder's path (the APPDATA variable when that fails). Compiled only
// into the Windows program.
#include <shlobj.h>

#include "winapi/win32.h"

namespace {

const char kFolderName[] = "\\Tessivane";
const char kFileName[] = "\\TESSIVA.INI";
// Found in the Windows directory by the profile functions.
const char kOldFileName[] = "TESSIVA.INI";

char SettingsFolder[MAX_PATH + sizeof kFolderName];
char SettingsFile[MAX_PATH + sizeof kFolderName + sizeof kFileName];

// The folder and the file's full names; false when the user's folder has
// no name that fits.
bool FindNames() {
    char base[MAX_PATH] = "";
    if (SHGetFolderPathA(nullptr, CSIDL_APPDATA, nullptr, SHGFP_TYPE_CURRENT, base) != S_OK) {
        const DWORD length = GetEnvironmentVariableA("APPDATA", base, MAX_PATH);
        if (length == 0 || length >= MAX_PATH) return false;
    }
    if (base[0] == '\0') return false;
    lstrcpyA(SettingsFolder, base);
    lstrcatA(SettingsFolder, kFolderName);
    lstrcpyA(SettingsFile, SettingsFolder);
    lstrcatA(SettingsFile, kFileName);
    return true;
}

}  // namespace

LPCSTR SettingsFileName(BOOL forWriting) {
    if (!FindNames()) return forWriting ? nullptr : kOldFileName;
    if (forWriting) {
        if (!CreateDirectoryA(SettingsFolder, nullptr) && GetLastError() != ERROR_ALREADY_EXISTS) return nullptr;
        return SettingsFile;
    }
    return GetFileAttributesA(SettingsFile) != INVALID_FILE_ATTRIBUTES ? SettingsFile : kOldFileName;
}
