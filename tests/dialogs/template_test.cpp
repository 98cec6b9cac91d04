// The dialog templates as the layer reads them from the embedded compiled
// resource script: styles, controls, rectangles, classes and the texts as
// code page 932 bytes, in both languages; the language the loader picks,
// and the strings.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "resources/resource.h"
#include "tests/gdi/scoped_env.h"
#include "winapi/core/dialog_template.h"
#include "winapi/win32.h"

namespace {

constexpr DWORD kDialogStyle = WS_POPUP | WS_VISIBLE | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT;
constexpr DWORD kPush = WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON;
constexpr DWORD kGroup = WS_CHILD | WS_VISIBLE | WS_GROUP | BS_GROUPBOX;
const char kFace[] = "\x82\x6c\x82\x72\x20\x82\x6f\x83\x53\x83\x56\x83\x62\x83\x4e";  // ＭＳ Ｐゴシック

struct Item {
    WORD id;
    const char* className;
    DWORD style;
    short x, y, cx, cy;
    const char* text;
};

// A template's header: every dialog has the same style and no menu or
// class of its own.
struct Header {
    WORD language;
    short x, y, cx, cy;
    const char* caption;
    WORD pointSize;
    const char* faceName;
};

void ExpectHeader(const w32::DialogTemplate& t, const Header& header) {
    EXPECT_EQ(t.language, header.language);
    EXPECT_EQ(t.style, kDialogStyle);
    EXPECT_EQ(t.exStyle, 0u);
    EXPECT_EQ(t.x, header.x);
    EXPECT_EQ(t.y, header.y);
    EXPECT_EQ(t.cx, header.cx);
    EXPECT_EQ(t.cy, header.cy);
    EXPECT_TRUE(t.menu.empty());
    EXPECT_EQ(t.menuOrdinal, 0);
    EXPECT_TRUE(t.className.empty());
    EXPECT_EQ(t.caption, header.caption);
    EXPECT_EQ(t.pointSize, header.pointSize);
    EXPECT_EQ(t.faceName, header.faceName);
}

void ExpectItems(const w32::DialogTemplate& t, const Item* items, std::size_t count) {
    ASSERT_EQ(t.items.size(), count);
    for (std::size_t i = 0; i < count; ++i) {
        SCOPED_TRACE("control " + std::to_string(i + 1));
        const w32::DialogItemTemplate& got = t.items[i];
        EXPECT_EQ(got.id, items[i].id);
        EXPECT_STRCASEEQ(got.className.c_str(), items[i].className);
        EXPECT_EQ(got.style, items[i].style);
        EXPECT_EQ(got.exStyle, 0u);
        EXPECT_EQ(got.x, items[i].x);
        EXPECT_EQ(got.y, items[i].y);
        EXPECT_EQ(got.cx, items[i].cx);
        EXPECT_EQ(got.cy, items[i].cy);
        EXPECT_FALSE(got.textIsOrdinal);
        EXPECT_EQ(got.text, items[i].text);
        EXPECT_TRUE(got.creationData.empty());
    }
}

TEST(DialogTemplate, AboutHasItsElevenControls) {
    w32::DialogTemplate t;
    ASSERT_TRUE(w32::FindDialogTemplate(RESOURCE_SETTINGS_DIALOG, w32::kLanguageJapanese, &t));
    // The caption is "Tessivane Vol.1の設定".
    ExpectHeader(t, {w32::kLanguageJapanese, 18, 20, 170, 88, "Tessivane Vol.1\x82\xcc\x90\xdd\x92\xe8", 9, kFace});
    const Item items[] = {
        {1, "button", kPush, 123, 6, 43, 14, "OK"},
        {2, "button", kPush, 123, 23, 43, 14, "\xb7\xac\xdd\xbe\xd9"},
        {0xFFFF, "button", kGroup, 4, 3, 114, 30, "\x91\xe5\x82\xab\x82\xb3(&S)"},
        {104, "msctls_trackbar32", WS_CHILD | WS_VISIBLE | WS_TABSTOP | TBS_AUTOTICKS, 20, 12, 80, 17, ""},
        {0xFFFF, "button", kGroup, 4, 35, 114, 40, "\x89\xe6\x96\xca\x8f\xc1\x8b\x8e(&C)"},
        {102, "button", WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX, 9, 46, 101, 9,
         "\x88\xea\x92\xe8\x8e\x9e\x8a\xd4\x82\xb2\x82\xc6\x82\xc9\x89\xe6\x96\xca\x8f\xc1\x8b\x8e\x82\xb7\x82\xe9"},
        {103, "edit", WS_CHILD | WS_VISIBLE | WS_BORDER | WS_TABSTOP | ES_LEFT | ES_AUTOHSCROLL, 44, 58, 31, 12, ""},
        {105, "msctls_updown32", WS_CHILD | WS_VISIBLE | UDS_AUTOBUDDY | UDS_ALIGNRIGHT, 68, 59, 6, 9, ""},
        {0xFFFF, "static", WS_CHILD | WS_VISIBLE | WS_GROUP | SS_LEFT, 77, 61, 36, 8,
         "\x95\x62 (1\x81\x60" "120)"},
        {0xFFFF, "static", WS_CHILD | WS_VISIBLE | SS_LEFT, 103, 15, 12, 8, "\x91\xe5"},
        {0xFFFF, "static", WS_CHILD | WS_VISIBLE | SS_LEFT, 9, 15, 15, 8, "\x8f\xac"},
    };
    ExpectItems(t, items, sizeof items / sizeof items[0]);
    // The predefined classes are named by ordinal in the template.
    EXPECT_EQ(t.items[0].classAtom, w32::kClassAtomButton);
    EXPECT_EQ(t.items[6].classAtom, w32::kClassAtomEdit);
    EXPECT_EQ(t.items[8].classAtom, w32::kClassAtomStatic);
    EXPECT_EQ(t.items[3].classAtom, 0);
}

// The English templates: the same identifiers, classes, styles and
// mnemonics, their own font, texts and sizes.
TEST(DialogTemplate, EnglishAboutHasTheSameControls) {
    w32::DialogTemplate t;
    ASSERT_TRUE(w32::FindDialogTemplate(RESOURCE_SETTINGS_DIALOG, w32::kLanguageEnglishUs, &t));
    ExpectHeader(t, {w32::kLanguageEnglishUs, 18, 20, 190, 88, "Tessivane Vol.1 Settings", 8, "MS Shell Dlg"});
    const Item items[] = {
        {1, "button", kPush, 143, 6, 43, 14, "OK"},
        {2, "button", kPush, 143, 23, 43, 14, "Cancel"},
        {0xFFFF, "button", kGroup, 4, 3, 134, 30, "&Size"},
        {104, "msctls_trackbar32", WS_CHILD | WS_VISIBLE | WS_TABSTOP | TBS_AUTOTICKS, 32, 12, 80, 17, ""},
        {0xFFFF, "button", kGroup, 4, 35, 134, 40, "&Clear screen"},
        {102, "button", WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX, 9, 46, 125, 9,
         "Clear the screen at intervals"},
        {103, "edit", WS_CHILD | WS_VISIBLE | WS_BORDER | WS_TABSTOP | ES_LEFT | ES_AUTOHSCROLL, 44, 58, 31, 12, ""},
        {105, "msctls_updown32", WS_CHILD | WS_VISIBLE | UDS_AUTOBUDDY | UDS_ALIGNRIGHT, 68, 59, 6, 9, ""},
        {0xFFFF, "static", WS_CHILD | WS_VISIBLE | WS_GROUP | SS_LEFT, 77, 61, 58, 8, "seconds (1-120)"},
        {0xFFFF, "static", WS_CHILD | WS_VISIBLE | SS_LEFT, 114, 15, 22, 8, "Large"},
        {0xFFFF, "static", WS_CHILD | WS_VISIBLE | SS_LEFT, 9, 15, 22, 8, "Small"},
    };
    ExpectItems(t, items, sizeof items / sizeof items[0]);
}

TEST(DialogTemplate, EnglishPasDialog) {
    w32::DialogTemplate t;
    ASSERT_TRUE(w32::FindDialogTemplate(RESOURCE_PASSWORD_DIALOG, w32::kLanguageEnglishUs, &t));
    ExpectHeader(t, {w32::kLanguageEnglishUs, 49, 42, 170, 41, "Tessivane Vol.1", 8, "MS Shell Dlg"});
    const Item items[] = {
        {0xFFFF, "static", WS_CHILD | WS_VISIBLE | WS_GROUP | SS_LEFT, 8, 8, 158, 8,
         "This screen saver has no password function."},
        {1, "button", kPush, 65, 21, 40, 14, "OK"},
    };
    ExpectItems(t, items, sizeof items / sizeof items[0]);
}

// The loader's choice of a language: the one asked for, one of its primary
// language, else US English.
TEST(DialogTemplate, LanguageOfTheTemplateFound) {
    const struct {
        LANGID asked;
        LANGID found;
    } cases[] = {
        {0x0411, 0x0411},  // Japanese
        {0x0409, 0x0409},  // US English
        {0x0809, 0x0409},  // British English: US English
        {0x0407, 0x0409},  // German: US English
        {0x0000, 0x0409},  // neutral: US English
        {0x0811, 0x0411},  // another Japanese sublanguage: Japanese
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.asked);
        w32::DialogTemplate t;
        ASSERT_TRUE(w32::FindDialogTemplate(RESOURCE_SETTINGS_DIALOG, c.asked, &t));
        EXPECT_EQ(t.language, c.found);
    }
}

