// The colour ramp (shade k is k/255 of a base colour) and the colour cycle
// that moves the base colour in 19 steps to a new random target.
#include <cstdint>

#include "render/random.h"
#include "render/renderer.h"

namespace {

constexpr std::int32_t kCycleFrames = 20;

// level[4 k] = (component x k) div 255 for k = 0 to 255. The colour cycle's
// components (0 to 255) take 32-bit products, which the compiler turns into
// vector code; any other takes them in 64 bits, with the same quotients.
void RampComponent(BYTE* __restrict level, std::int32_t component) {
    constexpr std::int32_t kNarrow = 1 << 23;  // |component x k| stays below 2^31
    if (component > -kNarrow && component < kNarrow) {
        for (std::int32_t k = 0; k < 256; ++k) level[4 * k] = static_cast<BYTE>(component * k / 255);
        return;
    }
    for (std::int32_t k = 0; k < 256; ++k) level[4 * k] = static_cast<BYTE>(std::int64_t(component) * k / 255);
}

// n / 19 rounded to the nearest integer, in integers: a whole number of
// nineteenths is never an exact half, so there is no tie to break, and the
// result is the one extended-precision division and rounding give, without
// the x87 unit. It is floor((2n + 19) / 38).
std::int64_t NearestNineteenth(std::int64_t n) {
    const std::int64_t twice = 2 * n + 19;
    const std::int64_t quotient = twice / 38;
    return twice % 38 < 0 ? quotient - 1 : quotient;
}

}  // namespace

void BuildColourRamp(std::int32_t red, std::int32_t green, std::int32_t blue) {
    RendererState& s = Renderer;
    if (s.PaletteDevice) {
        // Entries of the ramp are red, green, blue; the fourth byte is not
        // touched.
        BYTE* ramp = &s.ColourRamp[0][0];
        RampComponent(ramp + 0, red);
        RampComponent(ramp + 1, green);
        RampComponent(ramp + 2, blue);
        return;
    }
    // Those of a colour table are blue, green, red and a reserved 0.
    BYTE* table = s.ShadeImage + 40;
    RampComponent(table + 0, blue);
    RampComponent(table + 1, green);
    RampComponent(table + 2, red);
    for (std::int32_t k = 0; k < 256; ++k) table[4 * k + 3] = 0;
}

void AdvanceColourCycle() {
    RendererState& s = Renderer;
    ++s.CycleCounter;
    if (s.CycleCounter % kCycleFrames != 0) {
        std::int32_t value[3];
        for (int c = 0; c < 3; ++c) {
            const std::int64_t step = (static_cast<std::int64_t>(s.ToColour[c]) - s.FromColour[c]) * s.CycleCounter;
            const std::int64_t nineteenths = 19 * static_cast<std::int64_t>(s.FromColour[c]) + step;
            value[c] = static_cast<std::int32_t>(NearestNineteenth(nineteenths));
        }
        BuildColourRamp(value[0], value[1], value[2]);
        return;
    }
    for (int c = 0; c < 3; ++c) s.FromColour[c] = s.ToColour[c];
    for (int c = 0; c < 3; ++c) s.ToColour[c] = static_cast<std::int32_t>(RandomBelow(200)) + 50;
    s.CycleCounter = 0;
}
