// The frame step on the headless display: the random walk, wrap-around,
// the first frames, and every pixel of a long run against a model of the
// saver written apart from the renderer's code.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "headless_fixture.h"
#include "render/dither.h"
#include "render/random.h"

namespace {

// The heading's trigonometry, taken here from the FPU by this test's own
// code (the C library's elsewhere, as the renderer's portable build does).
long double ModelCos(long double a) {
#if defined(__i386__) || defined(__x86_64__)
    long double r;
    __asm__("fcos" : "=t"(r) : "0"(a));
    return r;
#else
    return std::cos(a);
#endif
}
long double ModelSin(long double a) {
#if defined(__i386__) || defined(__x86_64__)
    long double r;
    __asm__("fsin" : "=t"(r) : "0"(a));
    return r;
#else
    return std::sin(a);
#endif
}

// The generator's state whose next draw is `draw`: s x a + 1 = draw
// (mod 2^32) solved with the inverse of the multiplier a.
std::uint32_t StateBeforeDraw(std::uint32_t draw) {
    const std::uint32_t a = 134775813u;
    std::uint32_t inverse = a;
    for (int i = 0; i < 5; ++i) inverse *= 2u - a * inverse;
    return (draw - 1u) * inverse;
}

// The saver's animation as a model: its own generator, walk, colour cycle,
// visibility rule and screen.
struct Model {
    std::uint32_t state = 0;
    long double heading = 0;
    int x[4] = {}, y[4] = {};
    int current = 1, previous = 0, counter = 0;
    int from[3] = {}, to[3] = {};
    bool fresh = true;
    int radius = 0, step = 0, w = 0, h = 0, screenW = 0, screenH = 0;
    int wraps = 0, stills = 0, cut = 0;

    std::uint32_t Next() { return state = state * 134775813u + 1u; }
    std::uint32_t Below(std::uint32_t n) { return std::uint32_t((std::uint64_t(Next()) * n) >> 32); }

    void Start(std::uint32_t seed, int size, int width, int height) {
        state = seed;
        radius = size - size % 4;
        step = radius / 3 * 2;
        w = 2 * radius;
        h = w + 2;
        screenW = width;
        screenH = height;
        x[1] = int(Below(std::uint32_t(width)));
        y[1] = int(Below(std::uint32_t(height)));
        for (int k : {0, 2, 3}) x[k] = y[k] = -w;
        heading = (static_cast<long double>(Next()) / 4294967296.0L) * 3.1415926535L * 2;
        for (int& c : from) c = int(Below(255));
        for (int& c : to) c = int(Below(255));
    }

    // The base colour of the ramp this frame is drawn with.
    void Base(int out[3]) const {
        for (int c = 0; c < 3; ++c) {
            const long double v = from[c] + static_cast<long double>((to[c] - from[c]) * counter) / 19.0L;
            out[c] = int(std::lround(static_cast<double>(v)));
        }
    }

