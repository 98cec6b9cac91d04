// The one header the program includes for the platform.
//
// On Windows it is the system's own API. Elsewhere it is our Win32 subset:
// the same names, values and structure layouts (public facts of the Win32
// API), declared by the headers below and implemented in winapi/.
#ifndef TESSIVANE_WINAPI_WIN32_H
#define TESSIVANE_WINAPI_WIN32_H

#ifdef _WIN32
#include <windows.h>
#include <commctrl.h>
#else
#include "winapi/w32types.h"
#include "winapi/w32kernel.h"
#include "winapi/w32gdi.h"
#include "winapi/w32user.h"
#include "winapi/w32dialog.h"
#endif

// The settings file, as a name for the profile functions: the one place
// where the platforms keep it differently. On Windows it is
// %APPDATA%\Tessivane\TESSIVA.INI, where an ordinary user may write; for
// reading, while that file does not exist yet, the TESSIVA.INI of the
// Windows directory that older versions wrote. For writing, the folder is
// made first, and the result is null when there is no folder to write in.
// Elsewhere it is "TESSIVA.INI", which the layer's profile functions keep
// in the user's configuration directory.
LPCSTR SettingsFileName(BOOL forWriting);

#endif
