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

#endif
