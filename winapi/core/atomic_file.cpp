/*
 * Creates directories and replaces files through a temporary sibling. WriteFileAtomically first
 * settles the real target and its mode, then carries one flag, ok, through write, mode, flush,
 * close and rename. The first failure skips every later step but close, and the temporary is
 * unlinked.
 */
#include "winapi/core/atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <vector>

namespace w32 {

namespace {

bool Step(ProfileWriteHook hook, ProfileWriteStep step) { return !hook || hook(step); }

// "a/b" gives "a", "/b" gives "/" and a bare "b" gives ".".
std::string DirectoryOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

void SyncDirectory(const std::string& directory) {
    const int fd = open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    fsync(fd);
    close(fd);
}

}  // namespace

bool MakeDirectories(const std::string& directory) {
    if (directory.empty()) return false;
    struct stat info;
    if (stat(directory.c_str(), &info) == 0) return S_ISDIR(info.st_mode);
    const std::string parent = DirectoryOf(directory);
    if (parent != directory && parent != "." && !MakeDirectories(parent)) return false;
    // EEXIST covers another process making it since the first stat; the second stat still rejects
    // a non-directory.
    if (mkdir(directory.c_str(), 0700) == 0 || errno == EEXIST) {
        return stat(directory.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
    }
    return false;
}

bool WriteFileAtomically(const std::string& given, const void* data, std::size_t size, ProfileWriteHook hook) {
    std::string path = given;
    struct stat info;
    // rename would replace the link itself, so the path is resolved first.
    if (lstat(path.c_str(), &info) == 0 && S_ISLNK(info.st_mode)) {
        if (char* real = realpath(path.c_str(), nullptr)) {
            path = real;
            std::free(real);
        }
    }
    mode_t mode;
    if (stat(path.c_str(), &info) == 0) {
        if (!S_ISREG(info.st_mode)) return false;
        mode = info.st_mode & 07777;
    } else {
        // The umask can only be read by setting it, so it is put back at once; 022 gives mode
        // 0644.
        const mode_t mask = umask(0);
        umask(mask);
        mode = 0666 & ~mask;
    }

    const std::string directory = DirectoryOf(path);
    const std::size_t slash = path.rfind('/');
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    std::string pattern = directory + "/." + name + ".XXXXXX";
    // mkostemp overwrites the X's in place, so it needs a writable, terminated copy.
    std::vector<char> temp(pattern.begin(), pattern.end());
    temp.push_back('\0');
    const int fd = mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0) return false;
    bool ok = Step(hook, ProfileWriteStep::TempCreated);
    const char* bytes = static_cast<const char*>(data);
    std::size_t written = 0;
    while (ok && written < size) {
        const ssize_t n = write(fd, bytes + written, size - written);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) ok = false;
        else written += static_cast<std::size_t>(n);
    }
    ok = ok && Step(hook, ProfileWriteStep::TempWritten);
    // mkostemp creates the file as 0600; the mode is set before the rename makes it visible.
    ok = ok && fchmod(fd, mode) == 0;
    ok = ok && fsync(fd) == 0;
    // close stands first so that the descriptor is released even after a failure.
    ok = close(fd) == 0 && ok;
    ok = ok && Step(hook, ProfileWriteStep::BeforeRename);
    ok = ok && rename(temp.data(), path.c_str()) == 0;
    if (!ok) {
        unlink(temp.data());
        return false;
    }
    // Flushes the renamed entry itself; its result does not change the return value.
    SyncDirectory(directory);
    return true;
}

}  // namespace w32
