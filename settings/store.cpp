// The settings store: read once at start-up, written by the settings
// dialog's OK.
#include "settings/settings.h"

namespace {

const char kFileName[] = "TESSIVA.INI";
const char kSection[] = "Vol1";

void WriteValue(const char* key, std::int32_t value) {
    char text[20];
    wsprintfA(text, "%ld", static_cast<LONG>(value));
    WritePrivateProfileStringA(kSection, key, text, kFileName);
}

}  // namespace

SettingsRecord Settings;

void LoadSettings() {
    Settings.SphereSize = static_cast<std::int32_t>(GetPrivateProfileIntA(kSection, "SphereSize", 30, kFileName));
    Settings.ClearCheck = static_cast<std::int32_t>(GetPrivateProfileIntA(kSection, "ClearCheck", 1, kFileName));
    Settings.ClearTime = static_cast<std::int32_t>(GetPrivateProfileIntA(kSection, "ClearTime", 20, kFileName));
    // A pause cannot be negative: such a value asks for no pause at all.
    const std::int32_t frameDelay =
        static_cast<std::int32_t>(GetPrivateProfileIntA(kSection, "FrameDelay", kDefaultFrameDelay, kFileName));
    Settings.FrameDelay = frameDelay < 0 ? 0 : frameDelay;
}

void SaveSettings(std::int32_t sphereSize, std::int32_t clearCheck, std::int32_t clearTime) {
    WriteValue("SphereSize", sphereSize);
    WriteValue("ClearCheck", clearCheck);
    WriteValue("ClearTime", clearTime);
}
