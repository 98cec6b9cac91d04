// Profile files on disk: reading numbers and strings as Windows reads them,
// writing that keeps everything else in the file, atomic replacement, and
// where a file named without a directory lives.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "tests/gdi/profile_fixture.h"
#include "tests/gdi/scoped_env.h"
#include "winapi/core/kernel_host.h"
#include "winapi/win32.h"

namespace {

using Profile = ProfileFixture;

TEST_F(Profile, IntegersAreReadAsWindowsReadsThem) {
    struct Case {
        const char* text;
        UINT value;
    };
    const Case cases[] = {
        {"42", 42},
        {"  42abc", 42},
        {"\t7", 7},
        {"-5", 4294967291u},
        {"+8", 8},
        {"abc", 0},
        {"", 99},
        {"   ", 99},
        {"-", 0},
        {"4294967297", 1},
        {"4294967295", 4294967295u},
        {"-2147483648", 2147483648u},
        {"0x10", 0},
        {"\"15\"", 15},
        {"12 34", 12},
        {"007", 7},
    };
    std::string file = "; written by hand\n[Vol1]\n";
    for (std::size_t i = 0; i < std::size(cases); ++i) file += "Key" + std::to_string(i) + "=" + cases[i].text + "\n";
    WriteText(Ini(), file);
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const std::string key = "Key" + std::to_string(i);
        EXPECT_EQ(GetPrivateProfileIntA("Vol1", key.c_str(), 99, "TESSIVA.INI"), cases[i].value)
            << "\"" << cases[i].text << "\"";
    }
}

TEST_F(Profile, MissingFileSectionOrKeyGivesTheDefault) {
    EXPECT_EQ(GetPrivateProfileIntA("Vol1", "SphereSize", 30, "TESSIVA.INI"), 30u);
    EXPECT_EQ(GetPrivateProfileIntA("Vol1", "SphereSize", -3, "TESSIVA.INI"), 4294967293u);
    WriteText(Ini(), "[Other]\nSphereSize=12\n[Vol1]\nClearTime=5\n");
    EXPECT_EQ(GetPrivateProfileIntA("Vol2", "ClearTime", 20, "TESSIVA.INI"), 20u);
    EXPECT_EQ(GetPrivateProfileIntA("Vol1", "SphereSize", 30, "TESSIVA.INI"), 30u);  // only in [Other]
    EXPECT_EQ(GetPrivateProfileIntA("Vol1", "ClearTime", 20, "TESSIVA.INI"), 5u);
    EXPECT_EQ(GetPrivateProfileIntA("Vol1", "ClearTime", 20, "OTHER.INI"), 20u);
}

TEST_F(Profile, NamesCompareWithoutRegardToCase) {
    WriteText(dir / "tessiva.ini", "[vOL1]\r\n  spheresize = 12 \r\nCLEARCHECK=0\r\n");
    EXPECT_EQ(GetPrivateProfileIntA("Vol1", "SphereSize", 30, "TESSIVA.INI"), 12u);
    EXPECT_EQ(GetPrivateProfileIntA("VOL1", "ClearCheck", 1, "Tessiva.Ini"), 0u);
    // A write goes to the file that is there, whatever its case, and keeps
    // the key as the file spells it.
    EXPECT_TRUE(WritePrivateProfileStringA("Vol1", "SPHERESIZE", "40", "TESSIVA.INI"));
    EXPECT_EQ(Listing(dir.path), std::vector<std::string>{"tessiva.ini"});
    EXPECT_EQ(ReadText(dir / "tessiva.ini"), "[vOL1]\r\n  spheresize=40\r\nCLEARCHECK=0\r\n");
}

// Names given with blanks around them are the file's names without them,
// for reading and for writing: a second write finds the key the first made.
TEST_F(Profile, GivenNamesCountWithoutTheirSurroundingBlanks) {
    WriteText(Ini(), "[Vol1]\nSphereSize=50\n");
    EXPECT_EQ(GetPrivateProfileIntA(" Vol1\t", "  SphereSize ", 30, "TESSIVA.INI"), 50u);
    EXPECT_TRUE(WritePrivateProfileStringA(" Vol1 ", " ClearTime ", "5", "TESSIVA.INI"));
    EXPECT_TRUE(WritePrivateProfileStringA(" Vol1 ", " ClearTime ", "6", "TESSIVA.INI"));
    EXPECT_TRUE(WritePrivateProfileStringA(" New ", "k", "1", "TESSIVA.INI"));
    EXPECT_TRUE(WritePrivateProfileStringA(" New ", "k", "2", "TESSIVA.INI"));
    EXPECT_EQ(ReadText(Ini()), "[Vol1]\nSphereSize=50\nClearTime=6\n[ New ]\nk=2\n");
}

