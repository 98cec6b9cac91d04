// Profile (INI) files as the Windows profile functions read and write
// them: sections in brackets, key=value lines, names compared without
// regard to case, everything else (comments, blank lines, other sections)
// kept as it stands. A file named without a directory lives in the
// layer's stand-in for the Windows directory.
#include <dirent.h>
#include <pwd.h>
#include <strings.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "winapi/core/atomic_file.h"
#include "winapi/core/kernel_host.h"
#include "winapi/core/profile_overrides.h"
#include "winapi/w32kernel.h"

namespace w32 {

namespace {

constexpr DWORD kInvalidParameter = 87;
constexpr DWORD kFileNotFound = 2;
constexpr DWORD kWriteFault = 29;

std::string& DirectoryOverride() {
    static std::string directory;
    return directory;
}

ProfileWriteHook writeHook = nullptr;

bool Blank(char c) { return c == ' ' || c == '\t'; }

std::string Trim(const std::string& text) {
    std::size_t begin = 0, end = text.size();
    while (begin < end && Blank(text[begin])) ++begin;
    while (end > begin && Blank(text[end - 1])) --end;
    return text.substr(begin, end - begin);
}

bool SameName(const std::string& a, const char* b) { return strcasecmp(a.c_str(), b) == 0; }

// One line of a profile file, as it is read.
struct Line {
    enum Kind { Other, Section, Entry } kind = Other;
    std::string name;   // section name or key, trimmed
    std::string value;  // trimmed
};

Line Classify(const std::string& text) {
    Line line;
    const std::string trimmed = Trim(text);
    if (trimmed.empty() || trimmed[0] == ';' || trimmed[0] == '#') return line;
    if (trimmed[0] == '[') {
        const std::size_t close = trimmed.find(']');
        line.kind = Line::Section;
        line.name = Trim(trimmed.substr(1, close == std::string::npos ? std::string::npos : close - 1));
        return line;
    }
    const std::size_t equals = trimmed.find('=');
    if (equals == std::string::npos) return line;
    line.kind = Line::Entry;
    line.name = Trim(trimmed.substr(0, equals));
    line.value = Trim(trimmed.substr(equals + 1));
    return line;
}

struct IniFile {
    std::vector<std::string> lines;
    bool crlf = false;
    bool bom = false;

    // Index of the section's header line, or -1.
    int FindSection(const char* section) const {
        for (std::size_t i = 0; i < lines.size(); ++i) {
            const Line line = Classify(lines[i]);
            if (line.kind == Line::Section && SameName(line.name, section)) return static_cast<int>(i);
        }
        return -1;
    }
    // One past the section's last line (the next header or the end).
    int SectionEnd(int header) const {
        std::size_t i = static_cast<std::size_t>(header) + 1;
        while (i < lines.size() && Classify(lines[i]).kind != Line::Section) ++i;
        return static_cast<int>(i);
    }
    int FindKey(int header, const char* key) const {
        const int end = SectionEnd(header);
        for (int i = header + 1; i < end; ++i) {
            const Line line = Classify(lines[i]);
            if (line.kind == Line::Entry && SameName(line.name, key)) return i;
        }
        return -1;
    }
    std::string Text() const {
        std::string text = bom ? "\xEF\xBB\xBF" : "";
        for (const std::string& line : lines) text += line + (crlf ? "\r\n" : "\n");
        return text;
    }
};

// False when the file cannot be read (missing included).
bool Load(const std::string& path, IniFile* file) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream content;
    content << in.rdbuf();
    std::string text = content.str();
    if (text.compare(0, 3, "\xEF\xBB\xBF") == 0) {
        file->bom = true;
        text.erase(0, 3);
    }
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
            file->crlf = true;
        }
        file->lines.push_back(line);
        start = end + 1;
    }
    return true;
}

// The value as the profile functions hand it out: without the quotes
// that may enclose it.
std::string Unquote(const std::string& value) {
    if (value.size() >= 2 && (value[0] == '"' || value[0] == '\'') && value.back() == value[0])
        return value.substr(1, value.size() - 2);
    return value;
}

