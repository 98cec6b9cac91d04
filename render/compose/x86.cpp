// The sprite composition on x86: its kernels compiled for SSE2, the base of
// every x86-64 processor, once more for AVX2 and once for AVX-512 BW (whose
// rows compare into mask registers), the widest the processor has taken.
// All give the same bytes.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <immintrin.h>

#include "render/compose.h"
#include "render/disc_spans.h"
#include "render/dither_wide.h"
#include "render/renderer.h"

namespace {

namespace narrow {
constexpr std::int32_t kComposeBlock = 8;
constexpr bool kComposeRowsInSse2 = true;
#include "render/compose_kernels.h"
}  // namespace narrow

#pragma GCC push_options
#pragma GCC target("avx2")
namespace wide {
constexpr std::int32_t kComposeBlock = 16;
constexpr bool kComposeRowsInSse2 = false;
#include "render/compose_kernels.h"
}  // namespace wide
#pragma GCC pop_options

#pragma GCC push_options
#pragma GCC target("avx512f,avx512bw,bmi,bmi2")
namespace widest {
constexpr std::int32_t kComposeBlock = 32;
constexpr bool kComposeRowsInSse2 = false;
#define TESSIVANE_COMPOSE_AVX512 1
#include "render/compose_kernels.h"
#undef TESSIVANE_COMPOSE_AVX512
}  // namespace widest
#pragma GCC pop_options

ComposeWidth Limit = ComposeWidth::Bytes64;
std::int32_t RunsFrom = kRunsFromWidth;

}  // namespace

bool CompositionAvailable(ComposeWidth width) {
    static const bool avx2 = __builtin_cpu_supports("avx2");
    static const bool avx512 =
        __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") && __builtin_cpu_supports("bmi") &&
        __builtin_cpu_supports("bmi2");
    switch (width) {
    case ComposeWidth::Bytes16: return true;
    case ComposeWidth::Bytes32: return avx2;
    case ComposeWidth::Bytes64: return avx512;
    }
    return false;
}

void LimitComposition(ComposeWidth widest) { Limit = widest; }

void ComposeRunsFromWidth(std::int32_t width) { RunsFrom = width; }

namespace {

// One instruction set's kernels.
struct ComposeKernels {
    bool (*compose)(const std::int32_t (*occluders)[2], std::int32_t count, bool byRuns, const DitherPhase* dither);
    void (*settle)(PendingDepth& depth);
    void (*settleShades)(PendingShades& pending, const PendingDepth& depth);
};

const ComposeKernels& Chosen() {
    static constexpr ComposeKernels kNarrow = {narrow::ComposeSpriteWith, narrow::SettleDepthWith,
                                               narrow::SettleShadesWith};
    static constexpr ComposeKernels kWide = {wide::ComposeSpriteWith, wide::SettleDepthWith, wide::SettleShadesWith};
    static constexpr ComposeKernels kWidest = {widest::ComposeSpriteWith, widest::SettleDepthWith,
                                               widest::SettleShadesWith};
    const auto allowed = [](ComposeWidth width) { return Limit >= width && CompositionAvailable(width); };
    if (allowed(ComposeWidth::Bytes64)) return kWidest;
    if (allowed(ComposeWidth::Bytes32)) return kWide;
    return kNarrow;
}

}  // namespace

void ComposeSprite(const std::int32_t (*occluders)[2], std::int32_t count) {
    Chosen().compose(occluders, count, Renderer.SurfaceWidth >= RunsFrom, nullptr);
}

void ComposeAndDither(const std::int32_t (*occluders)[2], std::int32_t count, std::int32_t x, std::int32_t y) {
    const DitherPhase phase = DitherPhaseAt(x, y);
    if (!Chosen().compose(occluders, count, Renderer.SurfaceWidth >= RunsFrom, &phase)) DitherToHalftone(x, y);
}

void SettleDepthBuffer() { Chosen().settle(Renderer.DepthToWrite); }

void SettleShadeImage() { Chosen().settleShades(Renderer.ShadesToWrite, Renderer.DepthToWrite); }
