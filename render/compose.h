// The frame's sprite composition (ComposeSprite) runs on the widest
// kernels that both the build and the processor have; tests narrow the
// choice to check the others on the same machine.
#ifndef TESSIVANE_RENDER_COMPOSE_H
#define TESSIVANE_RENDER_COMPOSE_H

// The kernel sets by vector width: 16 bytes (SSE2, or plain loops where
// there is none), 32 (AVX2) and 64 (AVX-512 BW).
enum class ComposeWidth { Bytes16, Bytes32, Bytes64 };

bool CompositionAvailable(ComposeWidth width);
// The widest kernels ComposeSprite may take from now on.
void LimitComposition(ComposeWidth widest);

#endif
