// Kernel bits: errors, the clock, sleeping, the command line, the module
// handle, the program's names and the end of the process.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>

#include "winapi/core/display.h"
#include "winapi/core/kernel_host.h"
#include "winapi/w32kernel.h"

namespace w32 {

namespace {

DWORD LastError = 0;

std::string& CommandLineText() {
    static std::string text;
    return text;
}

ProgramNames& Names() {
    static ProgramNames names;
    return names;
}

}  // namespace

void SetProgramNames(const ProgramNames& names) { Names() = names; }
const ProgramNames& CurrentProgramNames() { return Names(); }

std::string UpperCaseProgramName() {
    std::string upper = Names().name;
    for (char& c : upper) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    return upper;
}

void SetCommandLine(const char* commandLine) { CommandLineText() = commandLine ? commandLine : ""; }

HINSTANCE ProgramInstance() { return reinterpret_cast<HINSTANCE>(static_cast<std::uintptr_t>(0x400000)); }

}  // namespace w32

using namespace w32;

DWORD WINAPI GetLastError(void) { return LastError; }
void WINAPI SetLastError(DWORD error) { LastError = error; }

// The display's clock when there is one (a headless run fixes the time of
// day), the host's UTC clock otherwise.
void WINAPI GetSystemTime(LPSYSTEMTIME time) {
    if (!time) return;
    if (Display* display = DisplayIfSet()) {
        display->SystemTime(time);
        return;
    }
    HostSystemTime(time);
}

void w32::SystemTimeFromUtc(long long seconds, unsigned milliseconds, SYSTEMTIME* time) {
    const std::time_t whole = static_cast<std::time_t>(seconds);
    std::tm utc = {};
    gmtime_r(&whole, &utc);
    time->wYear = static_cast<WORD>(utc.tm_year + 1900);
    time->wMonth = static_cast<WORD>(utc.tm_mon + 1);
    time->wDayOfWeek = static_cast<WORD>(utc.tm_wday);
    time->wDay = static_cast<WORD>(utc.tm_mday);
    time->wHour = static_cast<WORD>(utc.tm_hour);
    time->wMinute = static_cast<WORD>(utc.tm_min);
    time->wSecond = static_cast<WORD>(utc.tm_sec);
    time->wMilliseconds = static_cast<WORD>(milliseconds);
}

void w32::HostSystemTime(SYSTEMTIME* time) {
    timespec now = {};
    clock_gettime(CLOCK_REALTIME, &now);
    SystemTimeFromUtc(now.tv_sec, static_cast<unsigned>(now.tv_nsec / 1000000), time);
}

std::uint64_t w32::HostMonotonicMicroseconds() {
    timespec now = {};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<std::uint64_t>(now.tv_sec) * 1000000u + static_cast<std::uint64_t>(now.tv_nsec / 1000);
}

DWORD WINAPI GetTickCount(void) {
    if (Display* display = DisplayIfSet()) return display->TickCount();
    return static_cast<DWORD>(HostMonotonicMicroseconds() / 1000u);
}

void WINAPI Sleep(DWORD milliseconds) {
    timespec wait = {static_cast<time_t>(milliseconds / 1000), static_cast<long>(milliseconds % 1000) * 1000000L};
    while (nanosleep(&wait, &wait) != 0 && errno == EINTR) {
    }
}

BOOL WINAPI QueryPerformanceCounter(LARGE_INTEGER* count) {
    if (count == nullptr) return FALSE;
    Display* display = DisplayIfSet();
    count->QuadPart = static_cast<LONGLONG>(display ? display->Microseconds() : HostMonotonicMicroseconds());
    return TRUE;
}

BOOL WINAPI QueryPerformanceFrequency(LARGE_INTEGER* frequency) {
    if (frequency == nullptr) return FALSE;
    frequency->QuadPart = 1000000;
    return TRUE;
}

MMRESULT WINAPI timeBeginPeriod(UINT) { return TIMERR_NOERROR; }
MMRESULT WINAPI timeEndPeriod(UINT) { return TIMERR_NOERROR; }

LPSTR WINAPI GetCommandLineA(void) { return &CommandLineText()[0]; }

// Only the program itself is a module here.
HMODULE WINAPI GetModuleHandleA(LPCSTR moduleName) {
    if (!moduleName) return ProgramInstance();
    SetLastError(126);  // ERROR_MOD_NOT_FOUND
    return nullptr;
}

void WINAPI ExitProcess(UINT exitCode) {
    std::fflush(nullptr);
    std::exit(static_cast<int>(exitCode));
}

int WINAPI lstrlenA(LPCSTR text) {
    if (!text) return 0;
    int length = 0;
    while (text[length]) ++length;
    return length;
}
