// The command line: argument splitting, the switch table and the preview's
// window number.
#include <cstring>

#include "shell/shell.h"
#include "shell/startup.h"

namespace {

// Any character with a code of 32 or less separates arguments; the text
// ends at its zero byte.
bool IsSeparator(char c) {
    unsigned char code = static_cast<unsigned char>(c);
    return code != 0 && code <= 32;
}

bool EndsArgument(char c) { return static_cast<unsigned char>(c) <= 32; }

// Skips the separators in front of an argument and copies it, quotes
// removed, into argument (when not null). Answers where the text goes on.
const char* TakeArgument(const char* text, std::string* argument) {
    while (IsSeparator(*text)) {
        ++text;
    }
    while (!EndsArgument(*text)) {
        if (*text == '"') {
            ++text;
            while (*text != '\0' && *text != '"') {
                if (argument != nullptr) {
                    argument->push_back(*text);
                }
                ++text;
            }
            if (*text == '"') {
                ++text;
            }
        } else {
            if (argument != nullptr) {
                argument->push_back(*text);
            }
            ++text;
        }
    }
    return text;
}

struct SwitchEntry {
    const char* text;
    std::int32_t mode;
};

// Compared in this order, each as a whole text.
const SwitchEntry kSwitches[] = {
    {"/c", Configure}, {"-c", Configure}, {"/C", Configure}, {"-C", Configure},
    {"/p", Preview},   {"-p", Preview},   {"/P", Preview},   {"-P", Preview},
    {"/s", Saver},     {"-s", Saver},     {"/S", Saver},     {"-S", Saver},
    {"/a", Password},  {"-a", Password},  {"/A", Password},  {"-A", Password},
};

int HexDigit(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

int DecimalDigit(char c) { return c >= '0' && c <= '9' ? c - '0' : -1; }

}  // namespace

std::string CommandLineArgument(const char* commandLine, int index) {
    std::string argument;
    if (commandLine == nullptr || index < 0) {
        return argument;
    }
    const char* text = commandLine;
    for (int skipped = 0; skipped < index; ++skipped) {
        text = TakeArgument(text, nullptr);
    }
    TakeArgument(text, &argument);
    return argument;
}

std::string ProgramArgument(int index) { return CommandLineArgument(GetCommandLineA(), index); }

std::int32_t RunModeFromSwitch(const char* text) {
    for (const SwitchEntry& entry : kSwitches) {
        if (std::strcmp(text, entry.text) == 0) {
            return entry.mode;
        }
    }
    return Configure;
}

std::int32_t ParseWindowNumber(const char* text) {
    if (text == nullptr) {
        return 0;
    }
    while (*text == ' ') {
        ++text;
    }
    bool negative = false;
    bool hexadecimal = false;
    if (*text == '-' || *text == '+') {
        negative = *text == '-';
        ++text;
    } else if (*text == '$') {
        hexadecimal = true;
        ++text;
    }
    // Unsigned arithmetic: the last digit may carry the value past the
    // signed range, and the result is then taken modulo 2^32.
    const std::uint32_t limit = hexadecimal ? 268435455u : 214748364u;
    const std::uint32_t base = hexadecimal ? 16u : 10u;
    std::uint32_t value = 0;
    for (; *text != '\0'; ++text) {
        int digit = hexadecimal ? HexDigit(*text) : DecimalDigit(*text);
        if (digit < 0 || value > limit) {
            return static_cast<std::int32_t>(value);
        }
        value = value * base + static_cast<std::uint32_t>(digit);
    }
    if (negative) {
        value = 0u - value;
    }
    return static_cast<std::int32_t>(value);
}

HWND PreviewHostWindow() {
    std::int32_t number = ParseWindowNumber(ProgramArgument(2).c_str());
    return reinterpret_cast<HWND>(static_cast<INT_PTR>(number));
}