bool ReadValue(const char* section, const char* key, const char* fileName, std::string* value) {
    if (!section || !key || !fileName) return false;
    // This run's overrides (the front end's settings options) come first.
    const ProfileOverride given = FindProfileOverride(fileName, section, key, value);
    if (given != ProfileOverride::None) return given == ProfileOverride::Value;
    IniFile file;
    if (!Load(ProfilePath(fileName), &file)) return false;
    const int header = file.FindSection(section);
    if (header < 0) return false;
    const int at = file.FindKey(header, key);
    if (at < 0) return false;
    *value = Unquote(Classify(file.lines[at]).value);
    return true;
}

std::string HomeDirectory() {
    if (const char* home = std::getenv("HOME"); home && *home) return home;
    if (const passwd* user = getpwuid(getuid()); user && user->pw_dir) return user->pw_dir;
    return ".";
}

bool HasLineBreak(const char* text) { return text && std::strpbrk(text, "\r\n") != nullptr; }

// Copies a string into a caller's buffer of size bytes; the count copied.
DWORD CopyOut(const std::string& text, LPSTR buffer, DWORD size) {
    const DWORD length = static_cast<DWORD>(std::min<std::size_t>(text.size(), size - 1));
    std::memcpy(buffer, text.data(), length);
    buffer[length] = '\0';
    return length;
}

// A list of names, each ended by a zero byte, the list by another; when it
// does not fit, it is cut and the count is size - 2, as on Windows.
DWORD CopyList(const std::vector<std::string>& names, LPSTR buffer, DWORD size) {
    std::string list;
    for (const std::string& name : names) list += name + '\0';
    if (list.size() + 1 <= size) {
        std::memcpy(buffer, list.data(), list.size());
        buffer[list.size()] = '\0';
        return static_cast<DWORD>(list.size());
    }
    if (size < 2) {
        if (size == 1) buffer[0] = '\0';
        return 0;
    }
    std::memcpy(buffer, list.data(), size - 2);
    buffer[size - 2] = '\0';
    buffer[size - 1] = '\0';
    return size - 2;
}

}  // namespace

void SetProfileDirectory(const char* directory) { DirectoryOverride() = directory ? directory : ""; }

void SetProfileWriteHook(ProfileWriteHook hook) { writeHook = hook; }

std::string ProfileDirectory() {
    if (!DirectoryOverride().empty()) return DirectoryOverride();
    const char* config = std::getenv("XDG_CONFIG_HOME");
    if (config && config[0] == '/') return std::string(config) + "/tessivane";
    return HomeDirectory() + "/.config/tessivane";
}

// A bare name matches a file of the directory whatever its case, as on
// Windows; a name with a directory is used as it is.
std::string ProfilePath(const char* fileName) {
    const std::string name = fileName ? fileName : "";
    if (name.find('/') != std::string::npos) return name;
    const std::string directory = ProfileDirectory();
    if (DIR* listing = opendir(directory.c_str())) {
        std::string found;
        while (const dirent* entry = readdir(listing)) {
            if (strcasecmp(entry->d_name, name.c_str()) == 0) {
                found = entry->d_name;
                if (found == name) break;
            }
        }
        closedir(listing);
        if (!found.empty()) return directory + "/" + found;
    }
    return directory + "/" + name;
}

}  // namespace w32

using namespace w32;

// Leading blanks, an optional sign, then the decimal digits, taken modulo
// 2^32; a value that is no number is 0. A missing file, section or key
// gives the default.
UINT WINAPI GetPrivateProfileIntA(LPCSTR section, LPCSTR key, INT defaultValue, LPCSTR fileName) {
    std::string value;
    if (!ReadValue(section, key, fileName, &value)) return static_cast<UINT>(defaultValue);
    std::size_t i = 0;
    while (i < value.size() && Blank(value[i])) ++i;
    // A key with an empty value reads as if it were missing.
    if (i == value.size()) return static_cast<UINT>(defaultValue);
    bool negative = false;
    if (i < value.size() && (value[i] == '-' || value[i] == '+')) negative = value[i++] == '-';
    std::uint32_t number = 0;
    for (; i < value.size() && value[i] >= '0' && value[i] <= '9'; ++i) number = number * 10u + (value[i] - '0');
    return negative ? 0u - number : number;
}

