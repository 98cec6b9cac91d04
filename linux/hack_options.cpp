// XScreenSaver's settings options: parsing them, and making them this run's
// profile overrides.
#include "linux/hack_options.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "winapi/core/numbers.h"
#include "winapi/core/profile_overrides.h"
#include "winapi/win32.h"

namespace w32 {

namespace {

// One or two dashes are stripped and the rest must equal the name in full: "-clear" and "--clear"
// match "clear", but "-clear-time" does not.
bool IsOption(const char* arg, const char* name) {
    if (arg == nullptr || arg[0] != '-') return false;
    const char* rest = arg[1] == '-' ? arg + 2 : arg + 1;
    return std::strcmp(rest, name) == 0;
}

bool ParseNumber(const char* text, long* value) {
    if (text == nullptr || *text == '\0') return false;
    // strtol sets errno on overflow but never clears it, so an old error would otherwise make a
    // good number fail.
    errno = 0;
    char* end = nullptr;
    const long parsed = std::strtol(text, &end, 10);
    // Catches trailing characters as in "50x", and also text without digits, for which strtol
    // leaves end at the start.
    if (errno != 0 || *end != '\0') return false;
    *value = parsed;
    return true;
}

long Clamp(long value, long low, long high) { return value < low ? low : (value > high ? high : value); }

}  // namespace

// Settings change only once a value has been accepted, and a repeated option replaces the earlier
// one. The caller steps on by the count returned.
int ParseHackOption(int argc, char** argv, int index, HackSettings* settings) {
    if (index < 0 || index >= argc) return 0;
    const char* arg = argv[index];
    const char* value = index + 1 < argc ? argv[index + 1] : nullptr;
    long number = 0;
    if (IsOption(arg, "clear") || IsOption(arg, "no-clear")) {
        settings->any = true;
        settings->hasClearCheck = true;
        settings->clearCheck = IsOption(arg, "clear") ? 1 : 0;
        return 1;
    }
    if (IsOption(arg, "defaults")) {
        settings->any = true;
        settings->fromDefaults = true;
        return 1;
    }
    if (IsOption(arg, "sphere-size")) {
        if (!ParseNumber(value, &number)) return -1;
        settings->any = true;
        settings->hasSphereSize = true;
        // A number outside the range is moved to its nearer end, so 500 becomes 100 and -3 becomes
        // 10; only text that is no number, or overflows long, is refused.
        settings->sphereSize = Clamp(number, 10, 100);
        return 2;
    }
    if (IsOption(arg, "delay")) {
        // Microseconds as XScreenSaver gives them: digits only, up to ten
        // seconds.
        long long microseconds = 0;
        // Unlike the sizes and times, a delay out of range is refused, not clamped: 10000001 gives
        // -1.
        if (value == nullptr || !ParseDecimal(value, 0, 10000000, &microseconds)) return -1;
        settings->any = true;
        settings->hasFrameDelay = true;
        settings->frameDelay = static_cast<long>(microseconds);
        return 2;
    }
    if (IsOption(arg, "clear-time")) {
        if (!ParseNumber(value, &number)) return -1;
        settings->any = true;
        settings->hasClearTime = true;
        settings->clearTime = Clamp(number, 1, 120);
        return 2;
    }
    return 0;
}

void ApplyHackSettings(const HackSettings& settings) {
    const LPCSTR kFile = SettingsFileName(FALSE);  // the file the program's settings are read from
    const char kSection[] = "Vol1";
    // Keep this ahead of the loop, since the keys set there are the exceptions to it: "-defaults
    // -sphere-size 50" leaves SphereSize at 50 and the rest missing.
    if (settings.fromDefaults) SetProfileOverride(kFile, kSection, nullptr, nullptr);
    const struct {
        bool given;
        const char* key;
        long value;
    } keys[] = {
        {settings.hasSphereSize, "SphereSize", settings.sphereSize},
        {settings.hasClearCheck, "ClearCheck", settings.clearCheck},
        {settings.hasClearTime, "ClearTime", settings.clearTime},
        {settings.hasFrameDelay, "FrameDelay", settings.frameDelay},
    };
    for (const auto& k : keys) {
        // The flag decides, not the value, because 0 is a real setting: -no-clear must store
        // ClearCheck as 0.
        if (!k.given) continue;
        char text[20];
        // The largest value ParseHackOption stores is 10000000, eight digits, which fits the
        // buffer with room to spare.
        std::snprintf(text, sizeof text, "%ld", k.value);
        SetProfileOverride(kFile, kSection, k.key, text);
    }
}

}  // namespace w32
