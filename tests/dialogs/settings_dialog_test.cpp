// The settings dialog and the password notice, driven as a user drives
// them on the headless display, with the settings file on disk before and
// after.
#include "tests/dialogs/dialog_fixture.h"

#include <tuple>

#include "resources/resource.h"

namespace dialogtest {
namespace {

const char kUnchanged[] = "";  // the file must be byte for byte as before

struct Session {
    const char* name;
    const char* fileBefore;  // null: no file at all
    std::vector<Step> steps;
    const char* fileAfter;  // kUnchanged: untouched
};

void PrintTo(const Session& session, std::ostream* out) { *out << session.name; }

Step ExpectChecked(bool checked) {
    return [=](HWND dialog) {
        EXPECT_EQ(SendDlgItemMessageA(dialog, IDC_CLEARCHECK, BM_GETCHECK, 0, 0), checked ? BST_CHECKED : BST_UNCHECKED);
        EXPECT_EQ(IsWindowEnabled(GetDlgItem(dialog, IDC_CLEARTIME)) != FALSE, checked);
        EXPECT_EQ(IsWindowEnabled(GetDlgItem(dialog, IDC_CLEARSPIN)) != FALSE, checked);
        EXPECT_EQ(Settings.ClearCheck == 1, checked);
    };
}

Step ExpectInterval(const char* text, int position) {
    return [=](HWND dialog) {
        EXPECT_EQ(ItemText(dialog, IDC_CLEARTIME), text);
        // Without UDS_SETBUDDYINT the reply's high word flags an error.
        EXPECT_EQ(SendDlgItemMessageA(dialog, IDC_CLEARSPIN, UDM_GETPOS, 0, 0), MAKELONG(position, 1));
    };
}

Step ExpectWholeTextSelected() {
    return [](HWND dialog) {
        DWORD start = 99, end = 99;
        SendDlgItemMessageA(dialog, IDC_CLEARTIME, EM_GETSEL, reinterpret_cast<WPARAM>(&start),
                            reinterpret_cast<LPARAM>(&end));
        EXPECT_EQ(start, 0u);
        EXPECT_EQ(end, ItemText(dialog, IDC_CLEARTIME).size());
    };
}

Step ExpectFocus(int id) {
    return [=](HWND dialog) { EXPECT_EQ(GetFocus(), GetDlgItem(dialog, id)); };
}

const char kFile[] = "[Vol1]\nSphereSize=30\nClearCheck=1\nClearTime=20\n";

// The interval edit emptied and retyped: click into it, go to its end,
// delete what it holds, type.
std::vector<Step> Retype(const std::string& text) {
    return {Click(IDC_CLEARTIME), Key(VK_END), Backspaces(8), Type(text)};
}

std::vector<Step> Concat(std::vector<std::vector<Step>> parts) {
    std::vector<Step> all;
    for (auto& p : parts) all.insert(all.end(), p.begin(), p.end());
    return all;
}

const Session kSessions[] = {
    {"ClearCheck other than 1 opens the box clear and OK writes it back",
     "[Vol1]\nSphereSize=50\nClearCheck=2\nClearTime=90\n",
     {ExpectChecked(false), ExpectInterval("90", 90), Click(IDOK)},
     "[Vol1]\nSphereSize=50\nClearCheck=2\nClearTime=90\n"},
    {"OK with nothing changed writes all three keys, the file created", nullptr,
     {ExpectChecked(true), Click(IDOK)},
     "[Vol1]\nSphereSize=30\nClearCheck=1\nClearTime=20\n"},
    {"a typed number above the range leaves the up-down at 120", kFile,
     Concat({Retype("500"), {ExpectInterval("500", 120), Click(IDOK)}}),
     "[Vol1]\nSphereSize=30\nClearCheck=1\nClearTime=120\n"},
    {"a typed number below the range leaves the up-down at 1", kFile,
     Concat({Retype("-7"), {ExpectInterval("-7", 1), Click(IDOK)}}),
     "[Vol1]\nSphereSize=30\nClearCheck=1\nClearTime=1\n"},
    {"a typed number in the range moves the up-down", kFile,
     Concat({Retype(" 75 "), {ExpectInterval(" 75 ", 75), Click(IDOK)}}),
     "[Vol1]\nSphereSize=30\nClearCheck=1\nClearTime=75\n"},
    {"text that is no number leaves the last position", kFile,
     {ClickUpArrow(IDC_CLEARSPIN), Click(IDC_CLEARTIME), Key(VK_END), Type("x"), ExpectInterval("21x", 21),
      Press(VK_SHIFT), Key(VK_HOME), Release(VK_SHIFT), ExpectWholeTextSelected(), Backspaces(1),
      ExpectInterval("", 21), Click(IDOK)},
     "[Vol1]\nSphereSize=30\nClearCheck=1\nClearTime=21\n"},
    {"the up-down arrows show the position in the edit, all of it selected", kFile,
     {ClickUpArrow(IDC_CLEARSPIN), ClickUpArrow(IDC_CLEARSPIN), ExpectInterval("22", 22), ExpectWholeTextSelected(),
      ClickDownArrow(IDC_CLEARSPIN), ExpectInterval("21", 21), Click(IDOK)},
     "[Vol1]\nSphereSize=30\nClearCheck=1\nClearTime=21\n"},
    {"the up-down stops at its bounds", "[Vol1]\nClearTime=120\n",
     {ClickUpArrow(IDC_CLEARSPIN), ExpectInterval("120", 120), Click(IDOK)},
     "[Vol1]\nClearTime=120\nSphereSize=30\nClearCheck=1\n"},
    {"a ClearTime below the range is shown as read, unsigned, and OK writes 1",
     "[Vol1]\nClearTime=-5\n", {ExpectInterval("4294967291", 1), Click(IDOK)},
     "[Vol1]\nClearTime=1\nSphereSize=30\nClearCheck=1\n"},
    {"a ClearTime above the range is shown as read and OK writes 120", "[Vol1]\nClearTime=70000\n",
     {ExpectInterval("70000", 120), Click(IDOK)}, "[Vol1]\nClearTime=120\nSphereSize=30\nClearCheck=1\n"},
    {"a SphereSize above the range is written back as 100", "[Vol1]\nSphereSize=250\n",
     {[](HWND d) { EXPECT_EQ(SendDlgItemMessageA(d, IDC_SPHERESIZE, TBM_GETPOS, 0, 0), 100); }, Click(IDOK)},
     "[Vol1]\nSphereSize=100\nClearCheck=1\nClearTime=20\n"},
    {"a SphereSize below the range is written back as 10", "[Vol1]\nSphereSize=-3\n", {Click(IDOK)},
     "[Vol1]\nSphereSize=10\nClearCheck=1\nClearTime=20\n"},
    {"clearing the box disables the interval, and OK still writes it", kFile,
     {Click(IDC_CLEARCHECK), ExpectChecked(false), ClickUpArrow(IDC_CLEARSPIN), ExpectInterval("20", 20),
      Click(IDOK)},
     "[Vol1]\nSphereSize=30\nClearCheck=0\nClearTime=20\n"},
    {"ticking the box again enables the interval", "[Vol1]\nClearCheck=0\n",
     {Click(IDC_CLEARCHECK), ExpectChecked(true), ClickUpArrow(IDC_CLEARSPIN), Click(IDOK)},
     "[Vol1]\nClearCheck=1\nSphereSize=30\nClearTime=21\n"},
    {"Tab goes OK, Cancel, trackbar; arrows move the trackbar", kFile,
     {Key(VK_TAB), ExpectFocus(IDOK), Key(VK_TAB), ExpectFocus(IDCANCEL), Key(VK_TAB), ExpectFocus(IDC_SPHERESIZE),
      Key(VK_RIGHT), Key(VK_RIGHT), Key(VK_RIGHT), Key(VK_LEFT), Click(IDOK)},
     "[Vol1]\nSphereSize=32\nClearCheck=1\nClearTime=20\n"},
    {"keyboard only: Tab to the check box, space, Enter", kFile,
     {Key(VK_TAB), Key(VK_TAB), Key(VK_TAB), Key(VK_TAB), ExpectFocus(IDC_CLEARCHECK), Key(VK_SPACE),
      ExpectChecked(false), Key(VK_RETURN)},
     "[Vol1]\nSphereSize=30\nClearCheck=0\nClearTime=20\n"},
    {"Shift+Tab from nothing goes to the last tab stop, the edit, all selected", kFile,
     {Press(VK_SHIFT), Key(VK_TAB), Release(VK_SHIFT), ExpectFocus(IDC_CLEARTIME), ExpectWholeTextSelected(), Type("9"), ExpectInterval("9", 9),
      Key(VK_RETURN)},
     "[Vol1]\nSphereSize=30\nClearCheck=1\nClearTime=9\n"},
    {"mnemonics: Alt+S to the trackbar, Alt+C to the check box", kFile,
     {AltKey('S'), ExpectFocus(IDC_SPHERESIZE), Key(VK_END), AltKey('C'), ExpectFocus(IDC_CLEARCHECK), Key(VK_SPACE),
      Key(VK_RETURN)},
     "[Vol1]\nSphereSize=100\nClearCheck=0\nClearTime=20\n"},
    {"a click on the trackbar's channel moves it by a page", kFile,
     {ClickAt(IDC_SPHERESIZE, 0.9, 0.5), Click(IDOK)}, "[Vol1]\nSphereSize=40\nClearCheck=1\nClearTime=20\n"},
    {"Cancel writes nothing", kFile,
     {Click(IDC_CLEARCHECK), ClickUpArrow(IDC_CLEARSPIN), Key(VK_TAB), Key(VK_TAB), Click(IDCANCEL)}, kUnchanged},
    {"Esc writes nothing", kFile, {Click(IDC_CLEARCHECK), Key(VK_ESCAPE)}, kUnchanged},
    {"the close box writes nothing", kFile, {ClickUpArrow(IDC_CLEARSPIN), CloseBox()}, kUnchanged},
    {"Enter on the focused Cancel button cancels", kFile, {Key(VK_TAB), Key(VK_TAB), Key(VK_RETURN)}, kUnchanged},
    {"arrow keys go between the buttons of a group", kFile,
     {Key(VK_TAB), Key(VK_DOWN), ExpectFocus(IDCANCEL), Key(VK_UP), ExpectFocus(IDOK), Key(VK_UP), ExpectFocus(IDCANCEL),
      Key(VK_RETURN)},
     kUnchanged},
    {"a letter on a button is a mnemonic without Alt", kFile,
     {Key(VK_TAB), Type("c"), ExpectFocus(IDC_CLEARCHECK), Key(VK_SPACE), Key(VK_RETURN)},
     "[Vol1]\nSphereSize=30\nClearCheck=0\nClearTime=20\n"},
    {"Cancel without a file creates none", nullptr, {Click(IDCANCEL)}, kUnchanged},
};

// Every session runs on the Japanese and on the English templates, which
// behave alike.
class SettingsDialog : public DialogTest, public ::testing::WithParamInterface<std::tuple<Session, const char*>> {};

TEST_P(SettingsDialog, Session) {
    const Session& s = std::get<0>(GetParam());
    UseLocale(std::get<1>(GetParam()));
    if (s.fileBefore != nullptr) WriteText(Ini(), s.fileBefore);
    LoadSettings();
    bool ownerDisabledWhileOpen = false;
    std::vector<Step> steps = s.steps;
    steps.insert(steps.begin(), [&](HWND) { ownerDisabledWhileOpen = !IsWindowEnabled(owner); });
    const INT_PTR result = Run(RESOURCE_SETTINGS_DIALOG, SettingsDialogProc, steps);
    EXPECT_FALSE(stillOpen) << "the dialog was still open after the last step";
    EXPECT_EQ(result, 1);
    EXPECT_TRUE(ownerDisabledWhileOpen);
    EXPECT_TRUE(IsWindowEnabled(owner));
    if (s.fileAfter == kUnchanged) {
        if (s.fileBefore == nullptr) {
            EXPECT_TRUE(Listing(dir.path).empty());
        } else {
            EXPECT_EQ(ReadText(Ini()), s.fileBefore);
        }
    } else {
        EXPECT_EQ(ReadText(Ini()), s.fileAfter);
    }
}

std::string SessionName(const ::testing::TestParamInfo<std::tuple<Session, const char*>>& info) {
    std::string name = std::string(std::get<1>(info.param)).substr(0, 2) == "ja" ? "Japanese" : "English";
    bool upper = true;
    for (const char* p = std::get<0>(info.param).name; *p != '\0'; ++p) {
        const char c = *p;
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) {
            name += upper && c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
            upper = false;
        } else {
            upper = true;
        }
    }
    return name;
}

INSTANTIATE_TEST_SUITE_P(Sessions, SettingsDialog,
                         ::testing::Combine(::testing::ValuesIn(kSessions), ::testing::Values("ja_JP.UTF-8", "C.UTF-8")),
                         SessionName);

// The locale chooses the templates' language: the caption and the texts.
TEST_F(DialogTest, TheLocaleChoosesTheLanguage) {
    const struct {
        const char* locale;
        const char* name;
        DLGPROC procedure;
        const char* caption;
        int id;
        const char* text;
    } cases[] = {
        {"ja_JP.UTF-8", RESOURCE_SETTINGS_DIALOG, SettingsDialogProc, "Tessivane Vol.1\x82\xcc\x90\xdd\x92\xe8", IDCANCEL,
         "\xb7\xac\xdd\xbe\xd9"},
        {"C.UTF-8", RESOURCE_SETTINGS_DIALOG, SettingsDialogProc, "Tessivane Vol.1 Settings", IDCANCEL, "Cancel"},
        {"de_DE.UTF-8", RESOURCE_SETTINGS_DIALOG, SettingsDialogProc, "Tessivane Vol.1 Settings", IDC_CLEARCHECK,
         "Clear the screen at intervals"},
        {"C.UTF-8", RESOURCE_PASSWORD_DIALOG, PasDialogProc, "Tessivane Vol.1", IDOK, "OK"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.locale) + " " + c.name);
        UseLocale(c.locale);
        std::string caption, text;
        Run(c.name, c.procedure, {[&](HWND d) {
                char buffer[128] = "";
                GetWindowTextA(d, buffer, sizeof buffer);
                caption = buffer;
                text = ItemText(d, c.id);
            },
            Click(IDOK)});
        EXPECT_EQ(caption, c.caption);
        EXPECT_EQ(text, c.text);
    }
}