DWORD WINAPI GetPrivateProfileStringA(LPCSTR section, LPCSTR key, LPCSTR defaultValue, LPSTR buffer, DWORD size,
                                      LPCSTR fileName) {
    if (!buffer || size == 0) return 0;
    if (!fileName) {
        buffer[0] = '\0';
        return 0;
    }
    if (!section || !key) {
        // The names of all sections, or of all keys of one section.
        IniFile file;
        std::vector<std::string> names;
        if (Load(ProfilePath(fileName), &file)) {
            if (!section) {
                for (const std::string& text : file.lines) {
                    const Line line = Classify(text);
                    if (line.kind == Line::Section) names.push_back(line.name);
                }
            } else if (const int header = file.FindSection(section); header >= 0) {
                const int end = file.SectionEnd(header);
                for (int i = header + 1; i < end; ++i) {
                    const Line line = Classify(file.lines[i]);
                    if (line.kind == Line::Entry) names.push_back(line.name);
                }
            }
        }
        return CopyList(names, buffer, size);
    }
    std::string value;
    if (!ReadValue(section, key, fileName, &value)) {
        value = defaultValue ? defaultValue : "";
        while (!value.empty() && Blank(value.back())) value.pop_back();
        SetLastError(kFileNotFound);
    }
    return CopyOut(value, buffer, size);
}

// Sets section/key to value; a null value deletes the key, a null key the
// whole section. A line break in a name or value, which would change the
// file's structure, is refused, and so is a key that would read back as
// something else (one with '=' in it, or that looks like a section header
// or a comment) or a section name with ']' in it.
BOOL WINAPI WritePrivateProfileStringA(LPCSTR section, LPCSTR key, LPCSTR value, LPCSTR fileName) {
    if (!section || !fileName || !*fileName || HasLineBreak(section) || HasLineBreak(key) ||
        HasLineBreak(value) || std::strchr(section, ']')) {
        SetLastError(kInvalidParameter);
        return FALSE;
    }
    if (key) {
        const std::string name = Trim(key);
        if (name.empty() || name.find('=') != std::string::npos || name[0] == '[' || name[0] == ';' ||
            name[0] == '#') {
            SetLastError(kInvalidParameter);
            return FALSE;
        }
    }
    const bool bare = std::strchr(fileName, '/') == nullptr;
    const std::string path = ProfilePath(fileName);
    IniFile file;
    const bool existed = Load(path, &file);
    if (!existed && access(path.c_str(), F_OK) == 0) {
        SetLastError(kWriteFault);  // there but unreadable
        return FALSE;
    }
    const std::string before = file.Text();

    const int header = file.FindSection(section);
    if (!key) {
        if (header >= 0) file.lines.erase(file.lines.begin() + header, file.lines.begin() + file.SectionEnd(header));
    } else if (!value) {
        if (header >= 0) {
            const int at = file.FindKey(header, key);
            if (at >= 0) file.lines.erase(file.lines.begin() + at);
        }
    } else if (header < 0) {
        file.lines.push_back("[" + std::string(section) + "]");
        file.lines.push_back(Trim(key) + "=" + value);
    } else if (const int at = file.FindKey(header, key); at >= 0) {
        // Keep the key as the file spells it, and the line's indentation.
        const std::string& old = file.lines[at];
        const std::size_t indent = old.find_first_not_of(" \t");
        file.lines[at] = old.substr(0, indent) + Classify(old).name + "=" + value;
    } else {
        // After the section's last line that is not blank.
        int after = header;
        const int end = file.SectionEnd(header);
        for (int i = header + 1; i < end; ++i) {
            if (!Trim(file.lines[i]).empty()) after = i;
        }
        file.lines.insert(file.lines.begin() + after + 1, Trim(key) + "=" + value);
    }

    const std::string text = file.Text();
    if (existed && text == before) return TRUE;
    if (!existed && file.lines.empty()) return TRUE;
    if (bare && !MakeDirectories(ProfileDirectory())) {
        SetLastError(kWriteFault);
        return FALSE;
    }
    if (!WriteFileAtomically(path, text.data(), text.size(), writeHook)) {
        SetLastError(kWriteFault);
        return FALSE;
    }
    return TRUE;
}