TEST_F(Profile, StringsDefaultsAndNameLists) {
    WriteText(Ini(), "[A]\nx = hello world  \ny=\"quoted\"\n[B]\nz=1\n");
    char buffer[64];
    EXPECT_EQ(GetPrivateProfileStringA("A", "x", "d", buffer, sizeof buffer, "TESSIVA.INI"), 11u);
    EXPECT_STREQ(buffer, "hello world");
    GetPrivateProfileStringA("a", "Y", "d", buffer, sizeof buffer, "TESSIVA.INI");
    EXPECT_STREQ(buffer, "quoted");
    EXPECT_EQ(GetPrivateProfileStringA("A", "none", "fallback  ", buffer, sizeof buffer, "TESSIVA.INI"), 8u);
    EXPECT_STREQ(buffer, "fallback");
    EXPECT_EQ(GetPrivateProfileStringA("A", "x", "d", buffer, 6, "TESSIVA.INI"), 5u);
    EXPECT_STREQ(buffer, "hello");
    // Null section: the section names; null key: the section's keys.
    EXPECT_EQ(GetPrivateProfileStringA(nullptr, nullptr, "", buffer, sizeof buffer, "TESSIVA.INI"), 4u);
    EXPECT_EQ(std::string(buffer, 5), std::string("A\0B\0\0", 5));
    EXPECT_EQ(GetPrivateProfileStringA("A", nullptr, "", buffer, sizeof buffer, "TESSIVA.INI"), 4u);
    EXPECT_EQ(std::string(buffer, 5), std::string("x\0y\0\0", 5));
}

TEST_F(Profile, WritingKeepsEverythingElseInTheFile) {
    const std::string before =
        "; Tessivane settings\n"
        "\n"
        "[Other]\n"
        "Colour=blue ; not a comment here\n"
        "\n"
        "[VOL1]\n"
        "# hand-written note\n"
        "SphereSize=30\n"
        "Extra=keep me\n"
        "\n"
        "[Last]\n"
        "a=b\n";
    WriteText(Ini(), before);
    EXPECT_TRUE(WritePrivateProfileStringA("Vol1", "SphereSize", "-5", "TESSIVA.INI"));
    EXPECT_TRUE(WritePrivateProfileStringA("Vol1", "ClearTime", "20", "TESSIVA.INI"));
    EXPECT_TRUE(WritePrivateProfileStringA("New", "Key", "1", "TESSIVA.INI"));
    EXPECT_EQ(ReadText(Ini()),
              "; Tessivane settings\n"
              "\n"
              "[Other]\n"
              "Colour=blue ; not a comment here\n"
              "\n"
              "[VOL1]\n"
              "# hand-written note\n"
              "SphereSize=-5\n"
              "Extra=keep me\n"
              "ClearTime=20\n"
              "\n"
              "[Last]\n"
              "a=b\n"
              "[New]\n"
              "Key=1\n");
    // A null value deletes the key, a null key the section.
    EXPECT_TRUE(WritePrivateProfileStringA("Vol1", "Extra", nullptr, "TESSIVA.INI"));
    EXPECT_TRUE(WritePrivateProfileStringA("other", nullptr, nullptr, "TESSIVA.INI"));
    EXPECT_EQ(ReadText(Ini()),
              "; Tessivane settings\n"
              "\n"
              "[VOL1]\n"
              "# hand-written note\n"
              "SphereSize=-5\n"
              "ClearTime=20\n"
              "\n"
              "[Last]\n"
              "a=b\n"
              "[New]\n"
              "Key=1\n");
    EXPECT_EQ(GetPrivateProfileIntA("Vol1", "SphereSize", 30, "TESSIVA.INI"), 4294967291u);
}

TEST_F(Profile, FirstWriteCreatesTheDirectoryTheFileAndTheSection) {
    const std::string nested = dir / "config/tessivane";
    w32::SetProfileDirectory(nested.c_str());
    EXPECT_TRUE(WritePrivateProfileStringA("Vol1", "SphereSize", "30", "TESSIVA.INI"));
    EXPECT_EQ(ReadText(nested + "/TESSIVA.INI"), "[Vol1]\nSphereSize=30\n");
    // Deleting from a file that does not exist creates nothing.
    EXPECT_TRUE(WritePrivateProfileStringA("Vol1", "SphereSize", nullptr, "GONE.INI"));
    EXPECT_FALSE(std::filesystem::exists(nested + "/GONE.INI"));
    // A name with a directory is used as given.
    const std::string given = dir / "elsewhere.ini";
    EXPECT_TRUE(WritePrivateProfileStringA("S", "k", "v", given.c_str()));
    EXPECT_EQ(GetPrivateProfileIntA("S", "k", 5, given.c_str()), 0u);
    EXPECT_EQ(ReadText(given), "[S]\nk=v\n");
}

