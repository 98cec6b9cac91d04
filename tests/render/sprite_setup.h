// Set-up shared by the renderer's memory tests and its benchmarks: a zeroed
// renderer record with the sizes of a given radius, its sprite surfaces and,
// on request, its sphere tables.
#ifndef TESSIVANE_TESTS_RENDER_SPRITE_SETUP_H
#define TESSIVANE_TESTS_RENDER_SPRITE_SETUP_H

#include <cstdint>
#include <cstring>

#include "render/renderer.h"

inline void ResetRenderer() {
    FreeSurface(Renderer.ShadeImage);
    FreeSurface(Renderer.MaskImage);
    FreeSurface(Renderer.DitherImage);
    std::memset(&Renderer, 0, sizeof Renderer);
}

// Sizes as the scene set-up derives them from a radius, the three sprite
// surfaces, and the sphere tables when asked for.
inline void PrepareSprite(std::int32_t radius, bool tables) {
    ResetRenderer();
    Renderer.SphereRadius = radius;
    Renderer.StepLength = (radius / 3) * 2;
    Renderer.SurfaceWidth = 2 * radius;
    Renderer.SurfaceHeight = 2 * radius + 2;
    Renderer.PiValue = 3.141592653589L;
    Renderer.ShadeImage = CreateSurface(8, Renderer.SurfaceWidth, Renderer.SurfaceHeight);
    Renderer.MaskImage = CreateSurface(8, Renderer.SurfaceWidth, Renderer.SurfaceHeight);
    Renderer.DitherImage = CreateSurface(8, Renderer.SurfaceWidth, Renderer.SurfaceHeight);
    if (tables) BuildSphereTables();
}

// The byte of sprite cell (x, y), rows counted from the top.
inline BYTE& SpriteCell(DibSurface* surface, int x, int y) {
    return SurfaceBits(surface)[(Renderer.SurfaceHeight - 1 - y) * Renderer.SurfaceWidth + x];
}

#endif
