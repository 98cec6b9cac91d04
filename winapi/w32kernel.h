// Kernel subset for non-Windows hosts: profile (INI) files, the system
// time, the command line, module handles and wsprintf formatting.
#ifndef TESSIVANE_WINAPI_W32KERNEL_H
#define TESSIVANE_WINAPI_W32KERNEL_H

#include "winapi/w32types.h"

// The program's entry point, called by the layer's main().
int WINAPI WinMain(HINSTANCE instance, HINSTANCE previous, LPSTR commandLine, int show);

UINT WINAPI GetPrivateProfileIntA(LPCSTR section, LPCSTR key, INT defaultValue, LPCSTR fileName);
DWORD WINAPI GetPrivateProfileStringA(LPCSTR section, LPCSTR key, LPCSTR defaultValue, LPSTR buffer,
                                      DWORD size, LPCSTR fileName);
BOOL WINAPI WritePrivateProfileStringA(LPCSTR section, LPCSTR key, LPCSTR value, LPCSTR fileName);

void WINAPI GetSystemTime(LPSYSTEMTIME time);
DWORD WINAPI GetTickCount(void);
void WINAPI Sleep(DWORD milliseconds);
// The high-resolution clock: counts at the frequency QueryPerformanceFrequency
// gives (here 1,000,000 a second: the display's microseconds, so that a
// virtual clock drives it too).
BOOL WINAPI QueryPerformanceCounter(LARGE_INTEGER* count);
BOOL WINAPI QueryPerformanceFrequency(LARGE_INTEGER* frequency);

// Results of the waits (MsgWaitForMultipleObjects, w32user.h).
#define INFINITE 0xFFFFFFFFu
#define WAIT_OBJECT_0 0x00000000u
#define WAIT_TIMEOUT 0x00000102u
#define WAIT_FAILED 0xFFFFFFFFu

// The multimedia timer's resolution (winmm on Windows). Our waits already
// have the host's resolution, so these only answer that all is well.
typedef UINT MMRESULT;
#define TIMERR_NOERROR 0
MMRESULT WINAPI timeBeginPeriod(UINT period);
MMRESULT WINAPI timeEndPeriod(UINT period);

LPSTR WINAPI GetCommandLineA(void);
HMODULE WINAPI GetModuleHandleA(LPCSTR moduleName);
void WINAPI ExitProcess(UINT exitCode);
DWORD WINAPI GetLastError(void);
void WINAPI SetLastError(DWORD error);

// %d %i %u %x %X %c %s with the l and h size prefixes as Windows knows them:
// %ld is a 32-bit LONG. The output is limited to 1024 bytes.
int WINAPI wvsprintfA(LPSTR buffer, LPCSTR format, va_list arguments);
int wsprintfA(LPSTR buffer, LPCSTR format, ...);

int WINAPI lstrlenA(LPCSTR text);

// Languages of resources.
#define LANG_NEUTRAL 0x00
#define LANG_ENGLISH 0x09
#define LANG_JAPANESE 0x11
#define SUBLANG_NEUTRAL 0x00
#define SUBLANG_DEFAULT 0x01
#define SUBLANG_ENGLISH_US 0x01
#define MAKELANGID(primary, sub) ((WORD)((((WORD)(sub)) << 10) | (WORD)(primary)))
#define PRIMARYLANGID(language) ((WORD)(language) & 0x3ff)
// The user's language: Japanese for a "ja" locale (LC_ALL, LC_MESSAGES,
// LANG, the first one set), else US English.
LANGID WINAPI GetUserDefaultUILanguage(void);

#endif