TEST(DialogTemplate, LanguageOfTheLocale) {
    const struct {
        const char* lcAll;
        const char* lcMessages;
        const char* lang;
        LANGID language;
    } cases[] = {
        {nullptr, nullptr, "ja_JP.UTF-8", 0x0411},
        {nullptr, nullptr, "ja", 0x0411},
        {nullptr, nullptr, "ja_JP.eucJP", 0x0411},
        {nullptr, nullptr, "C.UTF-8", 0x0409},
        {nullptr, nullptr, "de_DE.UTF-8", 0x0409},
        {nullptr, nullptr, "jam_JM", 0x0409},  // Jamaican Creole, not Japanese
        {nullptr, nullptr, nullptr, 0x0409},
        {"", "", "", 0x0409},
        {"C.UTF-8", nullptr, "ja_JP.UTF-8", 0x0409},     // LC_ALL first
        {"", "ja_JP.UTF-8", "C.UTF-8", 0x0411},          // then LC_MESSAGES
        {nullptr, "en_US.UTF-8", "ja_JP.UTF-8", 0x0409},
        {"ja_JP.UTF-8", "en_US.UTF-8", "C", 0x0411},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.lcAll ? c.lcAll : "-") + " " + (c.lcMessages ? c.lcMessages : "-") + " " +
                     (c.lang ? c.lang : "-"));
        EXPECT_EQ(w32::LanguageOfLocale(c.lcAll, c.lcMessages, c.lang), c.language);
    }
}

