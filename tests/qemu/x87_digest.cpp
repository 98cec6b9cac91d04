// Digests of what the renderer computes on the x87 unit, one line each:
// the rounded steps of long walks for every step length a sphere size
// gives (fsincos, then fistp), and the height and shade tables for every
// radius (square roots, fpatan, rounding). Run natively and under the
// emulator, the outputs must be the same line for line: the emulator's
// x87 unit is not exact (its fsincos works in double precision), and this
// shows where that would reach the picture.
#include <cstdint>
#include <cstdio>
#include <set>

#include "render/random.h"
#include "render/renderer.h"
#include "render/trig.h"

namespace {

// FNV-1a over 32-bit values.
struct Digest {
    std::uint64_t value = 14695981039346656037ull;
    void Add(std::int32_t v) {
        for (int i = 0; i < 4; ++i) {
            value ^= static_cast<std::uint8_t>(static_cast<std::uint32_t>(v) >> (8 * i));
            value *= 1099511628211ull;
        }
    }
};

constexpr int kWalks = 16;
constexpr int kTurnsPerWalk = 20000;

}  // namespace

int main() {
    // The step lengths of the radii the set-up makes: 0 to 148 by 4.
    std::set<std::int32_t> lengths;
    for (std::int32_t radius = 0; radius <= 148; radius += 4) lengths.insert((radius / 3) * 2);
    for (const std::int32_t length : lengths) {
        Digest digest;
        for (int walk = 0; walk < kWalks; ++walk) {
            // As the set-up starts a walk and the frame step turns it.
            SeedRandom(static_cast<std::uint32_t>(walk) * 5400000u + 1u);
            long double heading = RandomReal() * 3.1415926535L * 2;
            for (int turn = 0; turn < kTurnsPerWalk; ++turn) {
                heading = heading + (RandomReal() > 0.5L ? -0.3L : 0.3L);
                const StepOffsets step = RoundedStep(HeadingCosSin(heading), length);
                digest.Add(step.dx);
                digest.Add(step.dy);
            }
        }
        std::printf("steps of length %d: %016llx\n", static_cast<int>(length),
                    static_cast<unsigned long long>(digest.value));
    }

    RendererState& r = Renderer;
    r.PiValue = 3.141592653589L;
    for (std::int32_t radius = 4; radius <= 148; radius += 4) {
        r.SphereRadius = radius;
        r.SurfaceWidth = 2 * radius;
        r.SurfaceHeight = 2 * radius + 2;
        BuildSphereTables();
        Digest digest;
        for (std::int32_t x = 0; x < r.SurfaceWidth; ++x) {
            for (std::int32_t y = 0; y < r.SurfaceHeight; ++y) {
                digest.Add(r.HeightTable[x][y]);
                digest.Add(r.ShadeTable[x][y]);
            }
        }
        std::printf("tables of radius %d: %016llx\n", static_cast<int>(radius),
                    static_cast<unsigned long long>(digest.value));
    }
    return 0;
}
