// The sphere's shape and lighting, computed once at set-up into the height
// and shade tables; the frame step only copies from them.
#include <cmath>
#include <cstdint>
#include <cstring>

#include "render/renderer.h"

namespace {

// Light from the upper left and the front: (-6, -6, 8) / sqrt(136).
const long double kLightLength = std::sqrt(136.0L);
const long double kLightX = -6.0L / kLightLength;
const long double kLightY = -6.0L / kLightLength;
const long double kLightZ = 8.0L / kLightLength;

std::int32_t RoundToEven(long double value) { return static_cast<std::int32_t>(std::nearbyint(value)); }

// The tables' cells of the sprite again, line by line and padded with zeros.
void BuildSphereLines(RendererState& s) {
    SphereLines& lines = s.Lines;
    const std::int32_t w = s.SurfaceWidth, h = s.SurfaceHeight;
    std::memset(&lines, 0, sizeof lines);
    lines.Pad = h;
    lines.Stride = 2 * h;
    for (std::int32_t x = 0; x < w; ++x) {
        for (std::int32_t y = 0; y < h; ++y) {
            const std::int16_t height = static_cast<std::int16_t>(s.HeightTable[x][y]);
            lines.RowHeights[y * lines.Stride + lines.Pad + x] = height;
            lines.ColumnHeights[x * lines.Stride + lines.Pad + y] = height;
            lines.RowShades[y * w + x] = static_cast<BYTE>(s.ShadeTable[x][y]);
        }
    }
}

}  // namespace

void BuildSphereTables() {
    RendererState& s = Renderer;
    const long double r = s.SphereRadius;
    const long double r2 = r * r;
    for (std::int32_t y = 0; y < s.SurfaceHeight; ++y) {
        for (std::int32_t x = 0; x < s.SurfaceWidth; ++x) {
            const long double dx = x - r;
            const long double dy = y - r;
            const long double dx2 = dx * dx;
            const long double dy2 = dy * dy;
            if (!(r2 > dx2 + dy2)) {
                s.HeightTable[x][y] = 0;
                s.ShadeTable[x][y] = 0;
                continue;
            }
            const long double z = std::sqrt((r2 - dx2) - dy2);
            s.HeightTable[x][y] = RoundToEven(z * 100);

            const long double len = std::sqrt((dx2 + dy2) + z * z);
            const long double f = ((dx * kLightX + dy * kLightY) + z * kLightZ) / len;
            long double g = 0;
            if (f > 0) g = 1 - std::atan(std::sqrt(1 - f * f) / f) * 2 / s.PiValue;

            long double specular = 2 * f * z / len - kLightZ;
            if (specular < 0) specular = 0;
            long double j = 1;
            for (int n = 0; n < 51; ++n) j *= specular;

            std::int32_t shade = RoundToEven((g * 200 + j * 80) + 50);
            if (shade > 255) shade = 255;
            s.ShadeTable[x][y] = shade;
        }
    }
    BuildSphereLines(s);
}
