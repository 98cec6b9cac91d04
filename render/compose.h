// The frame's sprite composition (ComposeSprite) runs on the widest
// kernels that both the build and the processor have; tests narrow the
// choice to check the others on the same machine.
#ifndef TESSIVANE_RENDER_COMPOSE_H
#define TESSIVANE_RENDER_COMPOSE_H

#include <cstdint>

// The kernel sets by vector width: 16 bytes (SSE2, or plain loops where
// there is none), 32 (AVX2) and 64 (AVX-512 BW).
enum class ComposeWidth { Bytes16, Bytes32, Bytes64 };

bool CompositionAvailable(ComposeWidth width);
// The widest kernels ComposeSprite may take from now on.
void LimitComposition(ComposeWidth widest);
// Sprites at least `width` wide whose heights go by the distance from the
// centre are composed by the runs of cells each row takes; the default
// leaves the narrow ones to the kernels. Tests set 0 and a width no sprite
// has to check both ways on the same sprites.
void ComposeRunsFromWidth(std::int32_t width);
// The default: on a narrower sprite a row's runs cost more to find than its
// heights do to compare (about even at 32 cells, the runs 2 to 3 % ahead
// in the whole frame step at 56).
constexpr std::int32_t kRunsFromWidth = 40;

#endif
