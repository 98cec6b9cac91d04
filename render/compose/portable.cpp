// The sprite composition on every other build: one set of kernels, in
// 16-byte vectors where the compiler targets SSE2 and plain loops elsewhere.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <utility>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

}  // namespace

bool CompositionAvailable(ComposeWidth width) { return width == ComposeWidth::Bytes16; }

void LimitComposition(ComposeWidth) {}

namespace {
std::int32_t RunsFrom = kRunsFromWidth;
}  // namespace

void ComposeRunsFromWidth(std::int32_t width) { RunsFrom = width; }

void ComposeSprite(const std::int32_t (*occluders)[2], std::int32_t count) {
    narrow::ComposeSpriteWith(occluders, count, Renderer.SurfaceWidth >= RunsFrom, nullptr);
}

void ComposeAndDither(const std::int32_t (*occluders)[2], std::int32_t count, std::int32_t x, std::int32_t y) {
    ComposeSprite(occluders, count);
    DitherToHalftone(x, y);
}

void SettleDepthBuffer() { narrow::SettleDepthWith(Renderer.DepthToWrite); }

void SettleShadeImage() { narrow::SettleShadesWith(Renderer.ShadesToWrite, Renderer.DepthToWrite); }
