// The row functions of the frame's composition (ComposeSprite) and the
// forms of them this build has.
#ifndef TESSIVANE_RENDER_STAMP_H
#define TESSIVANE_RENDER_STAMP_H

#include <cstdint>

#include "winapi/win32.h"

// One sprite row of cells: a cell is drawn (its shade, mask 0) where the
// sphere's height stands above both occluders' heights, and cleared (shade
// 0, mask 255) elsewhere.
using ComposeRowFunction = void (*)(BYTE* shade, BYTE* mask, const std::int16_t* heights, const BYTE* shades,
                                    const std::int16_t* first, const std::int16_t* second, std::int32_t cells);
// One depth-buffer column of cells: the highest of the three heights, none
// of them negative.
using DepthColumnFunction = void (*)(std::int32_t* depth, const std::int16_t* own, const std::int16_t* first,
                                     const std::int16_t* second, std::int32_t cells);

void ComposeRowPlain(BYTE* shade, BYTE* mask, const std::int16_t* heights, const BYTE* shades,
                     const std::int16_t* first, const std::int16_t* second, std::int32_t cells);
void DepthColumnPlain(std::int32_t* depth, const std::int16_t* own, const std::int16_t* first,
                      const std::int16_t* second, std::int32_t cells);

// Every form of the two this build has, the one ComposeSprite takes first;
// all give the same bytes. The plain one is always among them.
struct ComposeForm {
    const char* Name;
    ComposeRowFunction Row;
    DepthColumnFunction Depth;
};
extern const ComposeForm ComposeFormList[];
extern const int ComposeFormCount;

// ComposeSprite by the given form.
void ComposeSpriteWith(const ComposeForm& form, const std::int32_t (*occluders)[2], std::int32_t count);

#endif
