// The frame step allocates nothing: after the first frame, no call of the
// frame step reaches the heap, on either kind of display and at both ends of
// the sphere sizes, through colour cycles and wraps at the screen's edges.
// This executable replaces the global operator new to count.
#include <gtest/gtest.h>

#include <cstdlib>
#include <new>

#include "headless_fixture.h"

namespace {

long long Allocations = 0;
bool Counting = false;
int* volatile Kept = nullptr;  // keeps the probe allocation from being left out

struct FrameAllocationCase {
    bool palette;
    std::int32_t sphereSize;
};

class FrameAllocation : public HeadlessSceneTest, public ::testing::WithParamInterface<FrameAllocationCase> {};

TEST_P(FrameAllocation, NoFrameAfterTheFirstAllocates) {
    const FrameAllocationCase run = GetParam();
    // A small screen, so that the walk wraps at its edges within the run.
    StartScene(320, 240, RECT{0, 0, 320, 240}, run.palette, run.sphereSize);
    StepFrame(window_);

    // The counter sees an allocation made while it counts.
    Allocations = 0;
    Counting = true;
    Kept = new int(7);
    delete Kept;
    Counting = false;
    ASSERT_EQ(Allocations, 1);

    Allocations = 0;
    Counting = true;
    for (int frame = 0; frame < 120; ++frame) StepFrame(window_);
    Counting = false;
    EXPECT_EQ(Allocations, 0) << "heap allocations in 120 frames";
}

INSTANTIATE_TEST_SUITE_P(Displays, FrameAllocation,
                         ::testing::Values(FrameAllocationCase{false, 30}, FrameAllocationCase{true, 30},
                                           FrameAllocationCase{false, 100}, FrameAllocationCase{true, 100}),
                         [](const ::testing::TestParamInfo<FrameAllocationCase>& info) {
                             return std::string(info.param.palette ? "Palette" : "TrueColour") + "Size" +
                                    std::to_string(info.param.sphereSize);
                         });

}  // namespace

void* operator new(std::size_t size) {
    if (Counting) ++Allocations;
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
