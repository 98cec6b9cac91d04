// What the layer's front end and its tests set in the kernel part: the
// program's names, the command line, the stand-in for the Windows
// directory where profile files with a bare name live, and a fault hook
// for the profile writer.
#ifndef TESSIVANE_WINAPI_CORE_KERNEL_HOST_H
#define TESSIVANE_WINAPI_CORE_KERNEL_HOST_H

#include <cstdint>
#include <string>

#include "winapi/w32types.h"

namespace w32 {

// The names of the program the layer runs, which its front end gives at
// start-up: the layer names nothing of its own.
struct ProgramNames {
    // Lower case: the prefix of messages on standard error, the X resource
    // name, the folder of profile files; in upper case, the prefix of the
    // layer's environment variables and X atoms.
    std::string name = "program";
    std::string resourceClass = "Program";  // the X resource class
    std::string title = "Program";          // a window a backend opens itself (X11: -window)
};
void SetProgramNames(const ProgramNames& names);
const ProgramNames& CurrentProgramNames();
// The name in upper case, for environment variables and atoms.
std::string UpperCaseProgramName();

// The text GetCommandLineA returns (the program name, then its arguments).
void SetCommandLine(const char* commandLine);

// Where a profile file named without a directory lives. Empty (the
// default): $XDG_CONFIG_HOME/NAME, or $HOME/.config/NAME when
// XDG_CONFIG_HOME is unset, NAME the program's name. Created when a file is first written.
void SetProfileDirectory(const char* directory);
std::string ProfileDirectory();
// The path a profile file name stands for.
std::string ProfilePath(const char* fileName);

// The steps of a profile write; a hook that returns false at a step makes
// the write fail there, as a full disk or a crash would.
enum class ProfileWriteStep { TempCreated, TempWritten, BeforeRename };
using ProfileWriteHook = bool (*)(ProfileWriteStep step);
void SetProfileWriteHook(ProfileWriteHook hook);

// A UTC time as the kernel reports it: seconds since 1970 and milliseconds.
void SystemTimeFromUtc(long long seconds, unsigned milliseconds, SYSTEMTIME* time);
// The host's UTC clock, for displays that tell the real time.
void HostSystemTime(SYSTEMTIME* time);
// The host's monotonic clock in microseconds, for displays that tell the
// real time and for the clocks when no display is set.
std::uint64_t HostMonotonicMicroseconds();

// The instance handle GetModuleHandleA(nullptr) returns.
HINSTANCE ProgramInstance();

}  // namespace w32

#endif
