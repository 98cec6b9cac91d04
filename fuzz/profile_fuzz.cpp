// Fuzz target: the profile functions on a settings file of arbitrary
// bytes. The input is an operation byte, then a section, a key and a
// value, each ended by a zero byte, then the file's content. Besides what
// the sanitizers catch, it checks what every write promises: a write that
// succeeded reads back, a second identical write changes no byte, a key
// or section deleted as often as it is there reads as missing, and no
// temporary file stays.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "winapi/core/kernel_host.h"
#include "winapi/win32.h"

namespace {

std::string Directory;
std::string File;

std::string ReadAll() {
    std::ifstream in(File, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Takes bytes up to the next zero byte (or the end).
std::string TakeName(const std::uint8_t*& data, std::size_t& size) {
    std::string name;
    while (size > 0 && *data != 0) {
        name += static_cast<char>(*data++);
        --size;
    }
    if (size > 0) {
        ++data;
        --size;
    }
    return name;
}

std::string Trimmed(const std::string& text) {
    const std::size_t begin = text.find_first_not_of(" \t");
    if (begin == std::string::npos) return "";
    return text.substr(begin, text.find_last_not_of(" \t") - begin + 1);
}

// The value as a read hands it back: trimmed, without enclosing quotes.
std::string AsRead(const std::string& value) {
    std::string text = Trimmed(value);
    if (text.size() >= 2 && (text[0] == '"' || text[0] == '\'') && text.back() == text[0])
        text = text.substr(1, text.size() - 2);
    return text;
}

void Require(bool condition, const char* what) {
    if (!condition) {
        std::fprintf(stderr, "profile_fuzz: %s\n", what);
        std::abort();
    }
}

const char kMissing[] = "\x01missing";

std::string ReadString(const char* section, const char* key, DWORD size = 4096) {
    static char buffer[4096];
    GetPrivateProfileStringA(section, key, kMissing, buffer, size, "TESSIVA.INI");
    return buffer;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    char pattern[] = "/tmp/tessivane-fuzz-XXXXXX";
    if (!mkdtemp(pattern)) std::abort();
    Directory = pattern;
    File = Directory + "/TESSIVA.INI";
    w32::SetProfileDirectory(Directory.c_str());
    std::atexit([] {
        std::error_code ignored;
        std::filesystem::remove_all(Directory, ignored);
    });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::uint8_t operation = *data++;
    --size;
    const std::string section = TakeName(data, size);
    const std::string key = TakeName(data, size);
    const std::string value = TakeName(data, size);
    {
        std::ofstream out(File, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }

    // Reads of every kind, into buffers small and large.
    GetPrivateProfileIntA(section.c_str(), key.c_str(), 7, "TESSIVA.INI");
    ReadString(section.c_str(), key.c_str(), 1 + (operation >> 3));
    ReadString(nullptr, nullptr, 1 + (operation >> 3));
    ReadString(section.c_str(), nullptr);

    switch (operation & 3) {
    case 0:
        break;
    case 1: {
        if (!WritePrivateProfileStringA(section.c_str(), key.c_str(), value.c_str(), "TESSIVA.INI")) break;
        Require(ReadString(section.c_str(), key.c_str()) == AsRead(value), "a written value does not read back");
        const std::string after = ReadAll();
        Require(WritePrivateProfileStringA(section.c_str(), key.c_str(), value.c_str(), "TESSIVA.INI"),
                "a second identical write fails");
        Require(ReadAll() == after, "a second identical write changes the file");
        break;
    }
    case 2:
        // Each deletion takes one line of the key away (the first in the
        // section), so the key reads as missing after at most one
        // deletion per line.
        for (std::size_t lines = 0; lines <= size; ++lines) {
            if (ReadString(section.c_str(), key.c_str()) == kMissing) break;
            if (!WritePrivateProfileStringA(section.c_str(), key.c_str(), nullptr, "TESSIVA.INI")) break;
            Require(lines < size, "deleting a key never makes it read as missing");
        }
        break;
    case 3:
        // The same for a section, a whole section a deletion.
        for (std::size_t lines = 0; lines <= size; ++lines) {
            if (ReadString(section.c_str(), nullptr).empty()) break;
            if (!WritePrivateProfileStringA(section.c_str(), nullptr, nullptr, "TESSIVA.INI")) break;
            Require(lines < size, "deleting a section never makes its keys go");
        }
        break;
    }
    Require(!std::filesystem::exists(Directory + "/.TESSIVA.INI.tmp"), "a temporary file is left behind");
    return 0;
}
