// GDI objects behind handles, stock objects and device capabilities.
#include <memory>
#include <vector>

#include "winapi/core/display.h"
#include "winapi/core/gdi_objects.h"
#include "winapi/w32kernel.h"

namespace w32 {

namespace {

// Object handles are serial numbers in a range of their own (see dc.cpp);
// a deleted object's handle is never handed out again. The records are
// kept by serial, so that a look-up (several a frame) is an index: a
// deleted object leaves an empty slot behind.
constexpr std::uintptr_t kStockBase = 0x6B0000;
constexpr std::uintptr_t kObjectBase = 0x700000;
constexpr int kStockCount = 16;

struct ObjectTable {
    std::vector<std::unique_ptr<GdiObject>> objects;  // serial n at n - 1
};

ObjectTable& Table() {
    static ObjectTable table;
    return table;
}

// The slot of the object a handle names, or null.
std::unique_ptr<GdiObject>* SlotOf(std::uintptr_t key) {
    std::vector<std::unique_ptr<GdiObject>>& objects = Table().objects;
    if (key <= kObjectBase || key % 4 != 0) return nullptr;
    const std::uintptr_t serial = (key - kObjectBase) / 4;
    return serial <= objects.size() ? &objects[serial - 1] : nullptr;
}

GdiObject* StockObject(int index) {
    static std::unique_ptr<GdiObject> stock[kStockCount];
    if (index < 0 || index >= kStockCount) return nullptr;
    if (!stock[index]) {
        auto object = std::make_unique<GdiObject>();
        object->stock = true;
        switch (index) {
        case WHITE_BRUSH: object->colour = RGB(255, 255, 255); break;
        case LTGRAY_BRUSH: object->colour = RGB(192, 192, 192); break;
        case GRAY_BRUSH: object->colour = RGB(128, 128, 128); break;
        case DKGRAY_BRUSH: object->colour = RGB(64, 64, 64); break;
        case BLACK_BRUSH: object->colour = RGB(0, 0, 0); break;
        case NULL_BRUSH: object->hollow = true; break;
        case DEFAULT_PALETTE:
            object->kind = GdiKind::Palette;
            object->entries.assign(StaticEntries(), StaticEntries() + 20);
            break;
        default: return nullptr;
        }
        stock[index] = std::move(object);
    }
    return stock[index].get();
}

}  // namespace

GdiObject* LookUpGdiObject(HGDIOBJ handle) {
    const auto key = reinterpret_cast<std::uintptr_t>(handle);
    if (key > kStockBase && key <= kStockBase + 4 * kStockCount && key % 4 == 0) {
        return StockObject(static_cast<int>((key - kStockBase) / 4) - 1);
    }
    std::unique_ptr<GdiObject>* slot = SlotOf(key);
    return slot != nullptr ? slot->get() : nullptr;
}

GdiObject* LookUpPalette(HPALETTE palette) {
    GdiObject* object = LookUpGdiObject(palette);
    return object && object->kind == GdiKind::Palette ? object : nullptr;
}

HGDIOBJ NewGdiObject(GdiObject object) {
    std::vector<std::unique_ptr<GdiObject>>& objects = Table().objects;
    objects.push_back(std::make_unique<GdiObject>(std::move(object)));
    return reinterpret_cast<HGDIOBJ>(kObjectBase + 4 * objects.size());
}

}  // namespace w32

using namespace w32;

HGDIOBJ WINAPI GetStockObject(int object) {
    if (!StockObject(object)) return nullptr;
    return reinterpret_cast<HGDIOBJ>(kStockBase + 4 * static_cast<std::uintptr_t>(object + 1));
}

HBRUSH WINAPI CreateSolidBrush(COLORREF colour) {
    GdiObject object;
    object.colour = colour & 0x00FFFFFF;
    return static_cast<HBRUSH>(NewGdiObject(std::move(object)));
}

// Stock objects cannot be deleted (and need not be). A palette that a DC
// still has selected falls back to the default palette there.
BOOL WINAPI DeleteObject(HGDIOBJ object) {
    GdiObject* record = LookUpGdiObject(object);
    if (!record) return FALSE;
    if (record->stock) return TRUE;
    SlotOf(reinterpret_cast<std::uintptr_t>(object))->reset();
    return TRUE;
}

int WINAPI GetDeviceCaps(HDC dc, int index) {
    const DeviceContext* record = LookUpDeviceContext(dc);
    if (!record) return 0;
    const Framebuffer* pixels = record->target.pixels;
    Display* display = DisplayIfSet();
    const bool palette = pixels ? pixels->indexed : (display && display->PaletteDisplay());
    switch (index) {
    case HORZRES: return display ? display->ScreenWidth() : (pixels ? pixels->width : 0);
    case VERTRES: return display ? display->ScreenHeight() : (pixels ? pixels->height : 0);
    case BITSPIXEL: return palette ? 8 : 32;
    case PLANES: return 1;
    case NUMCOLORS: return palette ? 20 : -1;
    case SIZEPALETTE: return palette ? 256 : 0;
    case NUMRESERVED: return palette ? 20 : 0;
    case COLORRES: return palette ? 18 : 24;
    case RASTERCAPS: {
        // Bit blits, device-independent bitmaps to the device, stretching.
        const int caps = 0x0001 | 0x0080 | 0x0200 | 0x0800 | 0x2000;
        return palette ? caps | RC_PALETTE : caps;
    }
    default: return 0;
    }
}

int WINAPI SetStretchBltMode(HDC dc, int mode) {
    DeviceContext* record = LookUpDeviceContext(dc);
    if (!record || mode < BLACKONWHITE || mode > HALFTONE) return 0;
    const int previous = record->stretchMode;
    record->stretchMode = mode;
    return previous;
}
