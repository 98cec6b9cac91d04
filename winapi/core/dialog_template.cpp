// Reading the embedded resources and the dialog templates in them.
#include "winapi/core/dialog_template.h"

#include <iconv.h>

#include <cerrno>
#include <cstring>

#include "winapi/win32.h"

namespace w32 {

extern const unsigned char kEmbeddedResources[];
extern const std::size_t kEmbeddedResourcesSize;

namespace {

// ---- Text ------------------------------------------------------------------

// Converts with iconv; a character the target lacks (or a malformed input
// sequence of `unit` bytes) becomes '?'.
std::string Convert(const char* to, const char* from, const char* input, std::size_t length, std::size_t unit) {
    std::string out;
    iconv_t cd = iconv_open(to, from);
    if (cd == reinterpret_cast<iconv_t>(-1)) return out;
    char* in = const_cast<char*>(input);
    std::size_t inLeft = length;
    char buffer[256];
    while (inLeft > 0) {
        char* dst = buffer;
        std::size_t dstLeft = sizeof buffer;
        const std::size_t r = iconv(cd, &in, &inLeft, &dst, &dstLeft);
        out.append(buffer, static_cast<std::size_t>(dst - buffer));
        if (r == static_cast<std::size_t>(-1) && errno != E2BIG) {
            out.push_back('?');
            const std::size_t skip = inLeft < unit ? inLeft : unit;
            in += skip;
            inLeft -= skip;
        }
    }
    char* dst = buffer;
    std::size_t dstLeft = sizeof buffer;
    iconv(cd, nullptr, nullptr, &dst, &dstLeft);
    out.append(buffer, static_cast<std::size_t>(dst - buffer));
    iconv_close(cd);
    return out;
}

// ---- Reading little-endian data ---------------------------------------------

struct Reader {
    const BYTE* data;
    std::size_t size;
    std::size_t at = 0;
    bool ok = true;

