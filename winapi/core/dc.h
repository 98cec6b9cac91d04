// Device contexts: the link between the window core (which knows where a
// window's pixels are) and GDI (which draws into them).
#ifndef TESSIVANE_WINAPI_CORE_DC_H
#define TESSIVANE_WINAPI_CORE_DC_H

#include "winapi/core/display.h"

namespace w32 {

// Where a device context draws: a framebuffer, the position of the
// window's client origin in it, and the clip rectangle in framebuffer
// coordinates (the window's visible client area).
struct DrawTarget {
    NativeId native = 0;
    Framebuffer* pixels = nullptr;
    POINT origin = {0, 0};
    RECT clip = {0, 0, 0, 0};
};

// NewDeviceContext sets each field in turn: a field added here goes there
// too.
struct DeviceContext {
    HWND window = nullptr;
    DrawTarget target;
    HPALETTE palette = nullptr;  // selected palette; null: the default palette
    int stretchMode = 1;         // BLACKONWHITE
    RECT dirty = {0, 0, 0, 0};   // framebuffer area drawn since the DC was made
};

// Made by GetDC (window core), destroyed by ReleaseDC, which presents what
// was drawn (the dirty rectangle, translated back to window coordinates).
HDC NewDeviceContext(HWND window, const DrawTarget& target);
DeviceContext* LookUpDeviceContext(HDC dc);
void DeleteDeviceContext(HDC dc);

// Marks framebuffer area as drawn on the DC (clipped by the caller).
void MarkDirty(DeviceContext& dc, const RECT& area);

}  // namespace w32

#endif
