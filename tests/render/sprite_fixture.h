// The renderer's memory tests: a fixture that leaves the renderer record
// zeroed after each test.
#ifndef TESSIVANE_TESTS_RENDER_SPRITE_FIXTURE_H
#define TESSIVANE_TESTS_RENDER_SPRITE_FIXTURE_H

#include <gtest/gtest.h>

#include "tests/render/sprite_setup.h"

class SpriteTest : public ::testing::Test {
protected:
    void TearDown() override { ResetRenderer(); }
};

#endif
