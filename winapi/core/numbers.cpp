// Decimal numbers read from text: the headless input script's and the
// front ends' command lines.
#include "winapi/core/numbers.h"

namespace w32 {

bool ParseDecimal(std::string_view text, long long min, long long max, long long* value) {
    std::size_t i = 0;
    const bool negative = min < 0 && !text.empty() && text[0] == '-';
    if (negative) ++i;
    if (i == text.size()) return false;
    // Magnitudes are gathered as unsigned and stop once past the bound.
    const unsigned long long limit =
        negative ? 0ull - static_cast<unsigned long long>(min) : static_cast<unsigned long long>(max < 0 ? 0 : max);
    unsigned long long magnitude = 0;
    for (; i < text.size(); ++i) {
        if (text[i] < '0' || text[i] > '9') return false;
        magnitude = magnitude * 10 + static_cast<unsigned>(text[i] - '0');
        if (magnitude > limit) return false;
    }
    const long long v = negative ? static_cast<long long>(0ull - magnitude) : static_cast<long long>(magnitude);
    if (v < min || v > max) return false;
    *value = v;
    return true;
}

}  // namespace w32
