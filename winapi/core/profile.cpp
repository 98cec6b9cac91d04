// Profile (INI) files as the Windows profile functions read and write
// them: sections in brackets, key=value lines, names compared without
// regard to case, everything else (comments, blank lines, other sections)
// kept byte for byte. A file named without a directory lives in the
// layer's stand-in for the Windows directory.
//
// Every call reads the file once into one buffer and walks its lines in
// place, so a call costs one pass over the file however long it is. CR,
// LF and CR LF all end a line; lines a write adds take the file's own
// line end (its first one; LF in a file that has none).
//
// Only regular files are read or written: anything else (a FIFO, a
// device, a directory) reads as missing and refuses writes, so a hostile
// name can neither block nor exhaust the reader. Writers of one file are
// serialised by an advisory lock on its directory, held from the read to
// the rename, so no write that returned success is lost to another.
#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <strings.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <string_view>

#include "winapi/core/atomic_file.h"
#include "winapi/core/kernel_host.h"
#include "winapi/core/profile_overrides.h"
#include "winapi/w32kernel.h"

namespace w32 {

namespace {

constexpr DWORD kFileNotFound = 2;
constexpr DWORD kAccessDenied = 5;
constexpr DWORD kWriteFault = 29;
constexpr DWORD kInvalidParameter = 87;

std::string& DirectoryOverride() {
    static std::string directory;
    return directory;
}

ProfileWriteHook WriteHook = nullptr;

bool Blank(char c) { return c == ' ' || c == '\t'; }

std::string_view Trim(std::string_view text) {
    std::size_t begin = 0, end = text.size();
    while (begin < end && Blank(text[begin])) ++begin;
    while (end > begin && Blank(text[end - 1])) --end;
    return text.substr(begin, end - begin);
}

// A name of the file (trimmed already) against one a caller gave, which
// counts without its surrounding blanks too, as the file's names do.
bool SameName(std::string_view a, const char* b) {
    const std::string_view given = Trim(b);
    return a.size() == given.size() && strncasecmp(a.data(), given.data(), given.size()) == 0;
}

// One line of a profile file: where it lies in the text, and what it is.
struct Line {
    std::size_t begin = 0;       // first byte
    std::size_t contentEnd = 0;  // its line end, or the end of the text
    std::size_t end = 0;         // past its line end
    enum Kind { Other, Section, Entry } kind = Other;
    std::string_view name;   // section name or key, trimmed
    std::string_view value;  // trimmed
    bool Ended() const { return end > contentEnd; }
};

void Classify(std::string_view content, Line* line) {
    line->kind = Line::Other;
    const std::string_view trimmed = Trim(content);
    if (trimmed.empty() || trimmed[0] == ';' || trimmed[0] == '#') return;
    if (trimmed[0] == '[') {
        const std::size_t close = trimmed.find(']');
        line->kind = Line::Section;
        line->name = Trim(trimmed.substr(1, close == std::string_view::npos ? std::string_view::npos : close - 1));
        return;
    }
    const std::size_t equals = trimmed.find('=');
    if (equals == std::string_view::npos) return;
    line->kind = Line::Entry;
    line->name = Trim(trimmed.substr(0, equals));
    line->value = Trim(trimmed.substr(equals + 1));
}

// A file's text and the walk over its lines.
struct IniText {
    std::string bytes;
    std::size_t start = 0;  // past a UTF-8 byte order mark

    // The line at `at` (a line's first byte); false at the end.
    bool LineAt(std::size_t at, Line* line) const {
        if (at >= bytes.size()) return false;
        const char* base = bytes.data();
        const std::size_t size = bytes.size();
        std::size_t i = at;
        while (i < size && base[i] != '\n' && base[i] != '\r') ++i;
        line->begin = at;
        line->contentEnd = i;
        if (i < size) i += (base[i] == '\r' && i + 1 < size && base[i + 1] == '\n') ? 2 : 1;
        line->end = i;
        Classify(std::string_view(base + at, line->contentEnd - at), line);
        return true;
    }

