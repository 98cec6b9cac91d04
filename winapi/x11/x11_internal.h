// Pieces of the X11 backend that need no server connection, shared by the
// backend's files and its tests.
#ifndef TESSIVANE_WINAPI_X11_X11_INTERNAL_H
#define TESSIVANE_WINAPI_X11_X11_INTERNAL_H

#include <cstdint>

#include "winapi/w32types.h"

namespace w32 {
namespace x11 {

// The Windows virtual key for an X keysym (taken without modifiers, so
// 'a' and 'A' are both 0x41). Keys without a virtual key of their own give
// 0xFF, which still reaches the program as a key.
UINT VirtualKeyFromKeysym(unsigned long keysym);

// Whether a key event is a system key for Windows: a key pressed or
// released while Alt is held (without Ctrl), Alt itself, and F10.
bool IsSystemKey(UINT vk, bool altHeld, bool ctrlHeld);

// Where a channel of a true-colour visual lies: mask 0x00FF0000 gives
// shift 16 and 8 bits.
struct Channel {
    int shift = 0;
    int bits = 0;
};
Channel ChannelFromMask(unsigned long mask);

// One 0x00RRGGBB pixel in a visual whose channels are given.
inline std::uint32_t PackChannel(std::uint32_t value, const Channel& c) {
    const std::uint32_t scaled = c.bits <= 8 ? value >> (8 - c.bits) : value << (c.bits - 8);
    return scaled << c.shift;
}
inline std::uint32_t PackPixel(std::uint32_t rgb, const Channel& r, const Channel& g, const Channel& b) {
    return PackChannel((rgb >> 16) & 0xFF, r) | PackChannel((rgb >> 8) & 0xFF, g) | PackChannel(rgb & 0xFF, b);
}

}  // namespace x11
}  // namespace w32

#endif
