// The frame step on the headless display, true colour and palette, at the
// default sphere size and the largest the settings dialog offers.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <new>

#include "frame_bound.h"
#include "render/renderer.h"
#include "settings/settings.h"
#include "winapi/headless/headless.h"

namespace {

// Counts the frame step's heap allocations (there must be none).
long long Allocations = 0;
bool CountAllocations = false;

HWND StartScene(int sphereSize, bool palette) {
    FreeSurface(Renderer.ShadeImage);
    FreeSurface(Renderer.MaskImage);
    FreeSurface(Renderer.DitherImage);
    std::memset(&Renderer, 0, sizeof Renderer);
    w32::HeadlessOptions options;
    options.width = 1280;
    options.height = 1024;
    options.palette = palette;
    options.seeded = true;
    options.seedMs = 45296789;
    w32::StartHeadless(options);
    WNDCLASSA windowClass = {};
    windowClass.lpfnWndProc = DefWindowProcA;
    windowClass.hInstance = GetModuleHandleA(nullptr);
    windowClass.lpszClassName = "FrameBenchWindow";
    RegisterClassA(&windowClass);
    HWND window = CreateWindowExA(0, "FrameBenchWindow", "bench", WS_POPUP | WS_VISIBLE, 0, 0, 1280, 1024, nullptr,
                                  nullptr, GetModuleHandleA(nullptr), nullptr);
    Settings = SettingsRecord{sphereSize, 0, 60};
    SetUpScene(window);
    return window;
}

void BM_StepFrame(benchmark::State& state) {
    const int sphereSize = static_cast<int>(state.range(0));
    const bool palette = state.range(1) != 0;
    HWND window = StartScene(sphereSize, palette);
    for (int i = 0; i < 50; ++i) StepFrame(window);  // warm the caches and the layer
    Allocations = 0;
    CountAllocations = true;
    BoundTimer timer;
    timer.Start();
    for (auto _ : state) {
        StepFrame(window);
        benchmark::ClobberMemory();
    }
    CountAllocations = false;
    timer.Finish(state, BytesOfFrame(Renderer.SphereRadius, palette));
    state.counters["allocs_per_frame"] = static_cast<double>(Allocations) / static_cast<double>(state.iterations());
    state.SetLabel(palette ? "palette" : "true colour");
    DestroyWindow(window);
}
BENCHMARK(BM_StepFrame)->Args({30, 0})->Args({100, 0})->Args({30, 1})->Args({100, 1})->Unit(benchmark::kMicrosecond);

}  // namespace

void* operator new(std::size_t size) {
    if (CountAllocations) ++Allocations;
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