// The layout: the up-down control sits against the edit's right edge and
// the edit gives up that width; the dialog stands at its template position
// relative to the owner.
TEST_F(DialogTest, UpDownIsAlignedToTheRightOfItsBuddy) {
    RECT edit = {}, spin = {}, dialogRect = {};
    Run(RESOURCE_SETTINGS_DIALOG, SettingsDialogProc, {[&](HWND d) {
            edit = ItemRect(d, IDC_CLEARTIME);
            spin = ItemRect(d, IDC_CLEARSPIN);
            GetWindowRect(d, &dialogRect);
        },
        Click(IDCANCEL)});
    const RECT templateEdit = w32::DialogUnitsToPixels(w32::kDefaultBaseUnits, 44, 58, 31, 12);
    EXPECT_EQ(spin.right, templateEdit.right);
    EXPECT_EQ(edit.right, spin.left);
    EXPECT_EQ(spin.top, edit.top);
    EXPECT_EQ(spin.bottom, edit.bottom);
    EXPECT_EQ(edit.left, templateEdit.left);
    const RECT templateDialog = w32::DialogUnitsToPixels(w32::kDefaultBaseUnits, 18, 20, 170, 88);
    EXPECT_EQ(dialogRect.left, templateDialog.left);
    EXPECT_EQ(dialogRect.top, templateDialog.top);
    EXPECT_EQ(dialogRect.right - dialogRect.left, 255);
    EXPECT_EQ(dialogRect.bottom - dialogRect.top, 132);
}

