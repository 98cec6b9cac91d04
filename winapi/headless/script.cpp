// The headless input script: "key@10,move:5:5@20,down:right@250ms,gone@40",
// parsed into the events the headless display delivers (headless.h gives
// the grammar). Depends on nothing but the standard library.
#include <cctype>
#include <cstdlib>
#include <cstring>

#include "winapi/core/numbers.h"
#include "winapi/headless/headless.h"
#include "winapi/win32.h"

namespace w32 {

namespace {

// Tries the forms in a fixed order: empty, single character, name, function key, number. The order
// decides what "5" means: the digit key, code 0x35, and not virtual-key code 5. `*vk` is written
// only on success.
bool ParseKey(const std::string& text, UINT* vk) {
    if (text.empty()) {
        *vk = VK_SPACE;
        return true;
    }
    // The virtual-key codes of letters and digits equal their upper-case ASCII codes, hence the
    // toupper. A lone "f" ends here as the letter F.
    if (text.size() == 1 && std::isalnum(static_cast<unsigned char>(text[0]))) {
        *vk = static_cast<UINT>(std::toupper(static_cast<unsigned char>(text[0])));
        return true;
    }
    static const struct {
        const char* name;
        UINT vk;
    } kNames[] = {
        {"space", VK_SPACE}, {"return", VK_RETURN}, {"enter", VK_RETURN}, {"esc", VK_ESCAPE},
        {"escape", VK_ESCAPE}, {"tab", VK_TAB}, {"back", VK_BACK}, {"alt", VK_MENU},
        {"shift", VK_SHIFT}, {"ctrl", VK_CONTROL}, {"left", VK_LEFT}, {"right", VK_RIGHT},
        {"up", VK_UP}, {"down", VK_DOWN}, {"delete", VK_DELETE},
    };
    // Names must match in lower case, while the function keys below take either case.
    for (const auto& k : kNames) {
        if (text == k.name) {
            *vk = k.vk;
            return true;
        }
    }
    long long n = 0;
    // "f10" gives n = 10 and so VK_F1 + 9. Text that fails here goes on to the number forms.
    if ((text[0] == 'f' || text[0] == 'F') && ParseDecimal(text.substr(1), 1, 12, &n)) {
        *vk = static_cast<UINT>(VK_F1 + n - 1);
        return true;
    }
    // A virtual-key code in decimal, or in hexadecimal after 0x.
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X') && text.size() <= 4 &&
        std::strspn(text.c_str() + 2, "0123456789abcdefABCDEF") == text.size() - 2) {
        // The checks above leave one or two hexadecimal digits, so the result is at most 255 and
        // strtol reads to the end: "0x41" gives 65, the A key. "0x00" is refused next.
        n = std::strtol(text.c_str() + 2, nullptr, 16);
        if (n < 1) return false;
    } else if (!ParseDecimal(text, 1, 255, &n)) {
        return false;
    }
    *vk = static_cast<UINT>(n);
    return true;
}

// Keeps empty parts, so the result has one part more than there are separators and is never empty:
// "move:5:" gives "move", "5" and "".
std::vector<std::string> Split(const std::string& text, char separator) {
    std::vector<std::string> parts;
    std::string part;
    for (char c : text) {
        if (c == separator) {
            parts.push_back(part);
            part.clear();
        } else {
            part += c;
        }
    }
    parts.push_back(part);
    return parts;
}

}  // namespace

