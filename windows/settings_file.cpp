// The settings file's place in the Windows builds: the user's own
// application-data folder, which an ordinary user can write, unlike the
// Windows directory where older versions kept it. Depends on shell32 for
// the folders' paths (the APPDATA variable when that fails). Compiled only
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
char VirtualStoreFile[2 * MAX_PATH + 32];

bool Exists(const char* path) { return GetFileAttributesA(path) != INVALID_FILE_ATTRIBUTES; }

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

// Where Windows kept an ordinary user's writes of the old file for a
// 32-bit program without an execution level: the same path, without its
// drive, under %LOCALAPPDATA%\VirtualStore. The 32-bit build reads it
// through the Windows directory anyway; the 64-bit build only this way.
const char* VirtualStoreCopy() {
    char local[MAX_PATH] = "";
    char windows[MAX_PATH] = "";
    if (SHGetFolderPathA(nullptr, CSIDL_LOCAL_APPDATA, nullptr, SHGFP_TYPE_CURRENT, local) != S_OK) return nullptr;
    const UINT length = GetWindowsDirectoryA(windows, MAX_PATH);
    if (length < 3 || length >= MAX_PATH || windows[1] != ':') return nullptr;
    lstrcpyA(VirtualStoreFile, local);
    lstrcatA(VirtualStoreFile, "\\VirtualStore");
    lstrcatA(VirtualStoreFile, windows + 2);
    lstrcatA(VirtualStoreFile, kFileName);
    return Exists(VirtualStoreFile) ? VirtualStoreFile : nullptr;
}

}  // namespace

LPCSTR SettingsFileName(BOOL forWriting) {
    if (!FindNames()) return forWriting ? nullptr : kOldFileName;
    if (forWriting) {
        if (!CreateDirectoryA(SettingsFolder, nullptr) && GetLastError() != ERROR_ALREADY_EXISTS) return nullptr;
        return SettingsFile;
    }
    if (Exists(SettingsFile)) return SettingsFile;
    if (const char* copy = VirtualStoreCopy()) return copy;
    return kOldFileName;
}