// Owned by another program's window (the display settings), the dialog
// stands at its template position from that window's client origin and has
// it as its owner.
TEST_F(DialogTest, ADialogOwnedByAnotherProgramsWindowStandsRelativeToIt) {
    owner = reinterpret_cast<HWND>(static_cast<std::uintptr_t>(
        display->AddHostWindow({100, 50, 500, 400}, "\x89\xe6\x96\xca\x82\xcc\xcc\xdf\xdb\xca\xdf\xc3\xa8")));
    RECT dialogRect = {};
    HWND parent = nullptr;
    const INT_PTR result = Run(RESOURCE_PASSWORD_DIALOG, PasDialogProc, {[&](HWND d) {
            GetWindowRect(d, &dialogRect);
            parent = GetParent(d);
        },
        Click(IDOK)});
    EXPECT_EQ(result, 1);
    const RECT templateRect = w32::DialogUnitsToPixels(w32::kDefaultBaseUnits, 49, 42, 141, 41);
    EXPECT_EQ(dialogRect.left, 100 + templateRect.left);
    EXPECT_EQ(dialogRect.top, 50 + templateRect.top);
    EXPECT_EQ(parent, owner);
}

// The notice: only its OK closes it.
TEST_F(DialogTest, PasswordNoticeClosesOnlyWithOk) {
    const struct {
        const char* name;
        std::vector<Step> steps;
        bool closes;
    } cases[] = {
        {"Esc", {Key(VK_ESCAPE)}, false},
        {"close box", {CloseBox()}, false},
        {"Esc, then the close box, then OK", {Key(VK_ESCAPE), CloseBox(), Click(IDOK)}, true},
        {"Enter", {Key(VK_RETURN)}, true},
        {"Tab and space on OK", {Key(VK_TAB), Key(VK_SPACE)}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const INT_PTR result = Run(RESOURCE_PASSWORD_DIALOG, PasDialogProc, c.steps);
        EXPECT_EQ(stillOpen, !c.closes);
        EXPECT_EQ(result, c.closes ? 1 : -99);
        EXPECT_TRUE(IsWindowEnabled(owner));
    }
    EXPECT_TRUE(Listing(dir.path).empty()) << "the notice writes no settings";
}

}  // namespace
}  // namespace dialogtest