    // One frame; draws into screen (window coordinates) with put(x, y, cellX, cellY).
    template <typename Put>
    void Step(Put put) {
        previous = current;
        current = current % 3 + 1;
        heading += (static_cast<long double>(Next()) / 4294967296.0L) > 0.5L ? -0.3L : 0.3L;
        int nx = x[previous], ny = y[previous];
        if (counter > 0) {
            nx += int(std::nearbyint(ModelCos(heading) * step));
            ny += int(std::nearbyint(ModelSin(heading) * step));
        } else {
            ++stills;
        }
        const int px = nx, py = ny;
        if (nx > screenW) nx = -w;
        if (ny > screenH) ny = -w;
        if (nx < -w) nx = screenW;
        if (ny < -w) ny = screenH;
        wraps += nx != px || ny != py;
        x[current] = nx;
        y[current] = ny;

        std::vector<int> dxs, dys;
        if (!fresh) {
            for (int k = 1; k <= 3; ++k) {
                if (k == current) continue;
                const int dx = x[k] - nx, dy = y[k] - ny;
                if (std::abs(dx) < w - 1 && std::abs(dy) < h - 1) {
                    dxs.push_back(dx);
                    dys.push_back(dy);
                }
            }
        }
        fresh = false;
        cut += !dxs.empty();
        for (int cx = 0; cx < w; ++cx) {
            for (int cy = 0; cy < h - 1; ++cy) {
                std::int32_t occluder = 0;
                for (std::size_t o = 0; o < dxs.size(); ++o) {
                    const int tx = cx - dxs[o], ty = cy - dys[o];
                    if (tx >= 0 && tx < w && ty >= 0 && ty < h) occluder = std::max(occluder, Renderer.HeightTable[tx][ty]);
                }
                if (Renderer.HeightTable[cx][cy] > occluder) put(nx + cx, ny + cy, cx, cy);
            }
        }

        ++counter;
        if (counter % 20 == 0) {
            for (int c = 0; c < 3; ++c) from[c] = to[c];
            for (int& c : to) c = int(Below(200)) + 50;
            counter = 0;
        }
    }
};

struct RunCase {
    bool palette;
    int screenW, screenH;
    RECT window;
    int sphereSize;
    int frames;
};

void PrintTo(const RunCase& c, std::ostream* out) {
    *out << (c.palette ? "palette" : "true colour") << " screen " << c.screenW << " x " << c.screenH << ", window ("
         << c.window.left << ", " << c.window.top << ")-(" << c.window.right << ", " << c.window.bottom
         << "), SphereSize " << c.sphereSize;
}

class FrameRun : public HeadlessSceneTest, public ::testing::WithParamInterface<RunCase> {};

TEST_P(FrameRun, EveryFrameMatchesTheModelPixelForPixel) {
    const RunCase& run = GetParam();
    StartScene(run.screenW, run.screenH, run.window, run.palette, run.sphereSize);
    const int winW = run.window.right - run.window.left, winH = run.window.bottom - run.window.top;
    Model model;
    model.Start(kSeedMs, run.sphereSize, winW, winH);

    w32::Framebuffer& screen = display_->Screen();
    std::vector<std::uint32_t> expected(std::size_t(run.screenW) * run.screenH);
    auto actual = [&](std::size_t i) { return run.palette ? std::uint32_t(screen.index[i]) : screen.rgb[i]; };
    for (std::size_t i = 0; i < expected.size(); ++i) expected[i] = actual(i);

    const int h = model.h;
    for (int frame = 1; frame <= run.frames; ++frame) {
        int base[3];
        model.Base(base);
        int frameX = 0, frameY = 0;
        bool placed = false;
        model.Step([&](int wx, int wy, int cx, int cy) {
            if (!placed) {
                frameX = wx - cx;
                frameY = wy - cy;
                placed = true;
            }
            if (wx < 0 || wy < 0 || wx >= winW || wy >= winH) return;
            const int shade = Renderer.ShadeTable[cx][cy];
            int rgb[3];
            for (int c = 0; c < 3; ++c) rgb[c] = base[c] * shade / 255;
            std::uint32_t value;
            if (run.palette) {
                const int stored = h - 1 - cy;
                const int t = ThresholdMatrix[(wx % 8 + 8) % 8][((frameY + h + stored) % 8 + 8) % 8];
                int level[3];
                for (int c = 0; c < 3; ++c) level[c] = rgb[c] / 51 + (rgb[c] % 51 > t);
                value = CubeToHalftone[level[0] + 6 * level[1] + 36 * level[2]];
            } else {
                value = std::uint32_t(rgb[0]) << 16 | std::uint32_t(rgb[1]) << 8 | std::uint32_t(rgb[2]);
            }
            expected[std::size_t(run.window.top + wy) * run.screenW + run.window.left + wx] = value;
        });
        StepFrame(window_);

        SCOPED_TRACE(::testing::Message() << "frame " << frame);
        const int slot = Renderer.CurrentSlot[0];
        ASSERT_EQ(slot, model.current);
        ASSERT_EQ(Renderer.PreviousSlot[0], model.previous);
        for (int k = 1; k <= 3; ++k) {
            ASSERT_EQ(Renderer.PositionX[k][0], model.x[k]) << "slot " << k;
            ASSERT_EQ(Renderer.PositionY[k][0], model.y[k]) << "slot " << k;
        }
        ASSERT_EQ(Renderer.Heading[0], model.heading);
        ASSERT_EQ(RandomState, model.state);
        ASSERT_EQ(Renderer.CycleCounter, model.counter);
        ASSERT_EQ(Renderer.FreshScreen, 0);
        std::size_t wrong = 0, first = 0;
        for (std::size_t i = 0; i < expected.size(); ++i) {
            if (actual(i) != expected[i] && wrong++ == 0) first = i;
        }
        ASSERT_EQ(wrong, 0u) << "first at screen (" << first % run.screenW << ", " << first / run.screenW
                             << "): " << std::hex << actual(first) << " instead of " << expected[first];
    }
    // The run went through what it is meant to test.
    EXPECT_GT(model.wraps, 0);
    EXPECT_GT(model.stills, 1);
    EXPECT_GT(model.cut, run.frames / 2);
}

INSTANTIATE_TEST_SUITE_P(
    Displays, FrameRun,
    ::testing::Values(RunCase{false, 120, 90, RECT{0, 0, 120, 90}, 30, 300},
                      RunCase{false, 160, 120, RECT{21, 13, 21 + 70, 13 + 50}, 12, 400},
                      RunCase{true, 160, 120, RECT{5, 9, 5 + 90, 9 + 64}, 14, 400},
                      RunCase{true, 96, 80, RECT{0, 0, 96, 80}, 30, 200}),
    [](const ::testing::TestParamInfo<RunCase>& info) {
        return std::string(info.param.palette ? "Palette" : "TrueColour") + std::to_string(info.index);
    });

using FrameStep = HeadlessSceneTest;

TEST_F(FrameStep, FirstFrameDrawsTheWholeSphereInPlaceAndTheSecondMoves) {
    StartScene(400, 300, RECT{0, 0, 400, 300}, false, 30);
    const int startX = Renderer.PositionX[1][0], startY = Renderer.PositionY[1][0];
    StepFrame(window_);
    EXPECT_EQ(Renderer.CurrentSlot[0], 2);
    EXPECT_EQ(Renderer.PositionX[2][0], startX);
    EXPECT_EQ(Renderer.PositionY[2][0], startY);
    EXPECT_EQ(Renderer.FreshScreen, 0);
    EXPECT_EQ(Renderer.CycleCounter, 1);
    int disc = 0;
    for (int x = 0; x < 56; ++x)
        for (int y = 0; y < 58; ++y) disc += SpriteCell(Renderer.MaskImage, x, y) == 0;
    EXPECT_EQ(disc, 2449);  // drawn whole
    StepFrame(window_);
    EXPECT_EQ(Renderer.CurrentSlot[0], 3);
    const int dx = Renderer.PositionX[3][0] - startX, dy = Renderer.PositionY[3][0] - startY;
    EXPECT_EQ(dx * dx + dy * dy >= 17 * 17 && dx * dx + dy * dy <= 19 * 19, true) << dx << ", " << dy;
}

TEST_F(FrameStep, StillFrameOfANewCycleDrawsNothingUnlessTheScreenIsFresh) {
    StartScene(300, 200, RECT{0, 0, 300, 200}, false, 30);
    for (int i = 0; i < 20; ++i) StepFrame(window_);
    ASSERT_EQ(Renderer.CycleCounter, 0);
    const std::vector<std::uint32_t> before = display_->Screen().rgb;
    const long double heading = Renderer.Heading[0];
    const int previous = Renderer.CurrentSlot[0];
    StepFrame(window_);
    EXPECT_EQ(display_->Screen().rgb, before);
    EXPECT_NE(Renderer.Heading[0], heading);
    EXPECT_EQ(Renderer.PositionX[Renderer.CurrentSlot[0]][0], Renderer.PositionX[previous][0]);
    for (BYTE b : std::vector<BYTE>(SurfaceBits(Renderer.MaskImage), SurfaceBits(Renderer.MaskImage) + 56 * 58))
        ASSERT_EQ(b, 255);

    // After a clear the same still frame draws the sphere whole again.
    for (int i = 0; i < 19; ++i) StepFrame(window_);
    ASSERT_EQ(Renderer.CycleCounter, 0);
    Renderer.FreshScreen = 1;
    StepFrame(window_);
    int disc = 0;
    for (int x = 0; x < 56; ++x)
        for (int y = 0; y < 58; ++y) disc += SpriteCell(Renderer.MaskImage, x, y) == 0;
    EXPECT_EQ(disc, 2449);
}

TEST_F(FrameStep, WrapAroundAtEachEdge) {
    StartScene(200, 150, RECT{0, 0, 200, 150}, false, 30);  // radius 28: edge -56
    struct Case {
        int x, y, wantX, wantY;
    };
    const Case cases[] = {
        {200, 150, 200, 150},  {201, 10, -56, 10},   {10, 151, 10, -56},   {-56, -56, -56, -56},
        {-57, 20, 200, 20},    {20, -57, 20, 150},   {201, 151, -56, -56}, {-57, -57, 200, 150},
        {201, -57, -56, 150},  {-57, 151, 200, -56},
    };
    for (const Case& c : cases) {
        // On a still frame the position is the previous one, tested as is.
        Renderer.CycleCounter = 0;
        const int previous = Renderer.CurrentSlot[0];
        Renderer.PositionX[previous][0] = c.x;
        Renderer.PositionY[previous][0] = c.y;
        StepFrame(window_);
        const int current = Renderer.CurrentSlot[0];
        EXPECT_EQ(Renderer.PositionX[current][0], c.wantX) << c.x << ", " << c.y;
        EXPECT_EQ(Renderer.PositionY[current][0], c.wantY) << c.x << ", " << c.y;
    }
}

TEST_F(FrameStep, DrawOfExactlyOneHalfTurnsByPlusPointThree) {
    StartScene(300, 200, RECT{0, 0, 300, 200}, false, 30);
    for (std::uint32_t draw : {0x80000000u, 0x80000001u, 0x7FFFFFFFu}) {
        RandomState = StateBeforeDraw(draw);
        ASSERT_EQ(RandomState * 134775813u + 1u, draw);
        const long double before = Renderer.Heading[0];
        StepFrame(window_);
        EXPECT_EQ(Renderer.Heading[0], draw > 0x80000000u ? before - 0.3L : before + 0.3L) << std::hex << draw;
    }
}

// Each frame's step is the one its own heading and step length give, also
// where frames meet headings or lengths the walk had before: turns right
// and left in turn come back to the same steps, then the same heading at
// another length, then another heading after the same turns.
TEST_F(FrameStep, StepsGoByEachFramesHeadingAndLength) {
    StartScene(1000, 800, RECT{0, 0, 1000, 800}, false, 30);
    struct Case {
        long double heading;  // before the turn; 0 keeps the walk's own
        int length;
        bool left;
    };
    const Case cases[] = {
        {1.0L, 18, false}, {0, 18, true},  {0, 18, false}, {0, 18, true},    // back and forth
        {1.0L, 7, false},  {0, 7, true},                                      // same headings, shorter steps
        {2.5L, 7, false},  {0, 7, true},   {-0.3L, 18, false}, {0, 18, true},  // other headings, same turns
    };
    for (const Case& c : cases) {
        Renderer.CycleCounter = 1;
        Renderer.PositionX[Renderer.CurrentSlot[0]][0] = 500;
        Renderer.PositionY[Renderer.CurrentSlot[0]][0] = 400;
        if (c.heading != 0) Renderer.Heading[0] = c.heading;
        Renderer.StepLength = c.length;
        RandomState = StateBeforeDraw(c.left ? 0x80000001u : 0x7FFFFFFFu);
        const long double heading = Renderer.Heading[0] + (c.left ? -0.3L : 0.3L);
        StepFrame(window_);
        const int current = Renderer.CurrentSlot[0];
        EXPECT_EQ(Renderer.PositionX[current][0], 500 + int(std::nearbyint(ModelCos(heading) * c.length)))
            << "heading " << double(heading) << ", length " << c.length;
        EXPECT_EQ(Renderer.PositionY[current][0], 400 + int(std::nearbyint(ModelSin(heading) * c.length)))
            << "heading " << double(heading) << ", length " << c.length;
    }
}

// Mask cells of the disc that a frame leaves hidden, from a copy of the
// renderer's state with the one slot that is neither written nor the
// previous put at (dx, dy) from where the sphere is about to go.
int HiddenWithThirdSlotAt(const RendererState& saved, std::uint32_t savedRandom, int dx, int dy, HWND window) {
    std::memcpy(&Renderer, &saved, sizeof Renderer);
    RandomState = savedRandom;
    const int previous = Renderer.CurrentSlot[0];
    const int third = (previous % 3 + 1) % 3 + 1;
    // Where the frame will put the sphere: the same turn and step as the
    // renderer's, from the next draw.
    const std::uint32_t draw = RandomState * 134775813u + 1u;
    const long double heading =
        Renderer.Heading[0] + ((static_cast<long double>(draw) / 4294967296.0L) > 0.5L ? -0.3L : 0.3L);
    const int x = Renderer.PositionX[previous][0] + int(std::nearbyint(ModelCos(heading) * Renderer.StepLength));
    const int y = Renderer.PositionY[previous][0] + int(std::nearbyint(ModelSin(heading) * Renderer.StepLength));
    Renderer.PositionX[third][0] = x + dx;
    Renderer.PositionY[third][0] = y + dy;
    StepFrame(window);
    EXPECT_EQ(Renderer.PositionX[Renderer.CurrentSlot[0]][0], x);
    int hidden = 0;
    for (int sx = 0; sx < Renderer.SurfaceWidth; ++sx)
        for (int sy = 0; sy < Renderer.SurfaceHeight; ++sy)
            hidden += Renderer.HeightTable[sx][sy] > 0 && SpriteCell(Renderer.MaskImage, sx, sy) == 255;
    return hidden;
}

TEST_F(FrameStep, EarlierPositionsCutTheNewSphereOnlyWithinTheOverlapBounds) {
    StartScene(400, 300, RECT{0, 0, 400, 300}, false, 30);  // W 56, H 58
    StepFrame(window_);                                      // the fresh frame
    // A moving frame heading right, from (150, 120): the previous sphere
    // lies behind, to the left.
    Renderer.CycleCounter = 5;
    Renderer.Heading[0] = 0;
    Renderer.PositionX[Renderer.CurrentSlot[0]][0] = 150;
    Renderer.PositionY[Renderer.CurrentSlot[0]][0] = 120;
    std::vector<BYTE> saved(sizeof Renderer);
    std::memcpy(saved.data(), &Renderer, sizeof Renderer);
    const RendererState& state = *reinterpret_cast<const RendererState*>(saved.data());
    const std::uint32_t random = RandomState;

    const int alone = HiddenWithThirdSlotAt(state, random, 1000, 1000, window_);
    EXPECT_GT(alone, 0);  // the previous sphere cuts the new one
    struct Case {
        int dx, dy;
        bool cuts;
    };
    // At dx = W - 2 the earlier sphere's edge ties with the new one's at
    // column W - 1, which the earlier stamp keeps; at dy = H - 4 likewise at
    // row 2r - 1.
    const Case cases[] = {{54, 0, true}, {55, 0, false}, {0, 54, true}, {0, 56, false},
                          {20, -30, true}, {0, 0, true}, {-200, 0, false}};
    for (const Case& c : cases) {
        const int hidden = HiddenWithThirdSlotAt(state, random, c.dx, c.dy, window_);
        if (c.cuts) {
            EXPECT_GT(hidden, alone) << c.dx << ", " << c.dy;
        } else {
            EXPECT_EQ(hidden, alone) << c.dx << ", " << c.dy;
        }
    }
}

}  // namespace
