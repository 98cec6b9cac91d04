// The settings store: read once at start-up, written by the settings
// dialog's OK.
#include "settings/settings.h"

namespace {

const char kSection[] = "Vol1";

bool WriteValue(LPCSTR fileName, const char* key, std::int32_t value) {
    char text[20];
    wsprintfA(text, "%ld", static_cast<LONG>(value));
    return WritePrivateProfileStringA(kSection, key, text, fileName) != FALSE;
}

}  // namespace

SettingsRecord Settings;

void LoadSettings() {
    const LPCSTR fileName = SettingsFileName(FALSE);
    Settings.SphereSize = static_cast<std::int32_t>(GetPrivateProfileIntA(kSection, "SphereSize", 30, fileName));
    Settings.ClearCheck = static_cast<std::int32_t>(GetPrivateProfileIntA(kSection, "ClearCheck", 1, fileName));
    Settings.ClearTime = static_cast<std::int32_t>(GetPrivateProfileIntA(kSection, "ClearTime", 20, fileName));
    // A pause cannot be negative: such a value asks for no pause at all.
    const std::int32_t frameDelay =
        static_cast<std::int32_t>(GetPrivateProfileIntA(kSection, "FrameDelay", kDefaultFrameDelay, fileName));
    Settings.FrameDelay = frameDelay < 0 ? 0 : frameDelay;
}

// Every key is written even when one before it failed, so that what can
// be kept is kept.
bool SaveSettings(std::int32_t sphereSize, std::int32_t clearCheck, std::int32_t clearTime) {
    // No name, no write: a null name would send the keys to WIN.INI.
    const LPCSTR fileName = SettingsFileName(TRUE);
    if (fileName == nullptr) return false;
    const bool size = WriteValue(fileName, "SphereSize", sphereSize);
    const bool check = WriteValue(fileName, "ClearCheck", clearCheck);
    const bool time = WriteValue(fileName, "ClearTime", clearTime);
    return size && check && time;
}