    // The file's own line end: its first one, LF when it has none.
    std::string LineEnd() const {
        const std::size_t i = bytes.find_first_of("\r\n", start);
        if (i == std::string::npos || bytes[i] == '\n') return "\n";
        return i + 1 < bytes.size() && bytes[i + 1] == '\n' ? "\r\n" : "\r";
    }
};

// Where a section and a key of it stand in a file: one walk.
struct Place {
    bool section = false;
    Line header;                    // the section's header line
    std::size_t sectionEnd = 0;     // the next header line's first byte, or the end
    bool key = false;
    Line entry;                     // the key's line
    Line lastFilled;                // the section's last line that is not blank
};

Place Find(const IniText& text, const char* section, const char* key) {
    Place place;
    Line line;
    std::size_t at = text.start;
    while (text.LineAt(at, &line)) {
        at = line.end;
        if (line.kind == Line::Section) {
            if (place.section) {
                place.sectionEnd = line.begin;
                return place;
            }
            if (SameName(line.name, section)) {
                place.section = true;
                place.header = line;
                place.lastFilled = line;
            }
            continue;
        }
        if (!place.section) continue;
        if (!Trim(std::string_view(text.bytes).substr(line.begin, line.contentEnd - line.begin)).empty()) {
            place.lastFilled = line;
        }
        if (key && !place.key && line.kind == Line::Entry && SameName(line.name, key)) {
            place.key = true;
            place.entry = line;
        }
    }
    place.sectionEnd = text.bytes.size();
    return place;
}

enum class Loaded { Ok, Missing, NotRegular, Unreadable };

// Reads a whole regular file. Opening never blocks (a FIFO with no
// writer), and nothing but a regular file is read.
Loaded LoadFile(const std::string& path, IniText* text, struct stat* info = nullptr) {
    text->bytes.clear();
    text->start = 0;
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return errno == ENOENT || errno == ENOTDIR ? Loaded::Missing : Loaded::Unreadable;
    struct stat own;
    if (info == nullptr) info = &own;
    if (fstat(fd, info) != 0) {
        close(fd);
        return Loaded::Unreadable;
    }
    if (!S_ISREG(info->st_mode)) {
        close(fd);
        return Loaded::NotRegular;
    }
    Loaded result = Loaded::Ok;
    try {
        text->bytes.resize(static_cast<std::size_t>(info->st_size) + 1);
        std::size_t used = 0;
        for (;;) {
            if (used == text->bytes.size()) text->bytes.resize(used * 2);
            const ssize_t n = read(fd, &text->bytes[used], text->bytes.size() - used);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) {
                result = Loaded::Unreadable;
                break;
            }
            if (n == 0) break;
            used += static_cast<std::size_t>(n);
        }
        text->bytes.resize(used);
    } catch (const std::bad_alloc&) {
        // Larger than memory: no profile file can be that, so it is none.
        std::string().swap(text->bytes);
        result = Loaded::Unreadable;
    }
    close(fd);
    if (text->bytes.compare(0, 3, "\xEF\xBB\xBF") == 0) text->start = 3;
    return result;
}

// The value as the profile functions hand it out: without the quotes
// that may enclose it.
std::string_view Unquote(std::string_view value) {
    if (value.size() >= 2 && (value[0] == '"' || value[0] == '\'') && value.back() == value[0])
        return value.substr(1, value.size() - 2);
    return value;
}

// The one way in for reading a key: false when the file, the section or
// the key is not there.
bool ReadValue(const char* section, const char* key, const char* fileName, std::string* value) {
    if (!section || !key || !fileName) return false;
    // This run's overrides (the front end's settings options) come first.
    const ProfileOverride given = FindProfileOverride(fileName, section, key, value);
    if (given != ProfileOverride::None) return given == ProfileOverride::Value;
    IniText text;
    if (LoadFile(ProfilePath(fileName), &text) != Loaded::Ok) return false;
    const Place place = Find(text, section, key);
    if (!place.key) return false;
    *value = std::string(Unquote(place.entry.value));
    return true;
}

std::string HomeDirectory() {
    if (const char* home = std::getenv("HOME"); home && *home) return home;
    if (const passwd* user = getpwuid(getuid()); user && user->pw_dir) return user->pw_dir;
    return ".";
}

bool HasLineBreak(const char* text) { return text && std::strpbrk(text, "\r\n") != nullptr; }

// Copies a string into a caller's buffer of size bytes; the count copied.
DWORD CopyOut(std::string_view text, LPSTR buffer, DWORD size) {
    const DWORD length = static_cast<DWORD>(std::min<std::size_t>(text.size(), size - 1));
    std::memcpy(buffer, text.data(), length);
    buffer[length] = '\0';
    return length;
}

// A list of names, each ended by a zero byte, the list by another; when it
// does not fit, it is cut and the count is size - 2, as on Windows.
DWORD CopyList(const std::string& list, LPSTR buffer, DWORD size) {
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

// The names of all sections (section null), or of the keys of one.
std::string NameList(const IniText& text, const char* section) {
    std::string list;
    Line line;
    std::size_t at = text.start;
    if (section) {
        const Place place = Find(text, section, nullptr);
        if (!place.section) return list;
        at = place.header.end;
        while (at < place.sectionEnd && text.LineAt(at, &line)) {
            at = line.end;
            if (line.kind == Line::Entry) list.append(line.name).push_back('\0');
        }
        return list;
    }
    while (text.LineAt(at, &line)) {
        at = line.end;
        if (line.kind == Line::Section) list.append(line.name).push_back('\0');
    }
    return list;
}

// A write is one replacement: the bytes [cut, cutEnd) of the old text
// give way to `insert`.
struct Edit {
    std::size_t cut = 0, cutEnd = 0;
    std::string insert;
};

Edit PlanWrite(const IniText& text, const char* section, const char* key, const char* value) {
    Edit edit;
    const std::string end = text.LineEnd();
    const std::size_t size = text.bytes.size();
    const Place place = Find(text, section, key);
    // Text added after a last line that has no line end gets one first.
    auto after = [&](const Line& line, std::string added) {
        edit.cut = edit.cutEnd = line.end;
        edit.insert = (line.Ended() ? "" : end) + added;
    };
    if (!key) {
        if (place.section) {
            edit.cut = place.header.begin;
            edit.cutEnd = place.sectionEnd;
        }
    } else if (!value) {
        if (place.key) {
            edit.cut = place.entry.begin;
            edit.cutEnd = place.entry.end;
        }
    } else if (!place.section) {
        edit.cut = edit.cutEnd = size;
        const bool ended = size == text.start || text.bytes[size - 1] == '\n' || text.bytes[size - 1] == '\r';
        edit.insert = (ended ? "" : end) + "[" + section + "]" + end + std::string(Trim(key)) + "=" + value + end;
    } else if (place.key) {
        // Keep the key as the file spells it, and the line's indentation.
        const Line& line = place.entry;
        std::size_t indent = line.begin;
        while (indent < line.contentEnd && Blank(text.bytes[indent])) ++indent;
        edit.cut = line.begin;
        edit.cutEnd = line.contentEnd;
        edit.insert = text.bytes.substr(line.begin, indent - line.begin) + std::string(line.name) + "=" + value;
    } else {
        after(place.lastFilled, std::string(Trim(key)) + "=" + value + end);
    }
    return edit;
}

bool Unchanged(const IniText& text, const Edit& edit) {
    return edit.cutEnd - edit.cut == edit.insert.size() &&
           text.bytes.compare(edit.cut, edit.cutEnd - edit.cut, edit.insert) == 0;
}

// Holds an exclusive advisory lock on a directory while it lives. Where
// the file system takes no lock on a directory (NFS emulates flock with
// locks that want a file open for writing), writing goes on unlocked
// rather than not at all.
class DirectoryLock {
public:
    explicit DirectoryLock(const std::string& directory)
        : fd_(open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {
        if (fd_ < 0) return;
        int result;
        do result = flock(fd_, LOCK_EX);
        while (result != 0 && errno == EINTR);
    }
    ~DirectoryLock() {
        if (fd_ >= 0) close(fd_);  // closing lets the lock go
    }
    DirectoryLock(const DirectoryLock&) = delete;
    DirectoryLock& operator=(const DirectoryLock&) = delete;
    int Fd() const { return fd_; }

private:
    int fd_;
};

BOOL Fail(DWORD error) {
    SetLastError(error);
    return FALSE;
}

}  // namespace

void SetProfileDirectory(const char* directory) { DirectoryOverride() = directory ? directory : ""; }

void SetProfileWriteHook(ProfileWriteHook hook) { WriteHook = hook; }

std::string ProfileDirectory() {
    if (!DirectoryOverride().empty()) return DirectoryOverride();
    const char* config = std::getenv("XDG_CONFIG_HOME");
    const std::string folder = "/" + CurrentProgramNames().name;
    if (config && config[0] == '/') return std::string(config) + folder;
    return HomeDirectory() + "/.config" + folder;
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
        IniText text;
        std::string list;
        if (LoadFile(ProfilePath(fileName), &text) == Loaded::Ok) list = NameList(text, section);
        return CopyList(list, buffer, size);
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
// or a comment) or a section name with ']' in it. A file that is not a
// regular file, or that is read-only (no write permission for anyone, as
// the read-only attribute on Windows), is left as it is and the write
// fails. A symbolic link stays: the file it names is written.
BOOL WINAPI WritePrivateProfileStringA(LPCSTR section, LPCSTR key, LPCSTR value, LPCSTR fileName) {
    if (!section || !fileName || !*fileName || HasLineBreak(section) || HasLineBreak(key) ||
        HasLineBreak(value) || std::strchr(section, ']')) {
        return Fail(kInvalidParameter);
    }
    if (key) {
        const std::string_view name = Trim(key);
        if (name.empty() || name.find('=') != std::string_view::npos || name[0] == '[' || name[0] == ';' ||
            name[0] == '#') {
            return Fail(kInvalidParameter);
        }
    }
    const bool bare = std::strchr(fileName, '/') == nullptr;
    const std::string given = ProfilePath(fileName);
    std::string path;
    if (!ResolveLinks(given, &path)) return Fail(kAccessDenied);
    const std::string directory = DirectoryOf(path);

    struct stat info;
    if (stat(directory.c_str(), &info) != 0) {
        // No directory yet, so no file: only a write that adds something
        // makes the directory, and only the profile directory itself.
        IniText empty;
        if (Unchanged(empty, PlanWrite(empty, section, key, value))) return TRUE;
        if (!bare || path != given || !MakeDirectories(directory)) return Fail(kWriteFault);
    }

    DirectoryLock lock(directory);
    if (lock.Fd() < 0) return Fail(kWriteFault);
    IniText text;
    const Loaded loaded = LoadFile(path, &text, &info);
    if (loaded == Loaded::NotRegular) return Fail(kAccessDenied);
    if (loaded == Loaded::Unreadable) return Fail(kWriteFault);
    const bool existed = loaded == Loaded::Ok;
    if (existed && ((info.st_mode & 0222) == 0 || access(path.c_str(), W_OK) != 0)) return Fail(kAccessDenied);

    const Edit edit = PlanWrite(text, section, key, value);
    if (Unchanged(text, edit)) return TRUE;
    const FilePieces pieces = {{{text.bytes.data(), edit.cut},
                                {edit.insert.data(), edit.insert.size()},
                                {text.bytes.data() + edit.cutEnd, text.bytes.size() - edit.cutEnd}}};
    if (!ReplaceLockedFile(lock.Fd(), path, existed ? &info : nullptr, pieces, WriteHook)) return Fail(kWriteFault);
    return TRUE;
}
