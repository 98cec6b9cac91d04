// Keysyms to virtual keys, visual channel masks, and the X11 options of
// the front end. Nothing here talks to the server.
#include <X11/keysym.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "winapi/x11/x11_display.h"
#include "winapi/x11/x11_internal.h"

namespace w32 {
namespace x11 {

namespace {

struct KeyPair {
    unsigned long keysym;
    UINT vk;
};

// Keys whose virtual key is not their character.
const KeyPair kKeys[] = {
    {XK_BackSpace, 0x08},   {XK_Tab, 0x09},          {XK_ISO_Left_Tab, 0x09}, {XK_Clear, 0x0C},
    {XK_Return, 0x0D},      {XK_KP_Enter, 0x0D},     {XK_Shift_L, 0x10},      {XK_Shift_R, 0x10},
    {XK_Control_L, 0x11},   {XK_Control_R, 0x11},    {XK_Alt_L, 0x12},        {XK_Alt_R, 0x12},
    {XK_Meta_L, 0x12},      {XK_Meta_R, 0x12},       {XK_ISO_Level3_Shift, 0x12},
    {XK_Pause, 0x13},       {XK_Caps_Lock, 0x14},    {XK_Escape, 0x1B},       {XK_space, 0x20},
    {XK_Prior, 0x21},       {XK_Next, 0x22},         {XK_End, 0x23},          {XK_Home, 0x24},
    {XK_Left, 0x25},        {XK_Up, 0x26},           {XK_Right, 0x27},        {XK_Down, 0x28},
    {XK_Select, 0x29},      {XK_Print, 0x2C},        {XK_Insert, 0x2D},       {XK_Delete, 0x2E},
    {XK_Help, 0x2F},        {XK_Super_L, 0x5B},      {XK_Super_R, 0x5C},      {XK_Menu, 0x5D},
    {XK_KP_Insert, 0x60},   {XK_KP_End, 0x61},       {XK_KP_Down, 0x62},      {XK_KP_Next, 0x63},
    {XK_KP_Left, 0x64},     {XK_KP_Begin, 0x65},     {XK_KP_Right, 0x66},     {XK_KP_Home, 0x67},
    {XK_KP_Up, 0x68},       {XK_KP_Prior, 0x69},     {XK_KP_Multiply, 0x6A},  {XK_KP_Add, 0x6B},
    {XK_KP_Separator, 0x6C},{XK_KP_Subtract, 0x6D},  {XK_KP_Decimal, 0x6E},   {XK_KP_Delete, 0x6E},
    {XK_KP_Divide, 0x6F},   {XK_Num_Lock, 0x90},     {XK_Scroll_Lock, 0x91},  {XK_semicolon, 0xBA},
    {XK_equal, 0xBB},       {XK_comma, 0xBC},        {XK_minus, 0xBD},        {XK_period, 0xBE},
    {XK_slash, 0xBF},       {XK_grave, 0xC0},        {XK_bracketleft, 0xDB},  {XK_backslash, 0xDC},
    {XK_bracketright, 0xDD},{XK_apostrophe, 0xDE},
};

}  // namespace

UINT VirtualKeyFromKeysym(unsigned long keysym) {
    if (keysym >= XK_a && keysym <= XK_z) return static_cast<UINT>('A' + (keysym - XK_a));
    if (keysym >= XK_A && keysym <= XK_Z) return static_cast<UINT>(keysym);
    if (keysym >= XK_0 && keysym <= XK_9) return static_cast<UINT>(keysym);
    if (keysym >= XK_KP_0 && keysym <= XK_KP_9) return static_cast<UINT>(0x60 + (keysym - XK_KP_0));
    if (keysym >= XK_F1 && keysym <= XK_F24) return static_cast<UINT>(0x70 + (keysym - XK_F1));
    for (const KeyPair& pair : kKeys) {
        if (pair.keysym == keysym) return pair.vk;
    }
    return 0xFF;
}

bool IsSystemKey(UINT vk, bool altHeld, bool ctrlHeld) {
    if (vk == 0x79) return !ctrlHeld;  // F10 opens the menu bar on Windows
    if (vk == 0x12) return !ctrlHeld;  // Alt itself
    return altHeld && !ctrlHeld;
}

Channel ChannelFromMask(unsigned long mask) {
    Channel channel;
    if (mask == 0) return channel;
    while ((mask & 1) == 0) {
        mask >>= 1;
        ++channel.shift;
    }
    while (mask & 1) {
        mask >>= 1;
        ++channel.bits;
    }
    return channel;
}

}  // namespace x11

bool ParseX11WindowId(const char* text, NativeId* id) {
    if (text == nullptr || *text == '\0') return false;
    int base = 10;
    const char* digits = text;
    if (text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        base = 16;
        digits = text + 2;
    }
    if (*digits == '\0') return false;
    for (const char* p = digits; *p; ++p) {
        const bool ok = base == 16 ? std::strchr("0123456789abcdefABCDEF", *p) != nullptr : (*p >= '0' && *p <= '9');
        if (!ok) return false;
    }
    errno = 0;
    char* end = nullptr;
    const unsigned long long value = std::strtoull(digits, &end, base);
    // X resource ids have 29 bits.
    if (errno != 0 || value == 0 || value > 0x1FFFFFFFull) return false;
    *id = static_cast<NativeId>(value);
    return true;
}

namespace {

bool IsOption(const char* arg, const char* name) {
    // Both "-name" and "--name".
    if (arg[0] != '-') return false;
    const char* rest = arg[1] == '-' ? arg + 2 : arg + 1;
    return std::strcmp(rest, name) == 0;
}

}  // namespace

int ParseX11Option(int argc, char** argv, int index, X11Options* options) {
    if (index < 0 || index >= argc || argv[index] == nullptr) return 0;
    const char* arg = argv[index];
    const char* value = index + 1 < argc ? argv[index + 1] : nullptr;
    if (IsOption(arg, "root")) {
        // The virtual root: under XScreenSaver the root window is the one
        // it names, which covers the real root.
        NativeId id = 0;
        if (ParseX11WindowId(std::getenv("XSCREENSAVER_WINDOW"), &id)) {
            options->mode = X11Mode::Foreign;
            options->windowId = id;
        } else {
            options->mode = X11Mode::Root;
        }
        return 1;
    }
    if (IsOption(arg, "window")) {
        options->mode = X11Mode::OwnWindow;
        return 1;
    }
    if (IsOption(arg, "fps")) {
        options->fps = true;
        return 1;
    }
    if (IsOption(arg, "window-id")) {
        NativeId id = 0;
        if (!ParseX11WindowId(value, &id)) return -1;
        options->mode = X11Mode::Foreign;
        options->windowId = id;
        return 2;
    }
    if (IsOption(arg, "display")) {
        if (value == nullptr || *value == '\0') return -1;
        options->displayName = value;
        return 2;
    }
    return 0;
}

bool X11OptionsFromEnvironment(X11Options* options) {
    NativeId id = 0;
    if (!ParseX11WindowId(std::getenv("XSCREENSAVER_WINDOW"), &id)) return false;
    options->mode = X11Mode::Foreign;
    options->windowId = id;
    return true;
}

}  // namespace w32