// Appends to `*events` without clearing it. On a bad item it stops there, and the events of the
// items before it remain in the vector, so a caller must look at the result before using them.
bool ParseInputScript(const std::string& script, NativeId host, std::vector<ScriptedEvent>* events,
                      std::string* error) {
    std::vector<std::string> items;
    std::string item;
    // The added comma ends the last item, which would otherwise never be stored.
    for (char c : script + ",") {
        if (c == ',' || c == ' ' || c == '\n' || c == '\t' || c == '\r') {
            // Runs of separators make empty items, which are skipped; "key@1, key@2" is two items.
            if (!item.empty()) items.push_back(item);
            item.clear();
        } else {
            item += c;
        }
    }
    // The pointer's place carries over from item to item in the order they are written, not in the
    // order of their times.
    int pointerX = 0;
    int pointerY = 0;
    for (const std::string& text : items) {
        const std::size_t at = text.rfind('@');
        if (at == std::string::npos) {
            *error = "input item without @: " + text;
            return false;
        }
        ScriptedEvent e;
        std::string when = text.substr(at + 1);
        // Needs at least one character before "ms"; a bare "ms" stays whole and fails as a number.
        if (when.size() > 2 && when.compare(when.size() - 2, 2, "ms") == 0) {
            e.when.byTime = true;
            when.resize(when.size() - 2);
        }
        long long value = 0;
        // Poll 0 is accepted and acts like poll 1, since Due asks only whether the count has been
        // reached.
        if (!ParseDecimal(when, 0, UINT32_MAX, &value)) {
            *error = "bad time in input item: " + text;
            return false;
        }
        e.when.value = static_cast<std::uint32_t>(value);
        std::vector<std::string> parts = Split(text.substr(0, at), ':');
        const std::string name = parts[0];
        const std::string argument = parts.size() > 1 ? parts[1] : "";
        bool ok = true;
        if (name == "key" || name == "keyup" || name == "syskey" || name == "syskeyup") {
            e.event.kind = (name == "key" || name == "syskey") ? EventKind::KeyDown : EventKind::KeyUp;
            e.event.system = name.compare(0, 3, "sys") == 0;
            // A missing key, as in "key@10" or "key:@10", reaches ParseKey as empty text and means
            // space. A second argument is refused.
            ok = parts.size() <= 2 && ParseKey(argument, &e.event.vk);
        } else if (name == "down" || name == "up") {
            e.event.kind = name == "down" ? EventKind::ButtonDown : EventKind::ButtonUp;
            if (argument.empty() || argument == "left") {
                e.event.button = 0;
            } else if (argument == "right") {
                e.event.button = 1;
            } else if (argument == "middle") {
                e.event.button = 2;
            } else {
                ok = false;
            }
            // Buttons have no place of their own: "move:5:5@20,down@30" presses at (5, 5), and a
            // press before the first move is at (0, 0).
            e.event.x = pointerX;
            e.event.y = pointerY;
        } else if (name == "move") {
            e.event.kind = EventKind::MouseMove;
            // A move without a place goes one pixel down and right, kept to
            // the 16 bits a mouse message's coordinates have.
            long long x = pointerX < kHighestPosition ? pointerX + 1 : pointerX;
            // These are the values for a bare "move", so the first one in a script goes to (1, 1).
            // At the highest position a coordinate stays put.
            long long y = pointerY < kHighestPosition ? pointerY + 1 : pointerY;
            if (parts.size() == 3) {
                // Both coordinates must be given and in range; "move:5" has two parts and is
                // refused below.
                ok = ParseDecimal(parts[1], kLowestPosition, kHighestPosition, &x) &&
                     ParseDecimal(parts[2], kLowestPosition, kHighestPosition, &y);
            } else if (parts.size() != 1) {
                ok = false;
            }
            pointerX = static_cast<int>(x);
            pointerY = static_cast<int>(y);
            e.event.x = pointerX;
            e.event.y = pointerY;
        } else if (name == "expose") {
            e.event.kind = EventKind::Exposed;
        } else if (name == "close") {
            e.event.kind = EventKind::Close;
        } else if (name == "terminate") {
            e.event.kind = EventKind::Terminate;
        } else if (name == "gone") {
            // The number is fixed while parsing, so the host must have been added before the
            // script is parsed.
            if (host == 0) {
                *error = "gone without a host window: " + text;
                return false;
            }
            // BeginPoll looks at this flag first and lets DestroyHostWindow queue the Gone event,
            // so no kind is set here.
            e.destroyHost = true;
            e.event.window = host;
        } else {
            ok = false;
        }
        if (!ok) {
            *error = "bad input item: " + text;
            return false;
        }
        events->push_back(e);
    }
    return true;
}

}  // namespace w32
