// Values the profile functions give for keys of one profile file during
// this run instead of what the file holds: the front end sets them from the
// command line (XScreenSaver's options for a hack) before the program
// starts. They live in memory only, so no file is made for them and none is
// left behind however the process ends; the file itself is not changed,
// and writes still go to it.
//
// They follow WritePrivateProfileStringA's conventions: a null value makes
// the key read as missing, and a null key makes every key of the section
// that has no override of its own read as missing. Only the reading of one
// key is affected; the lists of sections and keys show the file as it is.
#ifndef TESSIVANE_WINAPI_CORE_PROFILE_OVERRIDES_H
#define TESSIVANE_WINAPI_CORE_PROFILE_OVERRIDES_H

#include <string>

namespace w32 {

// A bare file name matches the same bare name in any case, as the profile
// functions find the file; sections and keys compare without regard to
// case. A later override of the same key replaces the earlier one.
void SetProfileOverride(const char* fileName, const char* section, const char* key, const char* value);
void ClearProfileOverrides();

enum class ProfileOverride { None, Value, Missing };
// What the overrides say of one key: nothing (read the file), a value
// (stored in *value), or that it is missing (the caller's default).
ProfileOverride FindProfileOverride(const char* fileName, const char* section, const char* key,
                                    std::string* value);

}  // namespace w32

#endif
