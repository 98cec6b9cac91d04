// LoadSettings and SaveSettings through the profile functions, on a real
// TESSIVA.INI in a temporary configuration directory.
#include <gtest/gtest.h>

#include <climits>
#include <filesystem>

#include "settings/settings.h"
#include "tests/gdi/temp_dir.h"
#include "winapi/core/kernel_host.h"

namespace {

class Store : public ::testing::Test {
protected:
    TempDir dir;
    void SetUp() override {
        w32::SetProfileDirectory(dir.path.c_str());
        Settings = SettingsRecord{-1, -1, -1, -1};
    }
    void TearDown() override { w32::SetProfileDirectory(""); }
    std::string Ini() const { return dir / "TESSIVA.INI"; }
};

TEST_F(Store, WithoutAFileTheDefaultsApplyAndNothingIsCreated) {
    LoadSettings();
    EXPECT_EQ(Settings.SphereSize, 30);
    EXPECT_EQ(Settings.ClearCheck, 1);
    EXPECT_EQ(Settings.ClearTime, 20);
    EXPECT_EQ(Settings.FrameDelay, 5000);
    EXPECT_TRUE(Listing(dir.path).empty());
}

// Whatever number the file holds is taken as it comes; a missing key keeps
// its default, a value that is no number reads as 0. A negative FrameDelay
// means no pause, 0.
TEST_F(Store, ValuesAreReadFromTheFileUnchecked) {
    const struct {
        const char* file;
        SettingsRecord want;
    } cases[] = {
        {"[Vol1]\nSphereSize=50\nClearCheck=0\nClearTime=90\n", {50, 0, 90, 5000}},
        {"[Vol1]\nClearCheck=2\n", {30, 2, 20, 5000}},
        {"; by hand\n[Other]\nSphereSize=12\n\n[vol1]\nspheresize=-8\nCLEARTIME=abc\n", {-8, 1, 0, 5000}},
        {"[Vol1]\nSphereSize=4294967295\nClearTime=-2147483648\n", {-1, 1, INT32_MIN, 5000}},
        {"[Vol2]\nSphereSize=50\nFrameDelay=1\n", {30, 1, 20, 5000}},
        {"[Vol1]\nFrameDelay=20000\n", {30, 1, 20, 20000}},
        {"[Vol1]\nFrameDelay=0\n", {30, 1, 20, 0}},
        {"[Vol1]\nFrameDelay=-5\n", {30, 1, 20, 0}},
        {"[Vol1]\nFrameDelay=-2147483648\n", {30, 1, 20, 0}},
        {"[Vol1]\nframedelay=fast\n", {30, 1, 20, 0}},
        {"[Vol1]\nFrameDelay=\n", {30, 1, 20, 5000}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        WriteText(Ini(), c.file);
        LoadSettings();
        EXPECT_EQ(Settings.SphereSize, c.want.SphereSize);
        EXPECT_EQ(Settings.ClearCheck, c.want.ClearCheck);
        EXPECT_EQ(Settings.ClearTime, c.want.ClearTime);
        EXPECT_EQ(Settings.FrameDelay, c.want.FrameDelay);
    }
}

// The dialog's OK writes its three keys and leaves a FrameDelay kept by
// hand where it was.
TEST_F(Store, SavingLeavesFrameDelayAlone) {
    WriteText(Ini(), "[Vol1]\nFrameDelay=20000\nSphereSize=30\n");
    SaveSettings(40, 0, 30);
    EXPECT_EQ(ReadText(Ini()), "[Vol1]\nFrameDelay=20000\nSphereSize=40\nClearCheck=0\nClearTime=30\n");
    LoadSettings();
    EXPECT_EQ(Settings.FrameDelay, 20000);
}

TEST_F(Store, SavingWritesAllThreeKeysAsDecimalText) {
    SaveSettings(-5, 2, 65535);
    EXPECT_EQ(ReadText(Ini()), "[Vol1]\nSphereSize=-5\nClearCheck=2\nClearTime=65535\n");
    // Saving does not touch the record; the next start reads the new values.
    EXPECT_EQ(Settings.SphereSize, -1);
    LoadSettings();
    EXPECT_EQ(Settings.SphereSize, -5);
    EXPECT_EQ(Settings.ClearCheck, 2);
    EXPECT_EQ(Settings.ClearTime, 65535);

    SaveSettings(INT32_MIN, INT32_MAX, 0);
    EXPECT_EQ(ReadText(Ini()), "[Vol1]\nSphereSize=-2147483648\nClearCheck=2147483647\nClearTime=0\n");
    LoadSettings();
    EXPECT_EQ(Settings.SphereSize, INT32_MIN);
    EXPECT_EQ(Settings.ClearCheck, INT32_MAX);
    EXPECT_EQ(Settings.ClearTime, 0);
}

TEST_F(Store, SavingKeepsTheRestOfAnExistingFile) {
    WriteText(Ini(), "; my settings\n[Vol1]\nClearCheck=1\nSphereSize=30\n\n[Vol2]\nSphereSize=77\n");
    SaveSettings(30, 1, 20);  // unchanged values: OK still writes every key
    EXPECT_EQ(ReadText(Ini()),
              "; my settings\n[Vol1]\nClearCheck=1\nSphereSize=30\nClearTime=20\n\n[Vol2]\nSphereSize=77\n");
    SaveSettings(100, 0, 120);
    EXPECT_EQ(ReadText(Ini()),
              "; my settings\n[Vol1]\nClearCheck=0\nSphereSize=100\nClearTime=120\n\n[Vol2]\nSphereSize=77\n");
}

// SaveSettings says whether the file could be kept: false where the file
// or its directory is something that cannot be written, and every key it
// could write is written.
TEST_F(Store, SavingSaysWhetherTheFileWasWritten) {
    const struct {
        const char* what;
        void (*make)(const TempDir& dir);
        bool saved;
    } cases[] = {
        {"no file yet", [](const TempDir&) {}, true},
        {"an existing file", [](const TempDir& dir) { WriteText(dir / "TESSIVA.INI", "[Vol1]\nSphereSize=1\n"); },
         true},
        {"TESSIVA.INI is a directory", [](const TempDir& dir) { std::filesystem::create_directory(dir / "TESSIVA.INI"); },
         false},
        {"a read-only TESSIVA.INI",
         [](const TempDir& dir) {
             WriteText(dir / "TESSIVA.INI", "[Vol1]\nSphereSize=1\n");
             std::filesystem::permissions(dir / "TESSIVA.INI", std::filesystem::perms::owner_read);
         },
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir own;
        w32::SetProfileDirectory(own.path.c_str());
        c.make(own);
        EXPECT_EQ(SaveSettings(40, 0, 60), c.saved);
        if (c.saved) EXPECT_EQ(GetPrivateProfileIntA("Vol1", "SphereSize", 0, "TESSIVA.INI"), 40u);
    }
    // The configuration directory is a file.
    WriteText(dir / "plain", "x");
    w32::SetProfileDirectory((dir / "plain").c_str());
    EXPECT_FALSE(SaveSettings(40, 0, 60));
    EXPECT_EQ(ReadText(dir / "plain"), "x");
}

}  // namespace
