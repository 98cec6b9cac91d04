// Numbers as the layer reads them from text (the headless input script)
// and as its front ends do (sizes and positions on their command lines).
#ifndef TESSIVANE_WINAPI_CORE_NUMBERS_H
#define TESSIVANE_WINAPI_CORE_NUMBERS_H

#include <string_view>

namespace w32 {

// A whole text that is a decimal integer from min to max: digits, after a
// minus sign where min is negative; no blanks, no plus sign, no base.
bool ParseDecimal(std::string_view text, long long min, long long max, long long* value);

// Window positions and sizes: positions as the 16 bits of X's and of
// Windows' mouse coordinates, so that no sum of a position, a size and a
// screen's size can overflow.
constexpr int kLargestScreen = 16384;
constexpr int kLowestPosition = -32768;
constexpr int kHighestPosition = 32767;

}  // namespace w32

#endif
