// The sphere's shape and lighting, computed once at set-up into the height
// and shade tables; the frame step only copies from them.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "render/disc_spans.h"
#include "render/renderer.h"

std::int32_t DiscFirstRow[kTableSize];
std::int32_t DiscEndRow[kTableSize];
SphereRows RowTables;
const std::int16_t ZeroLine[kLineCells] = {};

namespace {

// Light from the upper left and the front: (-6, -6, 8) / sqrt(136).
const long double kLightLength = std::sqrt(136.0L);
const long double kLightX = -6.0L / kLightLength;
const long double kLightY = -6.0L / kLightLength;
const long double kLightZ = 8.0L / kLightLength;

std::int32_t RoundToEven(long double value) { return static_cast<std::int32_t>(std::nearbyint(value)); }

// Whether the sprite's heights are a function of the squared distance n
// from (radius, radius) that never rises with n: above 0 exactly where
// n < radius^2, the same at the same n, never higher at a larger one. If
// so, rows gets the disc's cells of each row and the slack: the most by
// which a larger distance can still share a height with a smaller one.
bool ByDistance(const RendererState& s, SphereRows& rows) {
    const std::int32_t w = s.SurfaceWidth, h = s.SurfaceHeight, r = s.SphereRadius;
    if (r <= 0 || w != 2 * r || h != 2 * r + 2) return false;
    const std::int64_t edge = std::int64_t(r) * r;
    // heightAt[n]: the height at squared distance n, 0 where no cell lies at n.
    constexpr std::int64_t kMostDistances = (kTableSize / 2 + 1) * (kTableSize / 2 + 1);
    static std::int32_t heightAt[kMostDistances];
    if (edge > kMostDistances) return false;
    std::fill(heightAt, heightAt + edge, 0);
    for (std::int32_t y = 0; y < h; ++y) {
        std::int32_t first = 0, end = 0;
        for (std::int32_t x = 0; x < w; ++x) {
            const std::int64_t n = std::int64_t(x - r) * (x - r) + std::int64_t(y - r) * (y - r);
            const std::int32_t height = s.HeightTable[x][y];
            if ((height > 0) != (n < edge)) return false;
            if (height <= 0) continue;
            if (heightAt[n] != 0 && heightAt[n] != height) return false;
            heightAt[n] = height;
            if (end == 0) first = x;
            end = x + 1;
        }
        rows.spanFirst[y] = first;
        rows.spanEnd[y] = end;
    }
    std::fill(rows.spanFirst + h, rows.spanFirst + kRunRows, 0);
    std::fill(rows.spanEnd + h, rows.spanEnd + kRunRows, 0);
    std::int32_t previous = 0x7FFFFFFF;
    std::int64_t runStart = 0, slack = 0;
    for (std::int64_t n = 0; n < edge; ++n) {
        const std::int32_t height = heightAt[n];
        if (height == 0) continue;
        if (height > previous) return false;
        if (height < previous) runStart = n;
        slack = std::max(slack, n - runStart);
        previous = height;
    }
    rows.slack = static_cast<std::int32_t>(slack);
    return true;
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
    for (std::int32_t x = 0; x < kTableSize; ++x) {
        std::int32_t first = 0, end = 0;
        for (std::int32_t y = 0; y < kTableSize; ++y) {
            if (s.HeightTable[x][y] == 0) continue;
            if (end == 0) first = y;
            end = y + 1;
        }
        DiscFirstRow[x] = first;
        DiscEndRow[x] = end;
    }
    CopyRowTables();
}

void CopyRowTables() {
    // A depth buffer or shade surface still to be written comes from the
    // copies being replaced.
    SettleDepthBuffer();
    SettleShadeImage();
    RendererState& s = Renderer;
    SphereRows& rows = RowTables;
    const std::int32_t w = s.SurfaceWidth, h = s.SurfaceHeight;
    for (std::int32_t y = 0; y < h; ++y) {
        std::int16_t* line = rows.heights[y];
        std::fill(line, line + kLineCells, static_cast<std::int16_t>(0));
        for (std::int32_t x = 0; x < w; ++x) {
            line[kLinePad + x] = static_cast<std::int16_t>(s.HeightTable[x][y]);
            rows.shades[y][x] = static_cast<BYTE>(s.ShadeTable[x][y]);
        }
    }
    for (std::int32_t x = 0; x < w; ++x) {
        std::int16_t* line = rows.columnHeights[x];
        std::fill(line, line + kLineCells, static_cast<std::int16_t>(0));
        for (std::int32_t y = 0; y < h; ++y) line[kLinePad + y] = static_cast<std::int16_t>(s.HeightTable[x][y]);
    }
    rows.width = w;
    rows.height = h;
    rows.radius = s.SphereRadius;
    rows.byDistance = ByDistance(s, rows);
}
