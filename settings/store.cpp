// The settings store: read once at start-up, written by the settings
// dialog's OK.
#include "settings/settings.h"

namespace {

const char kFileName[] = "TESSIVA.INI";
const char kSection[] = "Vol1";

bool WriteValue(const char* key, std::int32_t value) {
    char text[20];
    wsprintfA(text, "%ld", static_cast<LONG>(value));
    return WritePrivateProfileStringA(kSection, key, text, kFileName) != FALSE;
}

}  // namespace

SettingsRecord Settings;

void LoadSettings() {
    Settings.SphereSize = static_cast<std::int32_t>(GetPrivateProfileIntA(kSection, "SphereSize", 30, kFileName));
    Settings.ClearCheck = static_cast<std::int32_t>(GetPrivateProfileIntA(kSection, "ClearCheck", 1, kFileName));
    Settings.ClearTime = static_cast<std::int32_t>(GetPrivateProfileIntA(kSection, "ClearTime", 20, kFileName));
}

// Every key is written even when one before it failed, so that what can
// be kept is kept.
bool SaveSettings(std::int32_t sphereSize, std::int32_t clearCheck, std::int32_t clearTime) {
    const bool size = WriteValue("SphereSize", sphereSize);
    const bool check = WriteValue("ClearCheck", clearCheck);
    const bool time = WriteValue("ClearTime", clearTime);
    return size && check && time;
}
