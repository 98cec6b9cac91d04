// Invalidation, erasing and painting, and the device contexts of windows:
// where a window draws in its top-level ancestor's pixels, and its clip.
#include <algorithm>

#include "winapi/core/window_manager.h"
#include "winapi/win32.h"

namespace w32 {

// Keeps the invalid area of each window and turns it into WM_ERASEBKGND and WM_PAINT, and makes
// the device contexts that drawing goes through. MakeDrawTarget is the common step: GetDC and
// SendEraseBackground both wrap its pixels, origin and clip in a device context, and ReleaseDC
// hands the changed pixels to the display. Invalid rectangles are in client coordinates, clips in
// framebuffer coordinates, so the target's origin is added between the two.
void SendEraseBackground(Window* window) {
    // Cleared before the message goes out, so that an erase requested by the procedure meanwhile
    // is kept.
    window->eraseNeeded = false;
    DrawTarget target;
    if (!MakeDrawTarget(window, &target)) return;
    const POINT o = target.origin;
    target.clip = IntersectRects(target.clip, OffsetRectBy(window->invalidRect, o.x, o.y));
    HDC dc = NewDeviceContext(window->handle, target);
    if (dc == nullptr) return;
    SendToWindow(window, WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0);
    ReleaseDC(window->handle, dc);
}

void Validate(Window* window) {
    window->invalid = false;
    window->eraseNeeded = false;
    window->invalidRect = RECT{0, 0, 0, 0};
}

// Climbs from the window to the first one without WS_CHILD. A chain that breaks off before that
// counts as hidden.
bool ReallyVisible(Window* window) {
    for (Window* w = window; w != nullptr; w = LookUpWindow(w->parent)) {
        if (w->foreign) return true;
        if (!w->visible) return false;
        // The parent of a top-level window is its owner, whose visibility must not count here.
        if (!(w->style & WS_CHILD)) return true;
    }
    return false;
}

bool MakeDrawTarget(Window* window, DrawTarget* target) {
    Window* top = TopLevelOf(window);
    if (top == nullptr) return false;
    POINT nativeOrigin = {0, 0};
    Framebuffer* pixels = CurrentDisplay().Pixels(top->native, &nativeOrigin);
    if (pixels == nullptr) return false;
    target->native = top->native;
    target->pixels = pixels;
    const RECT screen = {0, 0, pixels->width, pixels->height};
    if (window == top) {
        // The common case, and for a foreign window one question to the display.
        target->origin = nativeOrigin;
        target->clip = IntersectRects(screen, OffsetRectBy(ClientRect(top), nativeOrigin.x, nativeOrigin.y));
        // A hidden window still gets a target, but with an empty clip, so GetDC succeeds and its
        // drawing lands nowhere.
        if (!ReallyVisible(window)) target->clip = RECT{0, 0, 0, 0};
        return true;
    }
    const POINT topOnScreen = ClientOriginOnScreen(top);
    const POINT onScreen = ClientOriginOnScreen(window);
    // With the top-level client area at (100, 50) on the screen, the child's at (130, 90) and a
    // native origin of (0, 0), the child draws from (30, 40).
    target->origin = POINT{nativeOrigin.x + onScreen.x - topOnScreen.x, nativeOrigin.y + onScreen.y - topOnScreen.y};
    RECT clip = screen;
    // The top-level window's own client area is the last to narrow the clip; the walk must not go
    // on to its owner.
    for (Window* w = window; w != nullptr; w = (w == top) ? nullptr : LookUpWindow(w->parent)) {
        const POINT o = ClientOriginOnScreen(w);
        clip = IntersectRects(clip, OffsetRectBy(ClientRect(w), nativeOrigin.x + o.x - topOnScreen.x,
                                                 nativeOrigin.y + o.y - topOnScreen.y));
    }
    if (!ReallyVisible(window)) clip = RECT{0, 0, 0, 0};
    target->clip = clip;
    return true;
}

void InvalidateWindow(Window* window, const RECT* rect, bool erase, bool children) {
    if (window == nullptr) return;
    const RECT client = ClientRect(window);
    const RECT area = rect != nullptr ? IntersectRects(*rect, client) : client;
    // A foreign window keeps no invalid area of its own, yet our children of it are still reached
    // below.
    if (!window->foreign && !RectEmpty(area)) {
        window->invalidRect = window->invalid ? UnionRects(window->invalidRect, area) : area;
        window->invalid = true;
        // A later call without erase does not withdraw an erase already asked for.
        if (erase) window->eraseNeeded = true;
    }
    if (!children) return;
    for (HWND child : window->children) {
        Window* c = LookUpOwnWindow(child);
        if (c == nullptr) continue;
        // An area {0, 0, 50, 50} over a child at {20, 10, 120, 60} becomes {0, 0, 30, 40} in the
        // child's coordinates.
        const RECT inChild = OffsetRectBy(IntersectRects(area, c->rect), -c->rect.left, -c->rect.top);
        if (!RectEmpty(inChild)) InvalidateWindow(c, &inChild, erase, true);
    }
}

}  // namespace w32

using namespace w32;

BOOL WINAPI UpdateWindow(HWND window) {
    Window* w = LookUpOwnWindow(window);
    if (w == nullptr) return FALSE;
    if (w->invalid && ReallyVisible(w)) SendToWindow(w, WM_PAINT, 0, 0);
    // Looked up afresh because the procedure may have destroyed the window while painting. The
    // area is validated even if the procedure did not do so itself.
    if ((w = LookUpOwnWindow(window)) != nullptr) Validate(w);
    return TRUE;
}

BOOL WINAPI InvalidateRect(HWND window, const RECT* rect, BOOL erase) {
    if (window == nullptr) {
        const std::vector<HWND> all = Manager().topLevel;
        for (HWND h : all) InvalidateWindow(LookUpOwnWindow(h), nullptr, erase != FALSE, true);
        return TRUE;
    }
    Window* w = LookUpOwnWindow(window);
    if (w == nullptr) return FALSE;
    InvalidateWindow(w, rect, erase != FALSE, false);
    return TRUE;
}

HDC WINAPI GetDC(HWND window) {
    DrawTarget target;
    // A null window stands for the screen: the clip is its whole framebuffer.
    if (window == nullptr) {
        POINT origin = {0, 0};
        Framebuffer* pixels = CurrentDisplay().Pixels(0, &origin);
        if (pixels == nullptr) return nullptr;
        target.pixels = pixels;
        target.origin = origin;
        target.clip = RECT{0, 0, pixels->width, pixels->height};
        return NewDeviceContext(nullptr, target);
    }
    Window* w = LookUpWindow(window);
    if (w == nullptr || !MakeDrawTarget(w, &target)) return nullptr;
    return NewDeviceContext(window, target);
}

int WINAPI ReleaseDC(HWND, HDC dc) {
    DeviceContext* context = LookUpDeviceContext(dc);
    if (context == nullptr) return 0;
    if (!RectEmpty(context->dirty)) {
        POINT nativeOrigin = {0, 0};
        if (CurrentDisplay().Pixels(context->target.native, &nativeOrigin) != nullptr) {
            // The dirty rectangle is in framebuffer coordinates and Present gets it relative to
            // the native origin: {15, 25, 40, 45} with origin (5, 5) goes out as {10, 20, 35, 40}.
            CurrentDisplay().Present(context->target.native,
                                     OffsetRectBy(context->dirty, -nativeOrigin.x, -nativeOrigin.y));
        }
    }
    DeleteDeviceContext(dc);
    return 1;
}
