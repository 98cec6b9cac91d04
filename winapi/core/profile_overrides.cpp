// The profile overrides: a small table of (file, section, key, value). An
// override of a whole section drops the section's earlier key overrides,
// as deleting a section from the file would, so a key's own entry is always
// newer than its section's and wins over it.
#include "winapi/core/profile_overrides.h"

#include <strings.h>

#include <cstring>
#include <vector>

namespace w32 {

namespace {

struct Entry {
    std::string fileName;
    std::string section;
    bool wholeSection = false;  // null key: the section's keys read as missing
    bool missing = false;       // null value
    std::string key;
    std::string value;
};

std::vector<Entry>& Table() {
    static std::vector<Entry> entries;
    return entries;
}

bool SameFile(const std::string& a, const char* b) {
    const bool bareA = a.find('/') == std::string::npos;
    const bool bareB = std::strchr(b, '/') == nullptr;
    if (bareA != bareB) return false;
    return bareA ? strcasecmp(a.c_str(), b) == 0 : a == b;
}

bool SameName(const std::string& a, const char* b) { return strcasecmp(a.c_str(), b) == 0; }

}  // namespace

void SetProfileOverride(const char* fileName, const char* section, const char* key, const char* value) {
    if (fileName == nullptr || section == nullptr) return;
    std::vector<Entry>& table = Table();
    for (auto it = table.begin(); it != table.end();) {
        const bool same = SameFile(it->fileName, fileName) && SameName(it->section, section) &&
                          (key == nullptr || (!it->wholeSection && SameName(it->key, key)));
        it = same ? table.erase(it) : it + 1;
    }
    Entry entry;
    entry.fileName = fileName;
    entry.section = section;
    entry.wholeSection = key == nullptr;
    entry.key = key ? key : "";
    entry.missing = value == nullptr;
    entry.value = value ? value : "";
    table.push_back(entry);
}

void ClearProfileOverrides() { Table().clear(); }

ProfileOverride FindProfileOverride(const char* fileName, const char* section, const char* key,
                                    std::string* value) {
    if (fileName == nullptr || section == nullptr || key == nullptr) return ProfileOverride::None;
    bool sectionHidden = false;
    for (const Entry& entry : Table()) {
        if (!SameFile(entry.fileName, fileName) || !SameName(entry.section, section)) continue;
        if (entry.wholeSection) {
            sectionHidden = true;
        } else if (SameName(entry.key, key)) {
            if (entry.missing) return ProfileOverride::Missing;
            *value = entry.value;
            return ProfileOverride::Value;
        }
    }
    return sectionHidden ? ProfileOverride::Missing : ProfileOverride::None;
}

}  // namespace w32
