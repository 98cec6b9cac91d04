// The sphere renderer: its global state and the procedures the shell calls.
#ifndef TESSIVANE_RENDER_RENDERER_H
#define TESSIVANE_RENDER_RENDERER_H

#include <cstddef>
#include <cstdint>

#include "winapi/win32.h"

// An 8-bit device-independent bitmap in one block: 40-byte info header,
// 256-entry colour table, bottom-up pixel rows. The block is handed to
// StretchDIBits as its BITMAPINFO.
typedef BYTE DibSurface;

DibSurface* CreateSurface(std::int32_t depth, std::int32_t width, std::int32_t height);
BYTE* SurfaceBits(DibSurface* surface);
BYTE* PixelAddress(DibSurface* surface, std::int32_t x, std::int32_t row);
std::int32_t ColourCount(const DibSurface* surface);
bool ImportPalette(DibSurface* surface, HPALETTE palette, std::int32_t mode);
void FreeSurface(DibSurface*& surface);
std::int32_t DibWidth(const DibSurface* surface);
std::int32_t DibHeight(const DibSurface* surface);
// Bytes from one pixel row to the next: the row's bits rounded up to whole
// 32-bit words.
std::ptrdiff_t DibStride(const DibSurface* surface);
std::uint32_t DibDepth(const DibSurface* surface);
std::uint32_t DibCompression(const DibSurface* surface);

constexpr int kTableSize = 301;  // cells of the sphere tables in each direction
constexpr int kSlots = 101;      // position-history slots
constexpr int kSpheres = 31;     // spheres the history has room for; only sphere 0 moves

// The sphere tables once more, line by line, for the frame's composition
// (ComposeSprite): heights and shades by sprite row, and heights by sprite
// column. A line of heights is Pad cells of zeros and the line's cells,
// Stride (twice Pad) cells from one line to the next, and the last line is
// followed by Pad zeros: a line read shifted by an earlier position's
// offset (always less than Pad) reads 0 wherever the table has no cell,
// the zeros after a line being the next one's Pad. Pad is the sprite's
// height, the larger of its sizes, and the lines lie close together, so
// that a frame's reads stay within a few cache lines of each other.
// Heights never exceed 100 x the largest radius, far inside 16 bits.
// BuildSphereTables makes them with the tables.
// Room for every line: the largest sprite, 298 cells high, takes 297
// strides of 596 cells and its last line 894 (a Pad, its cells, a Pad).
constexpr int kLineCells = 2 * kTableSize;
struct SphereLines {
    std::int32_t Pad;
    std::int32_t Stride;
    std::int16_t RowHeights[kTableSize * kLineCells];     // line y: cell x at y * Stride + Pad + x
    std::int16_t ColumnHeights[kTableSize * kLineCells];  // line x: cell y at x * Stride + Pad + y
    BYTE RowShades[kTableSize * kTableSize];              // line y: cell x at y * SurfaceWidth + x
};

// The renderer's process-global record, zero at start.
struct RendererState {
    std::int32_t SphereRadius;
    std::int32_t StepLength;
    std::int32_t ScreenWidth;
    std::int32_t ScreenHeight;
    DibSurface* ShadeImage;
    DibSurface* MaskImage;
    DibSurface* DitherImage;
    std::int32_t SurfaceWidth;
    std::int32_t SurfaceHeight;
    long double PiValue;
    std::int32_t PositionX[kSlots][kSpheres];
    std::int32_t PositionY[kSlots][kSpheres];
    std::int32_t CurrentSlot[kSpheres];
    std::int32_t PreviousSlot[kSpheres];
    long double Heading[kSpheres];
    std::int32_t HeightTable[kTableSize][kTableSize];  // [column][row]
    std::int32_t DepthBuffer[kTableSize][kTableSize];  // [column][row]
    std::int32_t ShadeTable[kTableSize][kTableSize];   // [column][row]
    std::int32_t CycleCounter;
    std::int32_t FromColour[3];  // red, green, blue
    std::int32_t ToColour[3];    // red, green, blue
    BYTE FreshScreen;
    HPALETTE HalftonePalette;
    BYTE ColourRamp[256][4];  // red, green, blue, unused
    BYTE PaletteDevice;
    SphereLines Lines;
};

extern RendererState Renderer;

void SetUpScene(HWND window);
// The same with the generator seeded by seed instead of the clock, for
// runs that must draw the same frames every time.
void SetUpSceneWithSeed(HWND window, std::uint32_t seed);
void BuildSphereTables();
void BuildColourRamp(std::int32_t red, std::int32_t green, std::int32_t blue);
void AdvanceColourCycle();
void StampSphere(std::int32_t offsetX, std::int32_t offsetY, bool drawPixels);
// The sprite of one frame: the same as clearing it (shade 0, mask 255,
// depth 0), stamping depth only at each of the count (0 to 2) offsets, each
// less than the sprite's size, and stamping with pixels at (0, 0).
void ComposeSprite(const std::int32_t (*occluders)[2], std::int32_t count);
void StepFrame(HWND window);
void DitherToHalftone(std::int32_t x, std::int32_t y);

#endif