// Where the display cannot show Japanese, a Japanese user gets English.
TEST(DialogTemplate, ResourceLanguageFallsBackToEnglish) {
    ScopedEnv locale("LC_ALL", "ja_JP.UTF-8");
    EXPECT_EQ(GetUserDefaultUILanguage(), w32::kLanguageJapanese);
    EXPECT_EQ(w32::ResourceLanguage(), w32::kLanguageJapanese);
    w32::SetShowableLanguageCheck([](LANGID language) { return language != w32::kLanguageJapanese; });
    EXPECT_EQ(w32::ResourceLanguage(), w32::kLanguageEnglishUs);
    w32::SetShowableLanguageCheck([](LANGID) { return true; });
    EXPECT_EQ(w32::ResourceLanguage(), w32::kLanguageJapanese);
    w32::SetShowableLanguageCheck(nullptr);
}

// String 1 names the saver in both languages; string 2 is the message
// for a failed save, as code page 932 text, cut whole characters at a time.
TEST(DialogTemplate, Strings) {
    ScopedEnv locale("LC_ALL", "ja_JP.UTF-8");
    char text[64];
    EXPECT_EQ(LoadStringA(nullptr, IDS_DESCRIPTION, text, sizeof text), 15);
    EXPECT_STREQ(text, "Tessivane Vol.1");
    const std::string saveFailed = w32::Utf8ToCp932("設定を保存できませんでした。");
    EXPECT_EQ(LoadStringA(nullptr, IDS_SAVE_FAILED, text, sizeof text), static_cast<int>(saveFailed.size()));
    EXPECT_EQ(text, saveFailed);
    EXPECT_EQ(LoadStringA(nullptr, IDS_SAVE_FAILED, text, 4), 2);  // 設 and half of 定 do not fit in 3 bytes
    EXPECT_EQ(std::string(text), saveFailed.substr(0, 2));
    EXPECT_EQ(LoadStringA(nullptr, 3, text, sizeof text), 0);
    EXPECT_STREQ(text, "");
    locale.Set("C.UTF-8");
    EXPECT_EQ(LoadStringA(nullptr, IDS_DESCRIPTION, text, sizeof text), 15);
    EXPECT_STREQ(text, "Tessivane Vol.1");
    LoadStringA(nullptr, IDS_SAVE_FAILED, text, sizeof text);
    EXPECT_STREQ(text, "The settings could not be saved.");
}

