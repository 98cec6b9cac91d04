// The user-interface language of the layer: taken from the locale
// variables as the C library ranks them (LC_ALL, then LC_MESSAGES, then
// LANG), Japanese for a "ja" locale and US English for every other, and
// English too where the display cannot show Japanese (no font with its
// glyphs).
#include <cstdlib>
#include <cstring>

#include "winapi/core/dialog_template.h"
#include "winapi/win32.h"

namespace w32 {

namespace {

ShowableLanguageCheck LanguageCheck = nullptr;

bool Given(const char* value) { return value != nullptr && value[0] != '\0'; }

}  // namespace

LANGID LanguageOfLocale(const char* lcAll, const char* lcMessages, const char* lang) {
    const char* locale = Given(lcAll) ? lcAll : Given(lcMessages) ? lcMessages : Given(lang) ? lang : "";
    const bool japanese = std::strncmp(locale, "ja", 2) == 0 &&
                          (locale[2] == '\0' || locale[2] == '_' || locale[2] == '.' || locale[2] == '@');
    return japanese ? kLanguageJapanese : kLanguageEnglishUs;
}

void SetShowableLanguageCheck(ShowableLanguageCheck check) { LanguageCheck = check; }

LANGID ResourceLanguage() {
    const LANGID wanted = GetUserDefaultUILanguage();
    if (wanted != kLanguageEnglishUs && LanguageCheck != nullptr && !LanguageCheck(wanted)) return kLanguageEnglishUs;
    return wanted;
}

}  // namespace w32

LANGID WINAPI GetUserDefaultUILanguage(void) {
    return w32::LanguageOfLocale(std::getenv("LC_ALL"), std::getenv("LC_MESSAGES"), std::getenv("LANG"));
}
