// GDI objects of the layer: brushes and palettes behind opaque handles,
// and the palette helpers the blits share.
#ifndef TESSIVANE_WINAPI_CORE_GDI_OBJECTS_H
#define TESSIVANE_WINAPI_CORE_GDI_OBJECTS_H

#include <cstdint>
#include <vector>

#include "winapi/core/dc.h"
#include "winapi/w32gdi.h"

namespace w32 {

enum class GdiKind { Brush, Palette };

struct GdiObject {
    GdiKind kind = GdiKind::Brush;
    bool stock = false;
    bool hollow = false;                // NULL_BRUSH: paints nothing
    COLORREF colour = 0;                // brushes: 0x00BBGGRR
    std::vector<PALETTEENTRY> entries;  // palettes
    std::uint32_t serial = 0;           // changes whenever entries change
};

// Null for a handle that names no live object.
GdiObject* LookUpGdiObject(HGDIOBJ handle);
GdiObject* LookUpPalette(HPALETTE palette);  // null unless a palette
HGDIOBJ NewGdiObject(GdiObject object);

// The palette a DC uses: the selected one, or the stock default palette.
GdiObject& DcPalette(const DeviceContext& dc);

// The layer's halftone palette (256 entries) and the 20 static colours of
// a palette display (entries 0-9 and 246-255 of the system palette).
const PALETTEENTRY* HalftoneEntries();
const PALETTEENTRY* StaticEntries();  // 20 entries: 10 low, then 10 high

// Nearest entry of a 256-entry palette to an RGB colour (0x00RRGGBB): an
// exact match when there is one, else the least squared distance, the
// lowest index on ties.
std::uint8_t NearestIndex(const PALETTEENTRY* palette, std::uint32_t rgb);

// Maps count colours (0x00RRGGBB) to the indices of their nearest palette
// entries.
void MapColoursToPalette(const std::uint32_t* colours, int count, const PALETTEENTRY* palette,
                         std::uint8_t* indices);

inline std::uint32_t EntryRgb(const PALETTEENTRY& e) {
    return (std::uint32_t(e.peRed) << 16) | (std::uint32_t(e.peGreen) << 8) | e.peBlue;
}
inline std::uint32_t ColourRefToRgb(COLORREF c) {
    return (std::uint32_t(GetRValue(c)) << 16) | (std::uint32_t(GetGValue(c)) << 8) | GetBValue(c);
}
inline COLORREF RgbToColourRef(std::uint32_t rgb) {
    return RGB((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF);
}

}  // namespace w32

#endif
