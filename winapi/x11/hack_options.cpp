#include "winapi/x11/hack_options.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>

#include "winapi/win32.h"

namespace w32 {

namespace {

bool IsOption(const char* arg, const char* name) {
    if (arg == nullptr || arg[0] != '-') return false;
    const char* rest = arg[1] == '-' ? arg + 2 : arg + 1;
    return std::strcmp(rest, name) == 0;
}

bool ParseNumber(const char* text, long* value) {
    if (text == nullptr || *text == '\0') return false;
    errno = 0;
    char* end = nullptr;
    const long parsed = std::strtol(text, &end, 10);
    if (errno != 0 || *end != '\0') return false;
    *value = parsed;
    return true;
}

long Clamp(long value, long low, long high) { return value < low ? low : (value > high ? high : value); }

}  // namespace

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
        settings->sphereSize = Clamp(number, 10, 100);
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

std::string MakeHackConfigDir(const HackSettings& settings, const std::string& userIni) {
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/tessivane-XXXXXX";
    std::string buffer = pattern;
    if (mkdtemp(&buffer[0]) == nullptr) return std::string();
    // Only a regular file is copied: opening a FIFO would block the start.
    struct stat info;
    if (!settings.fromDefaults && !userIni.empty() && stat(userIni.c_str(), &info) == 0 && S_ISREG(info.st_mode)) {
        std::ifstream in(userIni, std::ios::binary);
        if (in) {
            std::ofstream out(buffer + "/TESSIVA.INI", std::ios::binary);
            out << in.rdbuf();
        }
    }
    return buffer;
}

void WriteHackSettings(const HackSettings& settings) {
    char text[20];
    if (settings.hasSphereSize) {
        std::snprintf(text, sizeof text, "%ld", settings.sphereSize);
        WritePrivateProfileStringA("Vol1", "SphereSize", text, "TESSIVA.INI");
    }
    if (settings.hasClearCheck) {
        std::snprintf(text, sizeof text, "%ld", settings.clearCheck);
        WritePrivateProfileStringA("Vol1", "ClearCheck", text, "TESSIVA.INI");
    }
    if (settings.hasClearTime) {
        std::snprintf(text, sizeof text, "%ld", settings.clearTime);
        WritePrivateProfileStringA("Vol1", "ClearTime", text, "TESSIVA.INI");
    }
}

void RemoveHackConfigDir(const std::string& directory) {
    if (directory.empty()) return;
    if (DIR* dir = opendir(directory.c_str())) {
        while (dirent* entry = readdir(dir)) {
            if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0) continue;
            unlink((directory + "/" + entry->d_name).c_str());
        }
        closedir(dir);
    }
    rmdir(directory.c_str());
}

}  // namespace w32
