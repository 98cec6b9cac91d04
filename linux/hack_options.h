// Settings given on the command line, as XScreenSaver passes a hack's
// options: "-sphere-size N", "-clear", "-no-clear", "-clear-time N",
// "-delay US" (the frame period, FrameDelay), and
// "-defaults" (start from the program's defaults, not from TESSIVA.INI,
// because XScreenSaver leaves out every option that has its default value).
//
// The program itself reads its settings only from TESSIVA.INI. So the
// front end makes them the values the profile functions give for section
// Vol1 of that file during this run (winapi/core/profile_overrides.h):
// held in memory, so nothing is written and nothing can be left behind,
// and the user's own file is never changed.
#ifndef TESSIVANE_LINUX_HACK_OPTIONS_H
#define TESSIVANE_LINUX_HACK_OPTIONS_H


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

// Sets this run's profile overrides for the given options: with -defaults
// every key of [Vol1] reads as missing (so the program takes its defaults)
// except the keys given.
void ApplyHackSettings(const HackSettings& settings);

}  // namespace w32

#endif
