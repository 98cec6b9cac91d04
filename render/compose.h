// The frame's sprite composition (ComposeSprite) runs on the widest
// kernels that both the build and the processor have; tests turn the wide
// ones off to check the others on the same machine.
#ifndef TESSIVANE_RENDER_COMPOSE_H
#define TESSIVANE_RENDER_COMPOSE_H

bool WideCompositionAvailable();
void SetWideComposition(bool enabled);

#endif
