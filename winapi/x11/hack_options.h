// Settings given on the command line, as XScreenSaver passes a hack's
// options: "-sphere-size N", "-clear", "-no-clear", "-clear-time N",
// "-delay US" (the frame period, FrameDelay), and
// "-defaults" (start from the program's defaults, not from TESSIVA.INI,
// because XScreenSaver leaves out every option that has its default value).
//
// The program itself reads its settings only from TESSIVA.INI. So the
// front end gives such a run a private configuration directory: a copy of
// the user's TESSIVA.INI (none with -defaults) with the given keys written
// over it. The user's own file is never touched, and the private directory
// is removed when the run ends.
#ifndef TESSIVANE_WINAPI_X11_HACK_OPTIONS_H
#define TESSIVANE_WINAPI_X11_HACK_OPTIONS_H

#include <string>

namespace w32 {

struct HackSettings {
    bool any = false;           // at least one of the options was given
    bool fromDefaults = false;  // -defaults
    bool hasSphereSize = false;
    long sphereSize = 0;        // taken into the settings dialog's range 10..100
    bool hasClearCheck = false;
    long clearCheck = 0;        // 1 (-clear) or 0 (-no-clear)
    bool hasClearTime = false;
    long clearTime = 0;         // taken into the dialog's range 1..120
    bool hasFrameDelay = false;
    long frameDelay = 0;        // -delay: microseconds, 0..10,000,000
};

// Recognises one option at argv[index] (with one or two leading dashes).
// Returns the number of arguments taken (1 or 2), 0 when it is none of
// these, -1 when its value is missing or not a number.
int ParseHackOption(int argc, char** argv, int index, HackSettings* settings);

// Makes a private directory under $TMPDIR (or /tmp) holding a copy of
// `userIni` when that file exists and !settings.fromDefaults. Returns the
// directory, empty on failure.
std::string MakeHackConfigDir(const HackSettings& settings, const std::string& userIni);

// Writes the given keys with WritePrivateProfileStringA into "TESSIVA.INI"
// of the layer's current configuration directory (the private one, set by
// the front end before this call).
void WriteHackSettings(const HackSettings& settings);

// Removes the directory made by MakeHackConfigDir and what is in it.
void RemoveHackConfigDir(const std::string& directory);

}  // namespace w32

#endif
