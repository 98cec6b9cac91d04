// The colour ramp (shade k is k/255 of a base colour) and the colour cycle
// that moves the base colour in 19 steps to a new random target.
#include <cmath>
#include <cstdint>

#include "render/random.h"
#include "render/renderer.h"

namespace {

constexpr std::int32_t kCycleFrames = 20;

// (component × k) div 255, the product taken wide so that no component
// value can overflow it.
BYTE RampLevel(std::int32_t component, std::int32_t k) {
    return static_cast<BYTE>((static_cast<std::int64_t>(component) * k) / 255);
}

}  // namespace

namespace {

// One component of the ramp: level[k * 4] = (component x k) div 255 for
// k = 0 to 255. Components of the colour cycle lie in 0 to 255: their
// products stay below 65026, where p div 255 = (p x 0x8081) >> 23 exactly
// within 32 bits, and the loop runs as vector code. Others take the wide
// products.
void RampComponent(BYTE* __restrict level, std::int32_t component) {
    if (component >= 0 && component <= 255) {
        const std::uint32_t c = static_cast<std::uint32_t>(component);
        for (std::uint32_t k = 0; k < 256; ++k) level[k * 4] = static_cast<BYTE>((c * k * 0x8081u) >> 23);
        return;
    }
    for (std::int32_t k = 0; k < 256; ++k) level[k * 4] = RampLevel(component, k);
}

}  // namespace

void BuildColourRamp(std::int32_t red, std::int32_t green, std::int32_t blue) {
    RendererState& s = Renderer;
    if (s.PaletteDevice) {
        BYTE* ramp = &s.ColourRamp[0][0];
        RampComponent(ramp + 0, red);
        RampComponent(ramp + 1, green);
        RampComponent(ramp + 2, blue);
    } else {
        BYTE* table = s.ShadeImage + 40;
        RampComponent(table + 0, blue);
        RampComponent(table + 1, green);
        RampComponent(table + 2, red);
        for (std::int32_t k = 0; k < 256; ++k) table[k * 4 + 3] = 0;
    }
}

void AdvanceColourCycle() {
    RendererState& s = Renderer;
    ++s.CycleCounter;
    if (s.CycleCounter % kCycleFrames != 0) {
        std::int32_t value[3];
        for (int c = 0; c < 3; ++c) {
            const std::int64_t step = (static_cast<std::int64_t>(s.ToColour[c]) - s.FromColour[c]) * s.CycleCounter;
            value[c] = static_cast<std::int32_t>(
                std::nearbyint(static_cast<long double>(s.FromColour[c]) + static_cast<long double>(step) / 19));
        }
        BuildColourRamp(value[0], value[1], value[2]);
        return;
    }
    for (int c = 0; c < 3; ++c) s.FromColour[c] = s.ToColour[c];
    for (int c = 0; c < 3; ++c) s.ToColour[c] = static_cast<std::int32_t>(RandomBelow(200)) + 50;
    s.CycleCounter = 0;
}
