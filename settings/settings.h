// The settings store: four values in TESSIVA.INI, section Vol1. The
// settings dialog shows and writes the first three; FrameDelay is kept in
// the file by hand (or given for one run on Linux with -delay).
#ifndef TESSIVANE_SETTINGS_SETTINGS_H
#define TESSIVANE_SETTINGS_SETTINGS_H

#include <cstdint>

#include "winapi/win32.h"

struct SettingsRecord {
    std::int32_t SphereSize;  // sphere size; the radius is this down to a multiple of 4
    std::int32_t ClearCheck;  // exactly 1: clear the screen periodically
    std::int32_t ClearTime;   // seconds between two clears
    std::int32_t FrameDelay;  // microseconds from one frame to the next; 0: as fast as it goes
};

// FrameDelay when the file has none: about 200 frames a second.
constexpr std::int32_t kDefaultFrameDelay = 5000;

extern SettingsRecord Settings;

void LoadSettings();
// True when all three keys were written.
bool SaveSettings(std::int32_t sphereSize, std::int32_t clearCheck, std::int32_t clearTime);

// The dialog procedures of the templates "About" and "PasDialog".
INT_PTR CALLBACK SettingsDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK PasDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

#endif
