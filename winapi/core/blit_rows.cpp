// Row functions of the unstretched 8-bit blits, as plain loops: the
// compiler makes vector code of the ones that need no table. Faster forms
// of the true-colour rows live beside these (sse2/).
#include "winapi/core/blit_rows.h"

#include <cstring>

namespace w32 {

namespace {

template <typename Pixel>
void CopyRow(Pixel* __restrict out, const std::uint8_t* __restrict source, std::int32_t count,
             const std::uint32_t* __restrict table) {
    for (std::int32_t x = 0; x < count; ++x) out[x] = static_cast<Pixel>(table[source[x]]);
}

std::uint64_t EightBytes(const std::uint8_t* p) {
    std::uint64_t bytes;
    std::memcpy(&bytes, p, sizeof bytes);
    return bytes;
}

// Sprite rows hold long runs of one index (a mask's black and white, an
// image's black surround): such a run, found eight source bytes at a time,
// takes one look-up, is passed over when its value leaves the pixels as
// they are, and is otherwise one loop that the compiler makes vector code
// of.
template <typename Pixel, typename Op>
void CombineRow(Pixel* __restrict out, const std::uint8_t* __restrict source, std::int32_t count,
                const std::uint32_t* __restrict table, Op op) {
    std::int32_t x = 0;
    while (x + 8 <= count) {
        const std::uint64_t run = EightBytes(source + x);
        if (run != 0x0101010101010101ull * (run & 0xFF)) {
            for (const std::int32_t end = x + 8; x < end; ++x)
                out[x] = static_cast<Pixel>(op(out[x], table[source[x]]));
            continue;
        }
        std::int32_t end = x + 8;
        while (end + 8 <= count && EightBytes(source + end) == run) end += 8;
        const std::uint32_t value = table[run & 0xFF];
        if (!op.Keeps(value)) {
            for (std::int32_t k = x; k < end; ++k) out[k] = static_cast<Pixel>(op(out[k], value));
        }
        x = end;
    }
    for (; x < count; ++x) out[x] = static_cast<Pixel>(op(out[x], table[source[x]]));
}

// The operations, and the value with which each leaves a pixel as it is
// (the framebuffer's pixels hold no bits above their colour's).
template <typename Pixel>
struct And {
    std::uint32_t operator()(std::uint32_t d, std::uint32_t s) const { return d & s; }
    bool Keeps(std::uint32_t s) const { return s == (sizeof(Pixel) == 1 ? 0xFFu : 0xFFFFFFu); }
};
struct Or {
    std::uint32_t operator()(std::uint32_t d, std::uint32_t s) const { return d | s; }
    bool Keeps(std::uint32_t s) const { return s == 0; }
};

template <typename Pixel>
void AndRow(Pixel* __restrict out, const std::uint8_t* __restrict source, std::int32_t count,
            const std::uint32_t* __restrict table) {
    CombineRow(out, source, count, table, And<Pixel>{});
}

template <typename Pixel>
void OrRow(Pixel* __restrict out, const std::uint8_t* __restrict source, std::int32_t count,
           const std::uint32_t* __restrict table) {
    CombineRow(out, source, count, table, Or{});
}

// A table that maps every index to itself: the indices as they are.
void CopyIndices(std::uint8_t* __restrict out, const std::uint8_t* __restrict source, std::int32_t count,
                 const std::uint32_t*) {
    std::memcpy(out, source, std::size_t(count));
}

void AndIndices(std::uint8_t* __restrict out, const std::uint8_t* __restrict source, std::int32_t count,
                const std::uint32_t*) {
    for (std::int32_t x = 0; x < count; ++x) out[x] = static_cast<std::uint8_t>(out[x] & source[x]);
}

void OrIndices(std::uint8_t* __restrict out, const std::uint8_t* __restrict source, std::int32_t count,
               const std::uint32_t*) {
    for (std::int32_t x = 0; x < count; ++x) out[x] = static_cast<std::uint8_t>(out[x] | source[x]);
}

}  // namespace

void CopyRgbRowPlain(std::uint32_t* out, const std::uint8_t* source, std::int32_t count, const std::uint32_t* table) {
    CopyRow(out, source, count, table);
}

void AndRgbRowPlain(std::uint32_t* out, const std::uint8_t* source, std::int32_t count, const std::uint32_t* table) {
    AndRow(out, source, count, table);
}

void OrRgbRowPlain(std::uint32_t* out, const std::uint8_t* source, std::int32_t count, const std::uint32_t* table) {
    OrRow(out, source, count, table);
}

IndexRowFunction IndexRowFor(std::uint8_t code, bool identity) {
    switch (code) {
    case 0xCC: return identity ? CopyIndices : CopyRow<std::uint8_t>;
    case 0x88: return identity ? AndIndices : AndRow<std::uint8_t>;
    case 0xEE: return identity ? OrIndices : OrRow<std::uint8_t>;
    default: return nullptr;
    }
}

RgbRowFunction RgbRowFor(std::uint8_t code) {
    const RgbRowForm& form = RgbRowFormList[0];
    switch (code) {
    case 0xCC: return form.copyRow;
    case 0x88: return form.andRow;
    case 0xEE: return form.orRow;
    default: return nullptr;
    }
}

}  // namespace w32
