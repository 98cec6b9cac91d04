// The colour ramp (shade k is k/255 of a base colour) and the colour cycle
// that moves the base colour in 19 steps to a new random target.
#include <cstdint>
#include <cstring>

#include "render/random.h"
#include "render/renderer.h"

namespace {

constexpr std::int32_t kCycleFrames = 20;

// n / 19 rounded to the nearest integer, in integers: a whole number of
// nineteenths is never an exact half, so there is no tie to break, and the
// result is the one extended-precision division and rounding give, without
// the x87 unit. It is floor((2n + 19) / 38).
std::int64_t NearestNineteenth(std::int64_t n) {
    const std::int64_t twice = 2 * n + 19;
    const std::int64_t quotient = twice / 38;
    return twice % 38 < 0 ? quotient - 1 : quotient;
}

// x / 255 for every 16-bit x: (x * 0x8081) >> 23.
std::uint16_t Div255(std::uint16_t x) {
    return static_cast<std::uint16_t>(static_cast<std::uint16_t>((std::uint32_t(x) * 0x8081u) >> 16) >> 7);
}

bool LittleEndianHost() {
    const std::uint32_t one = 1;
    BYTE first;
    std::memcpy(&first, &one, 1);
    return first == 1;
}

}  // namespace

void BuildColourRamp(std::int32_t red, std::int32_t green, std::int32_t blue) {
    RendererState& s = Renderer;
    // Entries of the ramp are red, green, blue, its fourth byte left as it
    // is; those of a colour table blue, green, red and a reserved 0.
    BYTE* table = s.PaletteDevice ? &s.ColourRamp[0][0] : s.ShadeImage + 40;
    const std::int32_t component[3] = {s.PaletteDevice ? red : blue, green, s.PaletteDevice ? blue : red};
    const auto inByte = [](std::int32_t c) { return c >= 0 && c <= 255; };
    if (inByte(red) && inByte(green) && inByte(blue) && LittleEndianHost()) {
        // The colour cycle's components: every product fits 16 bits, its
        // 255th is the high half of a 16-bit product, and the compiler
        // makes vector code of the loop, whole entries at a time (on a
        // little-endian host an entry's first byte is its word's lowest).
        const std::uint16_t first = static_cast<std::uint16_t>(component[0]);
        const std::uint16_t second = static_cast<std::uint16_t>(component[1]);
        const std::uint16_t third = static_cast<std::uint16_t>(component[2]);
        const std::uint32_t kept = s.PaletteDevice ? 0xFF000000u : 0;
        std::uint32_t entries[256];
        std::memcpy(entries, table, sizeof entries);
        for (std::uint16_t k = 0; k < 256; ++k) {
            const std::uint32_t b0 = Div255(static_cast<std::uint16_t>(first * k));
            const std::uint32_t b1 = Div255(static_cast<std::uint16_t>(second * k));
            const std::uint32_t b2 = Div255(static_cast<std::uint16_t>(third * k));
            entries[k] = (entries[k] & kept) | b0 | (b1 << 8) | (b2 << 16);
        }
        std::memcpy(table, entries, sizeof entries);
    } else {
        for (std::int32_t k = 0; k < 256; ++k)
            for (int c = 0; c < 3; ++c) table[4 * k + c] = static_cast<BYTE>(std::int64_t(component[c]) * k / 255);
        if (!s.PaletteDevice) {
            for (std::int32_t k = 0; k < 256; ++k) table[4 * k + 3] = 0;
        }
    }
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
