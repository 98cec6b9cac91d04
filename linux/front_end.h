// Pieces of the Linux front end (linux/main.cpp) that tests use too.
#ifndef TESSIVANE_LINUX_FRONT_END_H
#define TESSIVANE_LINUX_FRONT_END_H

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "winapi/core/display.h"
#include "winapi/core/numbers.h"

namespace w32 {

// The text GetCommandLineA returns: the program name, then the arguments
// separated by blanks, each in double quotes when it holds a blank or a tab
// or is empty.
std::string Win32CommandLine(const std::string& program, const std::vector<std::string>& arguments);
// The same without the program name: WinMain's command-line argument.
std::string Win32CommandTail(const std::vector<std::string>& arguments);

// "WxH" (1..16384 each), or with `x` and `y` given also "WxH+X+Y" (X and Y
// from -32768 to 32767, a negative one written "+-N").
bool ParseScreenSize(const char* text, int* width, int* height, int* x = nullptr, int* y = nullptr);

// Wraps a display so that the run ends after `passes` polls of the message
// queue (passes of the program's loop): the next poll brings a Terminate
// event, which destroys the program's windows as a key press destroys the
// saver window, and the quit message follows. Everything else is the
// wrapped display's.
std::unique_ptr<Display> LimitPasses(std::unique_ptr<Display> display, unsigned long passes);

}  // namespace w32

#endif
