// This run's profile overrides: what the profile functions read while they
// are set, with a real TESSIVA.INI on disk that must stay as it is.
#include <gtest/gtest.h>

#include <string>

#include "tests/gdi/temp_dir.h"
#include "winapi/core/kernel_host.h"
#include "winapi/core/profile_overrides.h"
#include "winapi/win32.h"

namespace {

const char kUserFile[] = "; mine\r\n[Vol1]\r\nSphereSize=10\r\nClearCheck=0\r\nClearTime=45\r\n[Other]\r\nSphereSize=77\r\n";

class ProfileOverrides : public ::testing::Test {
protected:
    TempDir dir;
    void SetUp() override {
        w32::SetProfileDirectory(dir.path.c_str());
        WriteText(dir / "TESSIVA.INI", kUserFile);
    }
    void TearDown() override {
        w32::ClearProfileOverrides();
        w32::SetProfileDirectory("");
    }
    static UINT Int(const char* key, const char* section = "Vol1", const char* file = "TESSIVA.INI") {
        return GetPrivateProfileIntA(section, key, 999, file);
    }
    static std::string Text(const char* key, const char* section = "Vol1") {
        char buffer[64];
        GetPrivateProfileStringA(section, key, "none", buffer, sizeof buffer, "TESSIVA.INI");
        return buffer;
    }
    // The user's file is as it was, and nothing else appeared beside it.
    void ExpectFileUntouched() const {
        EXPECT_EQ(ReadText(dir / "TESSIVA.INI"), kUserFile);
        EXPECT_EQ(Listing(dir.path), std::vector<std::string>{"TESSIVA.INI"});
    }
};

TEST_F(ProfileOverrides, KeyOverridesWinOverTheFileAndLeaveItAlone) {
    w32::SetProfileOverride("TESSIVA.INI", "Vol1", "SphereSize", "50");
    w32::SetProfileOverride("tessiva.ini", "VOL1", "clearcheck", "1");  // names in any case
    w32::SetProfileOverride("TESSIVA.INI", "Vol1", "FrameDelay", "20000");  // a key the file lacks
    EXPECT_EQ(Int("SphereSize"), 50u);
    EXPECT_EQ(Int("CLEARCHECK"), 1u);
    EXPECT_EQ(Int("ClearTime"), 45u);  // from the file
    EXPECT_EQ(Int("FrameDelay"), 20000u);
    EXPECT_EQ(Text("sphereSize"), "50");
    EXPECT_EQ(Int("SphereSize", "Other"), 77u);             // another section
    EXPECT_EQ(Int("SphereSize", "Vol1", "OTHER.INI"), 999u);  // another file
    // A later override of the same key replaces the earlier one.
    w32::SetProfileOverride("TESSIVA.INI", "Vol1", "SphereSize", "-4");
    EXPECT_EQ(Int("SphereSize"), 0u - 4u);
    ExpectFileUntouched();
    w32::ClearProfileOverrides();
    EXPECT_EQ(Int("SphereSize"), 10u);
}

TEST_F(ProfileOverrides, MissingKeysAndSectionsGiveTheCallersDefault) {
    w32::SetProfileOverride("TESSIVA.INI", "Vol1", "ClearTime", nullptr);
    EXPECT_EQ(Int("ClearTime"), 999u);
    EXPECT_EQ(Text("ClearTime"), "none");
    EXPECT_EQ(Int("SphereSize"), 10u);

    // A whole section: its keys read as missing, except those given after it
    // (the order -defaults and the settings options come in).
    w32::SetProfileOverride("TESSIVA.INI", "Vol1", "SphereSize", "60");
    w32::SetProfileOverride("TESSIVA.INI", "Vol1", nullptr, nullptr);
    w32::SetProfileOverride("TESSIVA.INI", "Vol1", "ClearTime", "5");
    EXPECT_EQ(Int("SphereSize"), 999u);  // the section's override dropped the earlier key's
    EXPECT_EQ(Int("ClearCheck"), 999u);
    EXPECT_EQ(Int("ClearTime"), 5u);
    EXPECT_EQ(Int("SphereSize", "Other"), 77u);
    ExpectFileUntouched();
}

TEST_F(ProfileOverrides, WritesGoToTheFileAndTheOverrideStaysForThisRun) {
    w32::SetProfileOverride("TESSIVA.INI", "Vol1", "SphereSize", "50");
    EXPECT_TRUE(WritePrivateProfileStringA("Vol1", "SphereSize", "80", "TESSIVA.INI"));
    EXPECT_NE(ReadText(dir / "TESSIVA.INI").find("SphereSize=80\r\n"), std::string::npos);
    EXPECT_EQ(Int("SphereSize"), 50u);
    w32::ClearProfileOverrides();
    EXPECT_EQ(Int("SphereSize"), 80u);
}

TEST_F(ProfileOverrides, WithoutAFileNothingIsCreated) {
    TempDir empty;
    w32::SetProfileDirectory((empty / "config").c_str());
    w32::SetProfileOverride("TESSIVA.INI", "Vol1", nullptr, nullptr);
    w32::SetProfileOverride("TESSIVA.INI", "Vol1", "SphereSize", "100");
    EXPECT_EQ(Int("SphereSize"), 100u);
    EXPECT_EQ(Int("ClearCheck"), 999u);
    EXPECT_TRUE(Listing(empty.path).empty());
}

}  // namespace