TEST_F(Profile, BareNamesLiveInTheUsersConfigurationDirectory) {
    w32::SetProfileDirectory("");
    // The folder is the program's, named by the front end.
    w32::ProgramNames names;
    names.name = "tessivane";
    w32::SetProgramNames(names);
    ScopedEnv xdg("XDG_CONFIG_HOME", (dir / "xdg").c_str());
    EXPECT_TRUE(WritePrivateProfileStringA("Vol1", "ClearCheck", "1", "TESSIVA.INI"));
    EXPECT_TRUE(std::filesystem::exists(dir / "xdg/tessivane/TESSIVA.INI"));
    xdg.Set(nullptr);
    ScopedEnv home("HOME", (dir / "home").c_str());
    EXPECT_TRUE(WritePrivateProfileStringA("Vol1", "ClearCheck", "0", "TESSIVA.INI"));
    EXPECT_EQ(ReadText(dir / "home/.config/tessivane/TESSIVA.INI"), "[Vol1]\nClearCheck=0\n");
    EXPECT_EQ(w32::ProfileDirectory(), dir / "home/.config/tessivane");
    w32::SetProgramNames(w32::ProgramNames());
}

// Whatever step of a write fails, the old file stays as it was and no
// temporary file is left behind.
TEST_F(Profile, AFailedWriteLeavesTheOldFileIntact) {
    const std::string before = "[Vol1]\nSphereSize=30\nClearTime=20\n";
    for (w32::ProfileWriteStep failing : {w32::ProfileWriteStep::TempCreated, w32::ProfileWriteStep::TempWritten,
                                          w32::ProfileWriteStep::BeforeRename}) {
        SCOPED_TRACE(static_cast<int>(failing));
        WriteText(Ini(), before);
        static w32::ProfileWriteStep target;
        target = failing;
        w32::SetProfileWriteHook([](w32::ProfileWriteStep step) { return step != target; });
        EXPECT_FALSE(WritePrivateProfileStringA("Vol1", "SphereSize", "50", "TESSIVA.INI"));
        EXPECT_EQ(ReadText(Ini()), before);
        EXPECT_EQ(Listing(dir.path), std::vector<std::string>{"TESSIVA.INI"});
    }
    w32::SetProfileWriteHook(nullptr);
    EXPECT_TRUE(WritePrivateProfileStringA("Vol1", "SphereSize", "50", "TESSIVA.INI"));
    EXPECT_EQ(ReadText(Ini()), "[Vol1]\nSphereSize=50\nClearTime=20\n");
    EXPECT_EQ(Listing(dir.path), std::vector<std::string>{"TESSIVA.INI"});

    // A directory that cannot be made: its parent is a file.
    WriteText(dir / "plain", "x");
    const std::string blocked = dir / "plain/sub";
    w32::SetProfileDirectory(blocked.c_str());
    EXPECT_FALSE(WritePrivateProfileStringA("Vol1", "SphereSize", "50", "TESSIVA.INI"));
}

TEST_F(Profile, ReplacingKeepsTheFilesModeAndFollowsALink) {
    WriteText(dir / "real.ini", "[Vol1]\nSphereSize=30\n");
    chmod((dir / "real.ini").c_str(), 0640);
    std::filesystem::create_symlink(dir / "real.ini", dir / "TESSIVA.INI");
    EXPECT_TRUE(WritePrivateProfileStringA("Vol1", "SphereSize", "10", "TESSIVA.INI"));
    EXPECT_TRUE(std::filesystem::is_symlink(dir / "TESSIVA.INI"));
    EXPECT_EQ(ReadText(dir / "real.ini"), "[Vol1]\nSphereSize=10\n");
    struct stat info;
    ASSERT_EQ(stat((dir / "real.ini").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0640u);
}

// A line break in a name or value would add lines of its own to the file
// (another key, another section): such writes are refused whole.
TEST_F(Profile, NamesAndValuesThatWouldBreakTheFileAreRefused) {
    const std::string before = "[Vol1]\nSphereSize=30\n";
    WriteText(Ini(), before);
    const struct {
        const char* section;
        const char* key;
        const char* value;
    } cases[] = {
        {"Vol1", "SphereSize", "30\n[Vol1]\nClearCheck=0"},
        {"Vol1", "SphereSize", "1\r"},
        {"Vol1", "Clear\nCheck", "1"},
        {"Vol\n1", "ClearCheck", "1"},
        {"Vol1]x", "ClearCheck", "1"},
        {"Vol1", "Sphere=Size", "1"},
        {"Vol1", "[Vol2]", "1"},
        {"Vol1", "; note", "1"},
        {"Vol1", "  ", "1"},
        {nullptr, "SphereSize", "1"},
    };
    for (const auto& c : cases) {
        EXPECT_FALSE(WritePrivateProfileStringA(c.section, c.key, c.value, "TESSIVA.INI"))
            << (c.key ? c.key : "(null)") << " / " << (c.value ? c.value : "(null)");
        EXPECT_EQ(GetLastError(), 87u);
    }
    EXPECT_EQ(ReadText(Ini()), before);
}

}  // namespace
