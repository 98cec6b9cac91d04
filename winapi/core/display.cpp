#include "winapi/core/display.h"

#include <cstdlib>
#include <cstdio>

namespace w32 {

namespace {
std::unique_ptr<Display>& Slot() {
    static std::unique_ptr<Display> display;
    return display;
}
}  // namespace

void Framebuffer::PaletteChanged() {
    static std::uint64_t serials = 0;
    paletteSerial = ++serials;
    realisedSerial = 0;
}

void Framebuffer::Resize(int w, int h, bool palette) {
    // The pixels all become black, as a waiting mask would leave them.
    waitingMask.waiting = false;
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

// A mask waits only on a true-colour framebuffer (winapi/core/blit.cpp).
void Framebuffer::SettleWaitingMask() {
    WaitingMask& mask = waitingMask;
    mask.waiting = false;
    for (int row = 0; row < mask.rows; ++row) {
        const std::size_t line = std::size_t(mask.top + row) * std::size_t(width) + std::size_t(mask.left);
        for (int word = 0; word < mask.words; ++word) {
            for (std::uint64_t bits = mask.black[std::size_t(row) * mask.words + word]; bits != 0; bits &= bits - 1) {
                rgb[line + std::size_t(64 * word + __builtin_ctzll(bits))] = 0;
            }
        }
    }
}

Display& CurrentDisplay() {
    if (!Slot()) {
        std::fputs("tessivane: no display\n", stderr);
        std::abort();
    }
    return *Slot();
}

Display* DisplayIfSet() { return Slot().get(); }

void SetDisplay(std::unique_ptr<Display> display) { Slot() = std::move(display); }

}  // namespace w32
