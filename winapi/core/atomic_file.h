// Replacing a file so that a crash never leaves it half written: the new
// content goes to a temporary file in the same directory, is flushed to
// the disk, and is renamed over the old file. Symbolic links are kept:
// the file a link names is the one replaced.
#ifndef TESSIVANE_WINAPI_CORE_ATOMIC_FILE_H
#define TESSIVANE_WINAPI_CORE_ATOMIC_FILE_H

#include <sys/stat.h>

#include <array>
#include <cstddef>
#include <string>

#include "winapi/core/kernel_host.h"

namespace w32 {

// True when path now holds exactly the data. A new file gets the usual
// mode (0666 less the umask); a replaced one keeps its mode.
bool WriteFileAtomically(const std::string& path, const void* data, std::size_t size);

// The new content of a file, given as pieces written one after another.
struct FilePiece {
    const char* data;
    std::size_t size;
};
using FilePieces = std::array<FilePiece, 3>;

// Replaces `path` by the pieces, for a caller that holds the directory
// (dirFd, the directory of path) locked against other writers. The
// temporary file has one fixed name beside the file (".NAME.tmp"), taken
// only under the lock: one a killed writer leaves is replaced by the next
// write. `existing` is the old file's status (its mode is kept), or null
// for a new file.
bool ReplaceLockedFile(int dirFd, const std::string& path, const struct stat* existing, const FilePieces& pieces,
                       ProfileWriteHook hook = nullptr);

// The file a path names once its symbolic links are followed, a dangling
// link's missing target included. False on a loop of links.
bool ResolveLinks(const std::string& path, std::string* target);

// The directory part of a path ("." for a bare name).
std::string DirectoryOf(const std::string& path);

// Makes the directory and its missing parents (mode 0700, as for a
// per-user configuration directory). True when it exists afterwards.
bool MakeDirectories(const std::string& directory);

}  // namespace w32

#endif
