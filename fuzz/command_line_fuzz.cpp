// Fuzz target: the program's command line as the shell takes it apart
// (arguments, the switch, the preview's window number) and the Linux
// front end's numbers (screen sizes, positions, decimal values).
#include <cstdint>
#include <cstdlib>
#include <string>

#include "shell/shell.h"
#include "shell/startup.h"
#include "linux/front_end.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string line(reinterpret_cast<const char*>(data), size);
    const char* text = line.c_str();  // up to the first zero byte, as a command line
    for (int index = 0; index < 6; ++index) {
        const std::string argument = CommandLineArgument(text, index);
        RunModeFromSwitch(argument.c_str());
        ParseWindowNumber(argument.c_str());
    }
    ParseWindowNumber(text);

    int width = 0, height = 0, x = 0, y = 0;
    if (w32::ParseScreenSize(text, &width, &height, &x, &y)) {
        // What is taken lies in the ranges, so the sums made of it fit.
        if (width < 1 || width > w32::kLargestScreen || height < 1 || height > w32::kLargestScreen ||
            x < w32::kLowestPosition || x > w32::kHighestPosition || y < w32::kLowestPosition ||
            y > w32::kHighestPosition) {
            std::abort();
        }
    }
    long long value = 0;
    if (w32::ParseDecimal(line, -2147483648ll, 4294967295ll, &value) &&
        (value < -2147483648ll || value > 4294967295ll || std::to_string(value).size() > line.size())) {
        std::abort();
    }
    return 0;
}
