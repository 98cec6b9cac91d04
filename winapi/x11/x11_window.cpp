// The X11 backend's windows: our own top-level windows (created, shown with
// their grabs, destroyed), the foreign windows it draws into (adopted on
// first use), their titles and class names.
// Limitations: one screen (the default one); a foreign window that changes
// size keeps the framebuffer it had when adopted.
// Depends on: Xlib (libX11) only.
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "winapi/core/dialog_template.h"
#include "winapi/w32user.h"
#include "winapi/x11/x11_backend.h"

namespace w32 {
namespace x11 {

NativeId X11Display::CreateNative(const RECT& screenRect, DWORD style, DWORD exStyle, const char* title) {
    if (ConnectionLost) return 0;
    const int x = screenRect.left;
    const int y = screenRect.top;
    const int width = screenRect.right - screenRect.left;
    const int height = screenRect.bottom - screenRect.top;
    const bool fullScreen = (style & WS_POPUP) && (exStyle & WS_EX_TOPMOST) && x <= 0 && y <= 0 &&
                            screenRect.right >= ScreenWidth() && screenRect.bottom >= ScreenHeight();

    NativeWindow window;
    window.own = true;
    window.fullScreen = fullScreen;
    window.width = width > 0 ? width : 1;
    window.height = height > 0 ? height : 1;
    window.visual = visual_;
    window.depth = depth_;

    XSetWindowAttributes attributes;
    std::memset(&attributes, 0, sizeof attributes);
    attributes.background_pixel = BlackPixel(display_, screen_);
    attributes.border_pixel = BlackPixel(display_, screen_);
    attributes.override_redirect = fullScreen ? True : False;
    attributes.event_mask = KeyPressMask | KeyReleaseMask | ButtonPressMask | ButtonReleaseMask |
                            PointerMotionMask | ExposureMask | StructureNotifyMask | FocusChangeMask;
    unsigned long mask = CWBackPixel | CWBorderPixel | CWOverrideRedirect | CWEventMask;
    if (palette_) {
        window.colormap = XCreateColormap(display_, root_, visual_, AllocAll);
        window.ownColormap = true;
        attributes.colormap = window.colormap;
        mask |= CWColormap;
    }
    window.xid = XCreateWindow(display_, root_, x, y, static_cast<unsigned>(window.width),
                               static_cast<unsigned>(window.height), 0, depth_, InputOutput, visual_, mask,
                               &attributes);
    if (window.xid == 0) return 0;
    XStoreName(display_, window.xid, title ? title : "");
    SetClassHint(window.xid);
    XSetWMProtocols(display_, window.xid, &deleteWindow_, 1);
    if (!fullScreen) {
        XSizeHints* hints = XAllocSizeHints();
        if (hints) {
            hints->flags = USPosition | USSize;
            hints->x = x;
            hints->y = y;
            hints->width = window.width;
            hints->height = window.height;
            XSetWMNormalHints(display_, window.xid, hints);
            XFree(hints);
        }
    }
    if (!cursorVisible_) XDefineCursor(display_, window.xid, invisibleCursor_);
    window.gc = XCreateGC(display_, window.xid, 0, nullptr);
    window.pixels.Resize(window.width, window.height, palette_);
    const NativeId id = window.xid;
    windows_[id] = std::move(window);
    return id;
}

void X11Display::ShowNative(NativeId id, bool visible) {
    NativeWindow* window = Find(id);
    if (!window || !window->own || window->gone || ConnectionLost) return;
    if (visible == window->mapped) return;
    window->mapped = visible;
    if (!visible) {
        if (window->fullScreen) {
            XUngrabKeyboard(display_, CurrentTime);
            XUngrabPointer(display_, CurrentTime);
        }
        XUnmapWindow(display_, window->xid);
        XFlush(display_);
        return;
    }
    NoteKeysHeld();
    XMapRaised(display_, window->xid);
    if (window->ownColormap && window->fullScreen) XInstallColormap(display_, window->colormap);
    WaitForMap(window->xid);
    if (window->fullScreen) Grab(*window);
    else XSetInputFocus(display_, window->xid, RevertToPointerRoot, CurrentTime);
}

void X11Display::DestroyNative(NativeId id) {
    auto found = windows_.find(id);
    if (found == windows_.end() || !found->second.own) return;
    if (!ConnectionLost) {
        if (found->second.fullScreen && found->second.mapped) {
            XUngrabKeyboard(display_, CurrentTime);
            XUngrabPointer(display_, CurrentTime);
        }
        ReleaseWindow(found->second, !found->second.gone);
        XFlush(display_);
    } else {
        ReleaseClientSide(found->second);
    }
    windows_.erase(found);
}

bool X11Display::ForeignWindow(NativeId number, RECT* screenRect) {
    if (ConnectionLost || number == 0 || number > 0x1FFFFFFFu) return false;
    NativeWindow* known = Find(number);
    if (known && known->gone) return false;
    if (known && known->own) return false;  // ours, not foreign
    const ::Window xid = static_cast<::Window>(number);
    XWindowAttributes attributes;
    if (!TrappedAttributes(xid, &attributes)) {
        if (known) MarkGone(*known);
        return false;
    }
    int rootX = 0, rootY = 0;
    ::Window child = 0;
    XTranslateCoordinates(display_, xid, root_, 0, 0, &rootX, &rootY, &child);
    if (screenRect) {
        screenRect->left = rootX;
        screenRect->top = rootY;
        screenRect->right = rootX + attributes.width;
        screenRect->bottom = rootY + attributes.height;
    }
    if (!known) AdoptForeign(xid, attributes);
    return true;
}

void X11Display::SetCursorVisible(bool visible) {
    if (visible == cursorVisible_) return;
    cursorVisible_ = visible;
    if (ConnectionLost) return;
    for (auto& entry : windows_) {
        NativeWindow& window = entry.second;
        if (!window.own || window.gone) continue;
        if (visible) XUndefineCursor(display_, window.xid);
        else XDefineCursor(display_, window.xid, invisibleCursor_);
        if (window.fullScreen && window.mapped) {
            XChangeActivePointerGrab(display_, ButtonPressMask | ButtonReleaseMask | PointerMotionMask,
                                     visible ? 0 : invisibleCursor_, CurrentTime);
        }
    }
    XFlush(display_);
}

std::vector<NativeId> X11Display::ForeignTopLevelWindows() {
    std::vector<NativeId> result;
    if (ConnectionLost) return result;
    ::Window rootReturn = 0, parent = 0;
    ::Window* children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(display_, root_, &rootReturn, &parent, &children, &count)) return result;
    // The server lists them bottom to top; callers want front to back.
    for (unsigned int i = count; i-- > 0;) {
        NativeWindow* known = Find(children[i]);
        if (known && known->own) continue;
        result.push_back(children[i]);
    }
    if (children) XFree(children);
    return result;
}

bool X11Display::ForeignWindowText(NativeId id, std::string* title, std::string* className) {
    if (ConnectionLost || id == 0 || id > 0x1FFFFFFFu) return false;
    const ::Window xid = static_cast<::Window>(id);
    XSync(display_, False);
    ErrorCode = 0;
    // Titles reach the program in its code page, 932: the UTF-8 title of
    // today's window managers first, else the ICCCM one.
    std::string fetchedName = ReadStringProperty(xid, netWmNameAtom_, utf8StringAtom_);
    if (fetchedName.empty()) {
        XTextProperty property = {nullptr, 0, 0, 0};
        if (XGetWMName(display_, xid, &property) && property.value) {
            char** list = nullptr;
            int count = 0;
            if (Xutf8TextPropertyToTextList(display_, &property, &list, &count) >= Success && list) {
                if (count > 0 && list[0]) fetchedName = list[0];
                XFreeStringList(list);
            }
            XFree(property.value);
        }
    }
    fetchedName = Utf8ToCp932(fetchedName);
    std::string fetchedClass = ReadStringProperty(xid, classAtom_);
    if (fetchedClass.empty()) {
        XClassHint hint = {nullptr, nullptr};
        if (XGetClassHint(display_, xid, &hint)) {
            if (hint.res_class) fetchedClass = hint.res_class;
            if (hint.res_name) XFree(hint.res_name);
            if (hint.res_class) XFree(hint.res_class);
        }
    }
    XSync(display_, False);
    if (ErrorCode != 0 || ConnectionLost) return false;
    if (title) *title = fetchedName;
    if (className) *className = fetchedClass;
    return true;
}

void X11Display::SetNativeText(NativeId id, const char* title) {
    NativeWindow* window = Find(id);
    if (!window || !window->own || ConnectionLost) return;
    // The program's titles are code page 932 bytes; X wants UTF-8.
    const std::string utf8 = Cp932ToUtf8(title ? title : "");
    Xutf8SetWMProperties(display_, window->xid, utf8.c_str(), nullptr, nullptr, 0, nullptr, nullptr, nullptr);
    XChangeProperty(display_, window->xid, netWmNameAtom_, utf8StringAtom_, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(utf8.data()), static_cast<int>(utf8.size()));
    XFlush(display_);
}

void X11Display::SetNativeClass(NativeId id, const char* className) {
    NativeWindow* window = Find(id);
    if (!window || !window->own || ConnectionLost || !className) return;
    // The layer's class name, so that another instance's FindWindowA
    // finds this window by it.
    XChangeProperty(display_, window->xid, classAtom_, XA_STRING, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(className), static_cast<int>(std::strlen(className)));
    XFlush(display_);
}

std::string X11Display::ReadStringProperty(::Window xid, Atom property, Atom wanted) {
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    std::string text;
    if (XGetWindowProperty(display_, xid, property, 0, 1024, False, wanted, &type, &format, &count, &after,
                           &data) == Success &&
        data != nullptr) {
        if (type == wanted && format == 8) text.assign(reinterpret_cast<const char*>(data), count);
        XFree(data);
    }
    return text;
}

NativeWindow* X11Display::Find(NativeId id) {
    auto found = windows_.find(id);
    return found == windows_.end() ? nullptr : &found->second;
}

void X11Display::SetClassHint(::Window xid) {
    XClassHint hint;
    std::string name = CurrentProgramNames().name;
    std::string cls = CurrentProgramNames().resourceClass;
    hint.res_name = name.data();
    hint.res_class = cls.data();
    XSetClassHint(display_, xid, &hint);
}

void X11Display::MakeInvisibleCursor() {
    char empty[8] = {0};
    Pixmap bitmap = XCreateBitmapFromData(display_, root_, empty, 8, 8);
    XColor black;
    std::memset(&black, 0, sizeof black);
    invisibleCursor_ = XCreatePixmapCursor(display_, bitmap, bitmap, &black, &black, 0, 0);
    XFreePixmap(display_, bitmap);
}

::Window X11Display::CreateHostWindow() {
    XSetWindowAttributes attributes;
    std::memset(&attributes, 0, sizeof attributes);
    attributes.background_pixel = BlackPixel(display_, screen_);
    attributes.event_mask = StructureNotifyMask | ExposureMask;
    // Never larger than the screen.
    const int width = std::max(1, std::min(options_.windowWidth, ScreenWidth()));
    const int height = std::max(1, std::min(options_.windowHeight, ScreenHeight()));
    const ::Window xid = XCreateWindow(display_, root_, 0, 0, static_cast<unsigned>(width),
                                       static_cast<unsigned>(height), 0, depth_, InputOutput, visual_,
                                       CWBackPixel | CWEventMask, &attributes);
    XStoreName(display_, xid, CurrentProgramNames().title.c_str());
    SetClassHint(xid);
    XSetWMProtocols(display_, xid, &deleteWindow_, 1);
    XMapWindow(display_, xid);
    WaitForMap(xid);
    XWindowAttributes current;
    if (TrappedAttributes(xid, &current)) AdoptForeign(xid, current);
    if (NativeWindow* window = Find(xid)) {
        window->host = true;
        XSelectInput(display_, xid, StructureNotifyMask | ExposureMask);
    }
    return xid;
}

bool X11Display::TrappedAttributes(::Window xid, XWindowAttributes* attributes) {
    XSync(display_, False);
    ErrorCode = 0;
    const Status status = XGetWindowAttributes(display_, xid, attributes);
    XSync(display_, False);
    return status != 0 && ErrorCode == 0 && !ConnectionLost;
}

void X11Display::AdoptForeign(::Window xid, const XWindowAttributes& attributes) {
    NativeWindow window;
    window.xid = xid;
    window.width = attributes.width > 0 ? attributes.width : 1;
    window.height = attributes.height > 0 ? attributes.height : 1;
    window.visual = attributes.visual;
    window.depth = attributes.depth;
    window.mapped = attributes.map_state == IsViewable;
    const bool palette = attributes.visual->c_class == PseudoColor && attributes.depth == 8;
    if (palette) {
        window.colormap = XCreateColormap(display_, xid, attributes.visual, AllocAll);
        window.ownColormap = true;
    }
    ErrorCode = 0;
    // Only the structure events: the window is another client's, whose
    // own masks stay as they are.
    XSelectInput(display_, xid, StructureNotifyMask);
    window.gc = XCreateGC(display_, xid, 0, nullptr);
    XSync(display_, False);
    if (ErrorCode != 0) window.gone = true;
    window.pixels.Resize(window.width, window.height, palette);
    windows_[xid] = std::move(window);
}

void X11Display::ReleaseClientSide(NativeWindow& window) {
    if (window.image) {
        window.image->data = nullptr;  // the framebuffer's memory, not Xlib's
        XDestroyImage(window.image);
        window.image = nullptr;
    }
    if (window.gc) XFreeGC(display_, window.gc);
    window.gc = nullptr;
}

void X11Display::ReleaseWindow(NativeWindow& window, bool destroy) {
    ReleaseClientSide(window);
    if (window.ownColormap) XFreeColormap(display_, window.colormap);
    window.ownColormap = false;
    if (destroy && window.own) XDestroyWindow(display_, window.xid);
    if (destroy && window.host) XDestroyWindow(display_, window.xid);
}

void X11Display::WaitForMap(::Window xid) {
    XSync(display_, False);
    // Up to a second for the window manager (if any) to map it.
    for (int i = 0; i < 200 && !ConnectionLost; ++i) {
        XWindowAttributes attributes;
        if (!XGetWindowAttributes(display_, xid, &attributes)) return;
        if (attributes.map_state == IsViewable) break;
        usleep(5000);
    }
    // The core erases a window it shows; the first exposure of the
    // mapping would only erase it a second time, over the first frames.
    XSync(display_, False);
    XEvent event;
    while (XCheckTypedWindowEvent(display_, xid, Expose, &event)) {
    }
}

void X11Display::Grab(NativeWindow& window) {
    for (int i = 0; i < 100 && !ConnectionLost; ++i) {
        if (XGrabKeyboard(display_, window.xid, True, GrabModeAsync, GrabModeAsync, CurrentTime) ==
            GrabSuccess)
            break;
        usleep(10000);
    }
    for (int i = 0; i < 100 && !ConnectionLost; ++i) {
        if (XGrabPointer(display_, window.xid, True, ButtonPressMask | ButtonReleaseMask | PointerMotionMask,
                         GrabModeAsync, GrabModeAsync, None, cursorVisible_ ? 0 : invisibleCursor_,
                         CurrentTime) == GrabSuccess)
            break;
        usleep(10000);
    }
    XSetInputFocus(display_, window.xid, RevertToPointerRoot, CurrentTime);
    XFlush(display_);
}

void X11Display::MarkGone(NativeWindow& window) {
    if (window.gone) return;
    window.gone = true;
    if (!window.gotGone) {
        window.gotGone = true;
        DisplayEvent event;
        event.kind = EventKind::Gone;
        event.window = window.xid;
        ready_.push_back(event);
    }
}

}  // namespace x11
}  // namespace w32
