// wsprintf formatting as Windows does it: no floating point; %d %i %u %x
// %X %c %s (and %S, %C taken as the same), flags '-', '0' and '#', a
// width and a precision, the size prefixes l and h (%ld is a 32-bit LONG)
// and I64; the output is cut at 1024 characters, the terminator included.
#include <cstdint>
#include <cstring>

#include "winapi/w32kernel.h"

namespace {

constexpr int kLimit = 1024;

struct Output {
    LPSTR buffer;
    int length = 0;
    void Put(char c) {
        if (length < kLimit - 1) buffer[length++] = c;
    }
    void Repeat(char c, int count) {
        for (int i = 0; i < count; ++i) Put(c);
    }
};

}  // namespace

int WINAPI wvsprintfA(LPSTR buffer, LPCSTR format, va_list arguments) {
    if (!buffer) return -1;
    Output out{buffer};
    if (!format) format = "";
    va_list args;
    va_copy(args, arguments);
    for (const char* p = format; *p; ++p) {
        if (*p != '%') {
            out.Put(*p);
            continue;
        }
        ++p;
        if (*p == '%') {
            out.Put('%');
            continue;
        }
        bool left = false, zero = false, alternate = false;
        for (;; ++p) {
            if (*p == '-') left = true;
            else if (*p == '0') zero = true;
            else if (*p == '#') alternate = true;
            else break;
        }
        int width = 0;
        while (*p >= '0' && *p <= '9') width = width * 10 + (*p++ - '0');
        int precision = -1;
        if (*p == '.') {
            ++p;
            precision = 0;
            while (*p >= '0' && *p <= '9') precision = precision * 10 + (*p++ - '0');
        }
        enum { Int, Short, Wide } size = Int;
        if (*p == 'l') ++p;  // LONG is 32 bits, as int is
        else if (*p == 'h') size = Short, ++p;
        else if (p[0] == 'I' && p[1] == '6' && p[2] == '4') size = Wide, p += 3;
        if (!*p) break;

        char digits[32];
        int count = 0;
        const char* text = nullptr;
        int textLength = 0;
        const char* prefix = "";
        bool negative = false;
        switch (*p) {
        case 'c':
        case 'C':
            digits[0] = static_cast<char>(va_arg(args, int));
            text = digits;
            textLength = 1;
            break;
        case 's':
        case 'S':
            text = va_arg(args, const char*);
            if (!text) text = "(null)";
            textLength = static_cast<int>(std::strlen(text));
            if (precision >= 0 && textLength > precision) textLength = precision;
            break;
        case 'd':
        case 'i':
        case 'u':
        case 'x':
        case 'X': {
            std::uint64_t value;
            const bool isSigned = *p == 'd' || *p == 'i';
            if (size == Wide) {
                const std::int64_t v = va_arg(args, std::int64_t);
                negative = isSigned && v < 0;
                value = negative ? 0 - static_cast<std::uint64_t>(v) : static_cast<std::uint64_t>(v);
            } else {
                int v = va_arg(args, int);
                if (size == Short) v = isSigned ? static_cast<short>(v) : static_cast<unsigned short>(v);
                negative = isSigned && v < 0;
                const std::uint32_t u = static_cast<std::uint32_t>(v);
                value = negative ? 0u - u : u;
                value &= 0xFFFFFFFFu;
            }
            const unsigned base = (*p == 'x' || *p == 'X') ? 16 : 10;
            const char* alphabet = *p == 'X' ? "0123456789ABCDEF" : "0123456789abcdef";
            char reversed[32];
            do {
                reversed[count++] = alphabet[value % base];
                value /= base;
            } while (value);
            int length = 0;
            for (int i = count - 1; i >= 0; --i) digits[length++] = reversed[i];
            if (precision > 30) precision = 30;
            if (precision > count) {
                // Leading zeros up to the precision.
                std::memmove(digits + (precision - count), digits, count);
                std::memset(digits, '0', precision - count);
                count = precision;
            }
            text = digits;
            textLength = count;
            if (negative) prefix = "-";
            else if (alternate && base == 16) prefix = *p == 'X' ? "0X" : "0x";
            break;
        }
        default:
            // An unknown type character stands for itself.
            out.Put(*p);
            continue;
        }
        const int prefixLength = static_cast<int>(std::strlen(prefix));
        const int padding = width > textLength + prefixLength ? width - textLength - prefixLength : 0;
        if (!left && !zero) out.Repeat(' ', padding);
        for (const char* q = prefix; *q; ++q) out.Put(*q);
        if (!left && zero) out.Repeat('0', padding);
        for (int i = 0; i < textLength; ++i) out.Put(text[i]);
        if (left) out.Repeat(' ', padding);
    }
    va_end(args);
    buffer[out.length] = '\0';
    return out.length;
}

int wsprintfA(LPSTR buffer, LPCSTR format, ...) {
    va_list arguments;
    va_start(arguments, format);
    const int length = wvsprintfA(buffer, format, arguments);
    va_end(arguments);
    return length;
}
