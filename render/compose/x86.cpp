// The sprite composition on x86: its kernels compiled for SSE2, the base of
// every x86-64 processor, and once more for AVX2, taken where the processor
// has it. Both give the same bytes; only the width of the vectors differs.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <emmintrin.h>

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

bool WideEnabled = true;

}  // namespace

bool WideCompositionAvailable() {
    static const bool available = __builtin_cpu_supports("avx2");
    return available;
}

void SetWideComposition(bool enabled) { WideEnabled = enabled; }

void ComposeSprite(const std::int32_t (*occluders)[2], std::int32_t count) {
    if (WideEnabled && WideCompositionAvailable()) {
        wide::ComposeSpriteWith(occluders, count);
    } else {
        narrow::ComposeSpriteWith(occluders, count);
    }
}
