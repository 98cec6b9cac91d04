// Ordered dither of the sprite into the halftone palette, for 256-colour
// palette displays: each pixel's ramp colour goes to a cell of the palette's
// 6 x 6 x 6 colour cube, every component rounded up or down against one
// threshold of an 8 x 8 pattern that is anchored to the window.
//
// DitherRowsPlain is the rule, pixel by pixel; the build may have faster
// forms of it beside it (render/sse2/), listed in DitherFormList, and
// DitherToHalftone takes the first.
#include "render/dither.h"

#include <cstddef>
#include <cstdint>

#include "render/renderer.h"

void DitherRowsPlain(const DitherJob& job) {
    for (std::int32_t row = 0; row < job.Height; ++row) {
        const BYTE* shades = job.Shades + job.Stride * row;
        BYTE* out = job.Out + job.Stride * row;
        const std::uint32_t j = (job.RowBase + static_cast<std::uint32_t>(row)) & 7u;
        for (std::int32_t c = 0; c < job.Width; ++c) {
            const BYTE* colour = job.Ramp[shades[c]];
            const BYTE t = ThresholdMatrix[(job.ColumnBase + static_cast<std::uint32_t>(c)) & 7u][j];
            std::int32_t level[3];
            for (int k = 0; k < 3; ++k) level[k] = LevelTable[colour[k]] + (ExcessTable[colour[k]] > t ? 1 : 0);
            out[c] = CubeToHalftone[level[0] + GreenStride[level[1]] + BlueStride[level[2]]];
        }
    }
}

DitherJob SpriteDitherJob(std::int32_t x, std::int32_t y) {
    RendererState& s = Renderer;
    DibSurface* source = s.ShadeImage;
    DitherJob job;
    job.Ramp = s.ColourRamp;
    job.Shades = SurfaceBits(source);
    job.Out = SurfaceBits(s.DitherImage);
    job.Width = DibWidth(source);
    job.Height = DibHeight(source);
    // Both surfaces are 8-bit and of one size.
    job.Stride = DibStride(source);
    // The phases modulo 8 are the low bits of the two's-complement sums,
    // which is the floor remainder also left of the window; the sums wrap in
    // unsigned arithmetic, where those bits are still right.
    job.ColumnBase = static_cast<std::uint32_t>(x);
    job.RowBase = static_cast<std::uint32_t>(y) + static_cast<std::uint32_t>(s.SurfaceHeight);
    return job;
}

void DitherToHalftone(std::int32_t x, std::int32_t y) { DitherFormList[0].Rows(SpriteDitherJob(x, y)); }
