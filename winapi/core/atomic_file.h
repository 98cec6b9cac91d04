// Replacing a file so that a crash never leaves it half written: the new
// content goes to a temporary file in the same directory, is flushed to
// the disk, and is renamed over the old file.
#ifndef TESSIVANE_WINAPI_CORE_ATOMIC_FILE_H
#define TESSIVANE_WINAPI_CORE_ATOMIC_FILE_H

#include <cstddef>
#include <string>

#include "winapi/core/kernel_host.h"

namespace w32 {

// True when path now holds exactly the data. A new file gets the usual
// mode (0666 less the umask); a replaced one keeps its mode. A symbolic
// link is followed, so the file it names is replaced. The hook, when set,
// can fail the write at each step (tests).
bool WriteFileAtomically(const std::string& path, const void* data, std::size_t size,
                         ProfileWriteHook hook = nullptr);

// Makes the directory and its missing parents (mode 0700, as for a
// per-user configuration directory). True when it exists afterwards.
bool MakeDirectories(const std::string& directory);

}  // namespace w32

#endif
