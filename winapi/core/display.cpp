// The current display: the one backend the layer draws through, set once at
// start-up (or by a test) and asked for by every part of the core.
#include "winapi/core/display.h"

#include <cstdlib>
#include <cstdio>

#include "winapi/core/kernel_host.h"

namespace w32 {

namespace {
std::unique_ptr<Display>& Slot() {
    static std::unique_ptr<Display> display;
    return display;
}
}  // namespace

void Framebuffer::PaletteChanged() {
    ++paletteVersion;
    realisedSerial = 0;
}

void Framebuffer::Resize(int w, int h, bool palette) {
    width = w;
    height = h;
    indexed = palette;
    const std::size_t count = static_cast<std::size_t>(w) * static_cast<std::size_t>(h);
    if (palette) {
        index.assign(count, 0);
        rgb.clear();
    } else {
        rgb.assign(count, 0);
        index.clear();
    }
}

Display& CurrentDisplay() {
    if (!Slot()) {
        std::fprintf(stderr, "%s: no display\n", CurrentProgramNames().name.c_str());
        std::abort();
    }
    return *Slot();
}

Display* DisplayIfSet() { return Slot().get(); }

void SetDisplay(std::unique_ptr<Display> display) { Slot() = std::move(display); }

}  // namespace w32
