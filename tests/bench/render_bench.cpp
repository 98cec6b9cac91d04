// The renderer's memory work at the largest radius the tables admit.
#include <benchmark/benchmark.h>

#include <cstring>

#include "frame_bound.h"
#include "render/dither.h"
#include "render/renderer.h"
#include "tests/render/sprite_setup.h"

namespace {

// Only the rebuilding of the tables is timed: PrepareSprite runs before the timer starts, and its
// second argument is false here but true in the benchmarks that stamp, compose or dither.
void BM_BuildSphereTables(benchmark::State& state) {
    const int radius = static_cast<int>(state.range(0));
    PrepareSprite(radius, false);
    BoundTimer timer;
    timer.Start();
    for (auto _ : state) {
        BuildSphereTables();
        // Makes the compiler treat memory as read here, so the stores of a pass cannot be dropped
        // as unused.
        benchmark::ClobberMemory();
    }
    // Finish must follow the loop: it reads the clock first, divides by the completed iterations,
    // and only then times the bound. For radius 148 the bound clears 529248 bytes and copies
    // 703296.
    timer.Finish(state, BytesOfFrame(radius, false));
}
BENCHMARK(BM_BuildSphereTables)->Arg(148)->Unit(benchmark::kMillisecond);

// One frame's stamps: two depth-only occluders a step apart and the drawing
// stamp, on a freshly cleared depth buffer.
void BM_StampSphere(benchmark::State& state) {
    const int radius = static_cast<int>(state.range(0));
    PrepareSprite(radius, true);
    // The division truncates before doubling: radius 148 gives 98, 100 gives 66 and 28 gives 18.
    const int step = (radius / 3) * 2;
    const int h = Renderer.SurfaceHeight;
    BoundTimer timer;
    timer.Start();
    for (auto _ : state) {
        // The clear belongs to the measured frame. Without it each pass would meet the depths left
        // by the one before. The first index is x, so each memset covers the used part of one
        // column.
        for (int x = 0; x < Renderer.SurfaceWidth; ++x) std::memset(Renderer.DepthBuffer[x], 0, h * sizeof(int));
        StampSphere(-step, -step / 2, false);
        StampSphere(-2 * step, -step / 3, false);
        // Drawn last, so that it meets the depths of both occluders.
        StampSphere(0, 0, true);
        benchmark::ClobberMemory();
    }
    timer.Finish(state, BytesOfFrame(radius, false));
}
BENCHMARK(BM_StampSphere)->Arg(148)->Arg(100)->Arg(28)->Unit(benchmark::kMicrosecond);

// The same frame's sprite composed in one pass, as the frame step does it.
void BM_ComposeSprite(benchmark::State& state) {
    const int radius = static_cast<int>(state.range(0));
    PrepareSprite(radius, true);
    const int step = (radius / 3) * 2;
    // The offsets of BM_StampSphere, so the two results compare: for radius 100, (-66, -33) and
    // (-132, -22).
    const std::int32_t occluders[2][2] = {{-step, -step / 2}, {-2 * step, -step / 3}};
    BoundTimer timer;
    timer.Start();
    for (auto _ : state) {
        ComposeSprite(occluders, 2);
        benchmark::ClobberMemory();
    }
    timer.Finish(state, BytesOfFrame(radius, false));
}
BENCHMARK(BM_ComposeSprite)->Arg(148)->Arg(100)->Arg(28)->Unit(benchmark::kMicrosecond);

// The ramp and the sprite are made once, before the clock runs; from pass to pass only x changes.
void BM_DitherToHalftone(benchmark::State& state) {
    const int radius = static_cast<int>(state.range(0));
    PrepareSprite(radius, true);
    for (int k = 0; k < 256; ++k) {
        Renderer.ColourRamp[k][0] = static_cast<BYTE>(k * 249 / 255);
        Renderer.ColourRamp[k][1] = static_cast<BYTE>(k * 50 / 255);
        Renderer.ColourRamp[k][2] = static_cast<BYTE>(k * 100 / 255);
    }
    // The stamp below starts from empty depth, shade 0 and mask 255, so no occluder cuts this
    // sphere.
    std::memset(Renderer.DepthBuffer, 0, sizeof Renderer.DepthBuffer);
    std::memset(SurfaceBits(Renderer.ShadeImage), 0, std::size_t(Renderer.SurfaceWidth) * Renderer.SurfaceHeight);
    std::memset(SurfaceBits(Renderer.MaskImage), 255, std::size_t(Renderer.SurfaceWidth) * Renderer.SurfaceHeight);
    StampSphere(0, 0, true);
    int x = -3;
    BoundTimer timer;
    timer.Start();
    for (auto _ : state) {
        DitherToHalftone(x, 17);
        x += 5;
        benchmark::ClobberMemory();
    }
    timer.Finish(state, BytesOfFrame(radius, true));
}
BENCHMARK(BM_DitherToHalftone)->Arg(148)->Arg(100)->Unit(benchmark::kMicrosecond);

// The dither as the frame step meets it, by each form of its pass (0: the
// one the frame takes): the sprite cut by two earlier positions, and a ramp
// that changes on every frame, so that the per-ramp work is done each time.
void BM_DitherNewRamp(benchmark::State& state) {
    const int radius = static_cast<int>(state.range(0));
    const DitherForm& form = DitherFormList[state.range(1)];
    PrepareSprite(radius, true);
    const int step = (radius / 3) * 2;
    const std::int32_t occluders[2][2] = {{-step, -step / 2}, {-2 * step, -step / 3}};
    ComposeSprite(occluders, 2);
    int x = -3, cycle = 0;
    for (auto _ : state) {
        ++cycle;
        for (int k = 0; k < 256; ++k) {
            // The factor runs from 55 to 254, so the top entry is 56 on the first pass and every
            // product fits a byte. Filling the ramp is part of the measured time.
            Renderer.ColourRamp[k][0] = static_cast<BYTE>(k * (cycle % 200 + 55) / 255);
            Renderer.ColourRamp[k][1] = static_cast<BYTE>(k * 50 / 255);
            Renderer.ColourRamp[k][2] = static_cast<BYTE>(k * 100 / 255);
        }
        form.Rows(SpriteDitherJob(x, 17));
        x += 5;
        benchmark::ClobberMemory();
    }
    state.SetLabel(form.Name);
}

// The argument order must match the benchmark's reads: range(0) is the radius, range(1) the index
// into DitherFormList.
void DitherCases(benchmark::internal::Benchmark* b) {
    for (int form = 0; form < DitherFormCount; ++form)
        for (int radius : {28, 56, 100}) b->Args({radius, form});
}
BENCHMARK(BM_DitherNewRamp)->Apply(DitherCases)->Unit(benchmark::kMicrosecond);

}  // namespace

namespace {

void BM_StampDepthOnly(benchmark::State& state) {
    PrepareSprite(100, true);
    for (auto _ : state) {
        // The first occluder of BM_StampSphere at radius 100. Depth is not cleared between passes,
        // so later ones stamp over their own result.
        StampSphere(-66, -33, false);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_StampDepthOnly)->Unit(benchmark::kMicrosecond);

void BM_StampDraw(benchmark::State& state) {
    PrepareSprite(100, true);
    // Stamped once, outside the loop, so the drawing stamp is timed against an occluder already in
    // place.
    StampSphere(-66, -33, false);
    for (auto _ : state) {
        StampSphere(0, 0, true);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_StampDraw)->Unit(benchmark::kMicrosecond);

}  // namespace
