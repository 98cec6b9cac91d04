// The sprite composition on x86: its kernels compiled for SSE2, the base of
// every x86-64 processor, once more for AVX2 and once for AVX-512 BW (whose
// rows compare into mask registers), the widest the processor has taken.
// All give the same bytes.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <immintrin.h>

#include "render/compose.h"
#include "render/disc_spans.h"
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
#pragma GCC target("avx512f,avx512bw")
namespace widest {
constexpr std::int32_t kComposeBlock = 32;
constexpr bool kComposeRowsInSse2 = false;
#define TESSIVANE_COMPOSE_AVX512 1
#include "render/compose_kernels.h"
#undef TESSIVANE_COMPOSE_AVX512
}  // namespace widest
#pragma GCC pop_options

ComposeWidth Limit = ComposeWidth::Bytes64;

}  // namespace

bool CompositionAvailable(ComposeWidth width) {
    static const bool avx2 = __builtin_cpu_supports("avx2");
    static const bool avx512 = __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw");
    switch (width) {
    case ComposeWidth::Bytes16: return true;
    case ComposeWidth::Bytes32: return avx2;
    case ComposeWidth::Bytes64: return avx512;
    }
    return false;
}

void LimitComposition(ComposeWidth widest) { Limit = widest; }

namespace {

bool Allowed(ComposeWidth width) { return Limit >= width && CompositionAvailable(width); }

}  // namespace

void ComposeSprite(const std::int32_t (*occluders)[2], std::int32_t count) {
    if (Allowed(ComposeWidth::Bytes64)) {
        widest::ComposeSpriteWith(occluders, count);
    } else if (Allowed(ComposeWidth::Bytes32)) {
        wide::ComposeSpriteWith(occluders, count);
    } else {
        narrow::ComposeSpriteWith(occluders, count);
    }
}

void SettleDepthBuffer() {
    PendingDepth& depth = Renderer.DepthToWrite;
    if (!depth.Pending) return;
    depth.Pending = 0;
    if (Allowed(ComposeWidth::Bytes64)) {
        widest::SettleDepthWith(depth);
    } else if (Allowed(ComposeWidth::Bytes32)) {
        wide::SettleDepthWith(depth);
    } else {
        narrow::SettleDepthWith(depth);
    }
}