    bool Need(std::size_t n) {
        if (!ok || size - at < n || at > size) ok = false;
        return ok;
    }
    WORD Word() {
        if (!Need(2)) return 0;
        const WORD v = static_cast<WORD>(data[at] | (data[at + 1] << 8));
        at += 2;
        return v;
    }
    DWORD Dword() {
        const DWORD lo = Word();
        const DWORD hi = Word();
        return lo | (hi << 16);
    }
    short Short() { return static_cast<short>(Word()); }
    void AlignTo4() {
        const std::size_t aligned = (at + 3) & ~static_cast<std::size_t>(3);
        if (aligned > size) {
            at = size;
        } else {
            at = aligned;
        }
    }
    // A zero-terminated UTF-16 string.
    std::u16string String16() {
        std::u16string s;
        for (;;) {
            const WORD c = Word();
            if (!ok || c == 0) break;
            s.push_back(static_cast<char16_t>(c));
        }
        return s;
    }
    // An ordinal (0xFFFF, then the number) or a string; 0x0000 alone: none.
    void StringOrOrdinal(std::u16string* text, bool* isOrdinal, WORD* ordinal) {
        if (!Need(2)) return;
        const WORD first = static_cast<WORD>(data[at] | (data[at + 1] << 8));
        if (first == 0xFFFF) {
            at += 2;
            *isOrdinal = true;
            *ordinal = Word();
            text->clear();
        } else {
            *isOrdinal = false;
            *ordinal = 0;
            *text = String16();
        }
    }
};

std::string Cp932(const std::u16string& s) { return Utf16ToCp932(s.data(), s.size()); }

// String `index` (0 to 15) of a block of the string table: each of the 16
// is a count of UTF-16 units and the units. Empty when it is empty or the
// block is cut short.
std::u16string StringOfBlock(const BYTE* data, std::size_t length, UINT index) {
    Reader r{data, length};
    for (UINT i = 0; i < index && r.ok; ++i) r.at += 2 * std::size_t(r.Word());
    const WORD count = r.Word();
    std::u16string units;
    if (!r.Need(2 * std::size_t(count))) return units;
    for (WORD i = 0; i < count; ++i) units.push_back(static_cast<char16_t>(r.Word()));
    return units;
}

char UpperAscii(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

bool NameMatches(const std::u16string& stored, bool storedIsOrdinal, WORD storedOrdinal, LPCSTR name) {
    if (IS_INTRESOURCE(name)) {
        return storedIsOrdinal && storedOrdinal == static_cast<WORD>(reinterpret_cast<std::uintptr_t>(name));
    }
    if (name[0] == '#') {
        unsigned value = 0;
        const char* p = name + 1;
        if (*p == '\0') return false;
        for (; *p != '\0'; ++p) {
            if (*p < '0' || *p > '9') return false;
            value = value * 10 + static_cast<unsigned>(*p - '0');
            if (value > 0xFFFF) return false;
        }
        return storedIsOrdinal && storedOrdinal == value;
    }
    if (storedIsOrdinal) return false;
    const std::size_t length = std::strlen(name);
    if (stored.size() != length) return false;
    for (std::size_t i = 0; i < length; ++i) {
        const char16_t c = stored[i];
        if (c > 0x7F || static_cast<unsigned char>(name[i]) > 0x7F) {
            if (c != static_cast<unsigned char>(name[i])) return false;
        } else if (UpperAscii(static_cast<char>(c)) != UpperAscii(name[i])) {
            return false;
        }
    }
    return true;
}

}  // namespace

std::string Utf16ToCp932(const char16_t* text, std::size_t length) {
    std::string bytes(length * 2, '\0');
    for (std::size_t i = 0; i < length; ++i) {
        bytes[2 * i] = static_cast<char>(text[i] & 0xFF);
        bytes[2 * i + 1] = static_cast<char>(text[i] >> 8);
    }
    return Convert("CP932", "UTF-16LE", bytes.data(), bytes.size(), 2);
}

std::string Cp932ToUtf8(const std::string& text) { return Convert("UTF-8", "CP932", text.data(), text.size(), 1); }

std::string Utf8ToCp932(const std::string& text) { return Convert("CP932", "UTF-8", text.data(), text.size(), 1); }

bool ParseDialogTemplate(const BYTE* data, std::size_t size, DialogTemplate* result) {
    Reader r{data, size};
    DialogTemplate t;
    t.style = r.Dword();
    t.exStyle = r.Dword();
    if (!r.ok || (t.style & 0xFFFF0000u) == 0xFFFF0000u) return false;  // DLGTEMPLATEEX begins 1, 0xFFFF
    const WORD count = r.Word();
    t.x = r.Short();
    t.y = r.Short();
    t.cx = r.Short();
    t.cy = r.Short();
    std::u16string s;
    bool isOrdinal = false;
    r.StringOrOrdinal(&s, &isOrdinal, &t.menuOrdinal);
    t.menu = Cp932(s);
    r.StringOrOrdinal(&s, &isOrdinal, &t.classOrdinal);
    t.className = Cp932(s);
    t.caption = Cp932(r.String16());
    if (t.style & DS_SETFONT) {
        t.pointSize = r.Word();
        t.faceName = Cp932(r.String16());
    }
    for (WORD i = 0; i < count && r.ok; ++i) {
        r.AlignTo4();
        DialogItemTemplate item;
        item.style = r.Dword();
        item.exStyle = r.Dword();
        item.x = r.Short();
        item.y = r.Short();
        item.cx = r.Short();
        item.cy = r.Short();
        item.id = r.Word();
        r.StringOrOrdinal(&s, &isOrdinal, &item.classAtom);
        if (isOrdinal) {
            switch (item.classAtom) {
                case kClassAtomButton: item.className = "button"; break;
                case kClassAtomEdit: item.className = "edit"; break;
                case kClassAtomStatic: item.className = "static"; break;
                case 0x0083: item.className = "listbox"; break;
                case 0x0084: item.className = "scrollbar"; break;
                case 0x0085: item.className = "combobox"; break;
                default: return false;
            }
        } else {
            item.className = Cp932(s);
            item.classAtom = 0;
        }
        WORD textOrdinal = 0;
        r.StringOrOrdinal(&s, &item.textIsOrdinal, &textOrdinal);
        item.textOrdinal = textOrdinal;
        item.text = item.textIsOrdinal ? std::string() : Cp932(s);
        const WORD extra = r.Word();
        if (extra > 0 && r.Need(extra)) {
            item.creationData.assign(data + r.at, data + r.at + extra);
            r.at += extra;
        }
        if (!r.ok) return false;
        t.items.push_back(item);
    }
    if (!r.ok) return false;
    *result = t;
    return true;
}

bool FindResourceInImage(const BYTE* image, std::size_t imageSize, WORD type, LPCSTR name, LANGID language,
                         const BYTE** data, std::size_t* size, LANGID* found) {
    if (image == nullptr || name == nullptr) return false;
    // Rank of a language: lower is better, as the loader tries them.
    auto rank = [language](LANGID candidate) {
        if (candidate == language) return 0;
        if (PRIMARYLANGID(candidate) == PRIMARYLANGID(language)) return 1;
        if (candidate == kLanguageEnglishUs) return 2;
        if (PRIMARYLANGID(candidate) == LANG_ENGLISH) return 3;
        return 4;
    };
    int bestRank = 5;
    std::size_t at = 0;
    while (imageSize - at >= 8 && at < imageSize) {
        Reader r{image, imageSize, at};
        const DWORD dataSize = r.Dword();
        const DWORD headerSize = r.Dword();
        if (headerSize < 16 || headerSize > imageSize - at || dataSize > imageSize - at - headerSize) return false;
        Reader h{image, at + headerSize, r.at};
        std::u16string typeName, resourceName;
        bool typeIsOrdinal = false, nameIsOrdinal = false;
        WORD typeOrdinal = 0, nameOrdinal = 0;
        h.StringOrOrdinal(&typeName, &typeIsOrdinal, &typeOrdinal);
        h.StringOrOrdinal(&resourceName, &nameIsOrdinal, &nameOrdinal);
        // Then, aligned: the data version, memory flags and the language.
        h.AlignTo4();
        h.Dword();
        h.Word();
        const LANGID entryLanguage = h.Word();
        if (!h.ok) return false;
        if (typeIsOrdinal && typeOrdinal == type && NameMatches(resourceName, nameIsOrdinal, nameOrdinal, name) &&
            rank(entryLanguage) < bestRank) {
            bestRank = rank(entryLanguage);
            *data = image + at + headerSize;
            *size = dataSize;
            if (found != nullptr) *found = entryLanguage;
        }
        at += headerSize + dataSize;
        at = (at + 3) & ~static_cast<std::size_t>(3);
    }
    return bestRank < 5;
}

const BYTE* EmbeddedResources(std::size_t* size) {
    *size = kEmbeddedResourcesSize;
    return kEmbeddedResources;
}

bool FindDialogTemplate(LPCSTR name, LANGID language, DialogTemplate* result) {
    std::size_t imageSize = 0;
    const BYTE* image = EmbeddedResources(&imageSize);
    const BYTE* data = nullptr;
    std::size_t size = 0;
    LANGID found = 0;
    if (!FindResourceInImage(image, imageSize, kResourceTypeDialog, name, language, &data, &size, &found)) {
        return false;
    }
    if (!ParseDialogTemplate(data, size, result)) return false;
    result->language = found;
    return true;
}

}  // namespace w32

int WINAPI LoadStringA(HINSTANCE, UINT id, LPSTR buffer, int size) {
    if (buffer == nullptr || size <= 0) return 0;
    buffer[0] = '\0';
    std::size_t imageSize = 0;
    const BYTE* image = w32::EmbeddedResources(&imageSize);
    const BYTE* data = nullptr;
    std::size_t length = 0;
    // Strings n * 16 to n * 16 + 15 are block n + 1.
    if (!w32::FindResourceInImage(image, imageSize, w32::kResourceTypeString, MAKEINTRESOURCEA((id >> 4) + 1),
                                  w32::ResourceLanguage(), &data, &length)) {
        return 0;
    }
    const std::u16string units = w32::StringOfBlock(data, length, id & 15);
    if (units.empty()) return 0;
    std::string text = w32::Cp932(units);
    if (text.size() >= static_cast<std::size_t>(size)) text.resize(static_cast<std::size_t>(size) - 1);
    // A cut never leaves half of a two-byte character.
    std::size_t end = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (w32::IsCp932LeadByte(static_cast<unsigned char>(text[i]))) {
            if (i + 1 >= text.size()) break;
            ++i;
        }
        end = i + 1;
    }
    text.resize(end);
    std::memcpy(buffer, text.c_str(), text.size() + 1);
    return static_cast<int>(text.size());
}
