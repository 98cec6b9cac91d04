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
// where the platforms keep it differently, so the one function of this
// header that neither Windows nor the layer provides. Each platform's
// front end defines it (windows/settings_file.cpp, linux/settings_file.cpp).
// For writing, the folder is made first, and the result is null when
// there is no folder to write in.
LPCSTR SettingsFileName(BOOL forWriting);

#endif
