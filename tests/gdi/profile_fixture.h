// A profile test's fixture: a fresh temporary directory as the directory of
// profile files named without one, given back and the write hook cleared
// at the end.
#ifndef TESSIVANE_TESTS_GDI_PROFILE_FIXTURE_H
#define TESSIVANE_TESTS_GDI_PROFILE_FIXTURE_H

#include <gtest/gtest.h>

#include <string>

#include "tests/gdi/temp_dir.h"
#include "winapi/core/kernel_host.h"

class ProfileFixture : public ::testing::Test {
protected:
    TempDir dir;
    void SetUp() override { w32::SetProfileDirectory(dir.path.c_str()); }
    void TearDown() override {
        w32::SetProfileDirectory("");
        w32::SetProfileWriteHook(nullptr);
    }
    std::string Ini() const { return dir / "TESSIVA.INI"; }
};

#endif
