// The shell's inner procedures: the command line, the start-up steps and
// the clear timer. Declared here so that the steps can be driven one by
// one; the entry point runs them in order.
#ifndef TESSIVANE_SHELL_STARTUP_H
#define TESSIVANE_SHELL_STARTUP_H

#include <cstdint>
#include <string>

#include "winapi/win32.h"

// The module instance the entry point was given.
extern HINSTANCE ShellInstance;

// The class of the program's one window, and the title of the saver and
// preview windows, by which a second instance finds a running saver.
extern const char kSaverClassName[];
extern const char kSaverTitle[];

// Argument index of a command line: 0 is the program's path. Any
// character with a code of 32 or less ends an argument; a stretch in
// double quotes belongs to one argument and loses its quotes. A missing
// argument is empty.
std::string CommandLineArgument(const char* commandLine, int index);
// The same, of the process's own command line, read afresh on each call.
std::string ProgramArgument(int index);

// The run mode a switch selects; anything not in the table gives Configure.
std::int32_t RunModeFromSwitch(const char* text);
// The window number of the preview, from the second argument.
HWND PreviewHostWindow();

// Start-up steps. EndForRunningSaver deals with a full-screen saver that
// is already running and answers true when this process must end at once.
bool EndForRunningSaver();
bool RegisterSaverClass(HINSTANCE instance);
HWND CreateSaverWindow(HINSTANCE instance);
// Configure and Password: owner search, modal dialog, hidden window gone.
void RunModalMode(HINSTANCE instance, HWND hiddenWindow);
// Saver and Preview: the drawing target, and the saver window shown.
void StartDrawingMode(HWND window);
// The paced loop; answers the quit message's exit code.
int RunMessageLoop();

// The frame pace. FramePeriod is FrameDelay in microseconds, 0 for none.
std::uint32_t FramePeriod();
// A steady clock in microseconds (the performance counter).
std::uint64_t ClockMicroseconds();
// Milliseconds from now to a deadline of that clock, rounded up; 0 once
// it has passed.
DWORD MillisecondsUntil(std::uint64_t deadline);
// Waits for a message or the deadline: true when the deadline came first.
bool WaitUntil(std::uint64_t deadline);
// The whole run, as the entry point makes it.
int RunShell(HINSTANCE instance);

// The clear timer's period in milliseconds: ClearTime seconds, taken as an
// unsigned 32-bit product so that a large setting wraps instead of
// overflowing.
UINT ClearTimerPeriod(std::int32_t clearTime);
// The number of shares a clear's blocks are shown in at a frame period:
// about half a second's worth of periods; 1 (all at once) for no pace.
std::uint64_t DissolveShares(std::uint32_t period);
// Arms timer 1 on window; a failure is reported in a message box.
void ArmClearTimer(HWND window);
// A message box with no owner, the system's caption and an OK button.
void ShowShellMessage(const char* text);

#endif
