// The settings store: three values in TESSIVA.INI, section Vol1.
#ifndef TESSIVANE_SETTINGS_SETTINGS_H
#define TESSIVANE_SETTINGS_SETTINGS_H

#include <cstdint>

#include "winapi/win32.h"

struct SettingsRecord {
    std::int32_t SphereSize;  // sphere size; the radius is this down to a multiple of 4
    std::int32_t ClearCheck;  // exactly 1: clear the screen periodically
    std::int32_t ClearTime;   // seconds between two clears
};

extern SettingsRecord Settings;

void LoadSettings();
// True when all three keys were written.
bool SaveSettings(std::int32_t sphereSize, std::int32_t clearCheck, std::int32_t clearTime);

// The dialog procedures of the templates "About" and "PasDialog".
INT_PTR CALLBACK SettingsDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK PasDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

#endif