TEST(DialogTemplate, PasDialogHasItsTextAndOk) {
    w32::DialogTemplate t;
    ASSERT_TRUE(w32::FindDialogTemplate(RESOURCE_PASSWORD_DIALOG, w32::kLanguageJapanese, &t));
    ExpectHeader(t, {w32::kLanguageJapanese, 49, 42, 141, 41, "Tessivane Vol.1", 9, kFace});
    const Item items[] = {
        {0xFFFF, "static", WS_CHILD | WS_VISIBLE | WS_GROUP | SS_LEFT, 8, 8, 131, 8,
         "\xca\xdf\xbd\xdc\xb0\xc4\xde\x8b\x40\x94\x5c\x82\xc9\x82\xcd\x91\xce\x89\x9e\x82\xb5\x82\xc4\x82\xa2\x82"
         "\xdc\x82\xb9\x82\xf1\x81\x44"},
        {1, "button", kPush, 50, 21, 40, 14, "OK"},
    };
    ExpectItems(t, items, sizeof items / sizeof items[0]);
}

// Resource names are looked up without regard to case; ordinals and other
// types do not match a named dialog.
TEST(DialogTemplate, LookUpByName) {
    std::size_t size = 0;
    const BYTE* image = w32::EmbeddedResources(&size);
    const BYTE* data = nullptr;
    std::size_t length = 0;
    const struct {
        WORD type;
        LPCSTR name;
        bool found;
    } cases[] = {
        {w32::kResourceTypeDialog, "About", true},      {w32::kResourceTypeDialog, "about", true},
        {w32::kResourceTypeDialog, "PASDIALOG", true},  {w32::kResourceTypeDialog, "Abou", false},
        {w32::kResourceTypeDialog, "AboutX", false},    {w32::kResourceTypeDialog, "#1", false},
        {w32::kResourceTypeDialog, MAKEINTRESOURCEA(1), false},
        {14 /* RT_GROUP_ICON */, "WindowIcon", true},   {3 /* RT_ICON */, "About", false},
        {16 /* RT_VERSION */, MAKEINTRESOURCEA(1), true}, {16, "#1", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(IS_INTRESOURCE(c.name) ? std::string("ordinal") : std::string(c.name));
        EXPECT_EQ(w32::FindResourceInImage(image, size, c.type, c.name, w32::kLanguageJapanese, &data, &length),
                  c.found);
    }
}

// A template cut short anywhere is refused, never read past its end; an
// extended template is refused.
TEST(DialogTemplate, TruncatedOrExtendedTemplatesAreRefused) {
    std::size_t size = 0;
    const BYTE* image = w32::EmbeddedResources(&size);
    const BYTE* data = nullptr;
    std::size_t length = 0;
    ASSERT_TRUE(w32::FindResourceInImage(image, size, w32::kResourceTypeDialog, "About", w32::kLanguageJapanese, &data,
                                         &length));
    w32::DialogTemplate t;
    ASSERT_TRUE(w32::ParseDialogTemplate(data, length, &t));
    for (std::size_t cut = 0; cut < length; ++cut) {
        // A copy of exactly `cut` bytes, so that a tool catching overreads
        // would see one.
        std::basic_string<BYTE> prefix(data, cut);
        EXPECT_FALSE(w32::ParseDialogTemplate(prefix.data(), prefix.size(), &t)) << "cut at " << cut;
    }
    std::basic_string<BYTE> extended(data, length);
    extended[0] = 1;
    extended[1] = 0;
    extended[2] = 0xFF;
    extended[3] = 0xFF;
    EXPECT_FALSE(w32::ParseDialogTemplate(extended.data(), extended.size(), &t));
}

TEST(DialogTemplate, TextConversions) {
    const char16_t kana[] = u"ｷｬﾝｾﾙ～";
    EXPECT_EQ(w32::Utf16ToCp932(kana, 6), "\xb7\xac\xdd\xbe\xd9\x81\x60");
    const char16_t unknown[] = u"a\u0101b";  // a character code page 932 lacks
    EXPECT_EQ(w32::Utf16ToCp932(unknown, 3), "a?b");
    EXPECT_EQ(w32::Cp932ToUtf8("\x91\xe5\x82\xab\x82\xb3(&S)"), "大きさ(&S)");
    EXPECT_EQ(w32::Utf8ToCp932("秒 (1～120)"), "\x95\x62 (1\x81\x60" "120)");
}

}  // namespace
