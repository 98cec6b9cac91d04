// The settings file's name in the Linux builds: a bare name, which the
// layer's profile functions keep in the user's configuration directory
// (the folder named after the program, see linux/main.cpp). Linked into
// everything that runs the program on the layer, tests included.
#include "winapi/win32.h"

LPCSTR SettingsFileName(BOOL) { return "TESSIVA.INI"; }
