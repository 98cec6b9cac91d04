// The program's resources and its dialog templates.
//
// The resource script is compiled to the standard binary resource format
// (.res: a list of entries, each a header with the type, the name and the
// language, then the data, every part DWORD-aligned) and embedded in the
// layer. Dialog templates are the standard (not extended) DLGTEMPLATE
// format; texts in them are UTF-16 and are kept here as code page 932
// bytes, as the ANSI functions of a Japanese system hand them out.
#ifndef TESSIVANE_WINAPI_CORE_DIALOG_TEMPLATE_H
#define TESSIVANE_WINAPI_CORE_DIALOG_TEMPLATE_H

#include <cstddef>
#include <string>
#include <vector>

#include "winapi/w32types.h"

namespace w32 {

constexpr WORD kResourceTypeDialog = 5;  // RT_DIALOG
constexpr WORD kResourceTypeString = 6;  // RT_STRING
constexpr LANGID kLanguageJapanese = 0x0411;
constexpr LANGID kLanguageEnglishUs = 0x0409;

// Predefined control classes, as ordinals in a dialog template.
constexpr WORD kClassAtomButton = 0x0080;
constexpr WORD kClassAtomEdit = 0x0081;
constexpr WORD kClassAtomStatic = 0x0082;

struct DialogItemTemplate {
    DWORD style = 0;
    DWORD exStyle = 0;
    short x = 0, y = 0, cx = 0, cy = 0;  // dialog units
    WORD id = 0;
    std::string className;  // "button", "edit", "static" for the predefined ordinals
    WORD classAtom = 0;     // the ordinal, when the template names the class by one
    std::string text;       // code page 932
    bool textIsOrdinal = false;
    WORD textOrdinal = 0;
    std::vector<BYTE> creationData;
};

struct DialogTemplate {
    DWORD style = 0;
    DWORD exStyle = 0;
    short x = 0, y = 0, cx = 0, cy = 0;  // dialog units
    std::string menu;                    // empty: none
    WORD menuOrdinal = 0;
    std::string className;  // empty: the default dialog class
    WORD classOrdinal = 0;
    std::string caption;  // code page 932
    WORD pointSize = 0;   // with DS_SETFONT
    std::string faceName;  // code page 932
    std::vector<DialogItemTemplate> items;
    LANGID language = 0;  // of the resource it was read from
};

// Parses a standard dialog template; false for an extended one or for data
// that ends early.
bool ParseDialogTemplate(const BYTE* data, std::size_t size, DialogTemplate* result);

// Finds a resource in a .res image by type ordinal and by name: a string
// (compared without regard to ASCII case, "#N" meaning ordinal N) or an
// ordinal given with MAKEINTRESOURCEA. Of its languages the loader takes,
// as Windows' does, the one asked for, else one of the same primary
// language, else US English, else the first; `found` (if given) gets it.
// False when there is none or the image is malformed.
bool FindResourceInImage(const BYTE* image, std::size_t imageSize, WORD type, LPCSTR name, LANGID language,
                         const BYTE** data, std::size_t* size, LANGID* found = nullptr);

// The program's own resources, embedded at build time.
const BYTE* EmbeddedResources(std::size_t* size);
bool FindDialogTemplate(LPCSTR name, LANGID language, DialogTemplate* result);

// The language of a locale's name, as GetUserDefaultUILanguage takes it
// from LC_ALL, LC_MESSAGES and LANG: the first one set and not empty
// decides, Japanese for "ja" (alone or with a territory, code set or
// modifier), US English for everything else.
LANGID LanguageOfLocale(const char* lcAll, const char* lcMessages, const char* lang);
// Whether the display can show a language's texts (a font with its
// glyphs); set by the view's front end. Without one, every language can.
using ShowableLanguageCheck = bool (*)(LANGID language);
void SetShowableLanguageCheck(ShowableLanguageCheck check);
// The language of the resources the program is shown: the user's, or US
// English where the display cannot show it.
LANGID ResourceLanguage();

// Text conversions of the layer: UTF-16 to code page 932 (characters the
// code page lacks become '?'), and code page 932 to UTF-8 and back.
std::string Utf16ToCp932(const char16_t* text, std::size_t length);
std::string Cp932ToUtf8(const std::string& text);
std::string Utf8ToCp932(const std::string& text);
// A lead byte of a two-byte character in code page 932.
inline bool IsCp932LeadByte(unsigned char c) { return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC); }

}  // namespace w32

#endif
