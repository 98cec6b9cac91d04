// Atomic replacement of files: a temporary file beside the old one,
// flushed, then renamed over it.
#include "winapi/core/atomic_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <vector>

namespace w32 {

namespace {

bool Step(ProfileWriteHook hook, ProfileWriteStep step) { return !hook || hook(step); }

std::string NameOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

void SyncDirectory(const std::string& directory) {
    const int fd = open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    fsync(fd);
    close(fd);
}

// Earlier versions named their temporary files ".NAME.XXXXXX" (mkstemp's
// six letters and digits), one more left behind by every writer killed
// before its rename. Taken away under the lock, where no writer of ours
// can be using one.
void RemoveOldTemporaryFiles(int dirFd, const std::string& name) {
    const int listingFd = dup(dirFd);
    if (listingFd < 0) return;
    DIR* listing = fdopendir(listingFd);
    if (listing == nullptr) {
        close(listingFd);
        return;
    }
    const std::string prefix = "." + name + ".";
    std::vector<std::string> old;
    while (const dirent* entry = readdir(listing)) {
        const std::string found = entry->d_name;
        if (found.size() != prefix.size() + 6 || found.compare(0, prefix.size(), prefix) != 0) continue;
        bool letters = true;
        for (std::size_t i = prefix.size(); i < found.size(); ++i) {
            letters = letters && std::isalnum(static_cast<unsigned char>(found[i]));
        }
        if (letters) old.push_back(found);
    }
    closedir(listing);
    for (const std::string& found : old) {
        struct stat info;
        if (fstatat(dirFd, found.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(info.st_mode)) {
            unlinkat(dirFd, found.c_str(), 0);
        }
    }
}

bool WriteAll(int fd, const char* bytes, std::size_t size) {
    std::size_t written = 0;
    while (written < size) {
        const ssize_t n = write(fd, bytes + written, size - written);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        written += static_cast<std::size_t>(n);
    }
    return true;
}

}  // namespace

// "a/b" gives "a", "/b" gives "/" and a bare "b" gives ".".
std::string DirectoryOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

bool ResolveLinks(const std::string& path, std::string* target) {
    std::string current = path;
    for (int hops = 0; hops < 40; ++hops) {
        struct stat info;
        if (lstat(current.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) {
            *target = current;
            return true;
        }
        std::vector<char> link(static_cast<std::size_t>(info.st_size > 0 ? info.st_size : PATH_MAX) + 1);
        const ssize_t n = readlink(current.c_str(), link.data(), link.size());
        if (n <= 0 || static_cast<std::size_t>(n) >= link.size()) return false;
        const std::string next(link.data(), static_cast<std::size_t>(n));
        current = next[0] == '/' ? next : DirectoryOf(current) + "/" + next;
    }
    return false;
}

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

namespace {

// The rest of a replacement once its temporary file is open as fd, named
// temp in the directory dirFd (or a path, with AT_FDCWD): the pieces, the
// mode when one is given, flushed, closed and renamed over name. The
// temporary file is removed on a failure; the caller syncs the directory.
bool CommitTemporaryFile(int dirFd, int fd, const std::string& temp, const std::string& name,
                         const FilePieces& pieces, const mode_t* mode, ProfileWriteHook hook) {
    bool ok = Step(hook, ProfileWriteStep::TempCreated);
    for (const FilePiece& piece : pieces) ok = ok && WriteAll(fd, piece.data, piece.size);
    ok = ok && Step(hook, ProfileWriteStep::TempWritten);
    if (mode != nullptr) ok = ok && fchmod(fd, *mode) == 0;
    ok = ok && fsync(fd) == 0;
    ok = close(fd) == 0 && ok;
    ok = ok && Step(hook, ProfileWriteStep::BeforeRename);
    ok = ok && renameat(dirFd, temp.c_str(), dirFd, name.c_str()) == 0;
    if (!ok) unlinkat(dirFd, temp.c_str(), 0);
    return ok;
}

}  // namespace

bool ReplaceLockedFile(int dirFd, const std::string& path, const struct stat* existing, const FilePieces& pieces,
                       ProfileWriteHook hook) {
    const std::string name = NameOf(path);
    const std::string temp = "." + name + ".tmp";
    // Left by a writer that was killed: no one else can be using it while
    // the caller holds the lock.
    unlinkat(dirFd, temp.c_str(), 0);
    RemoveOldTemporaryFiles(dirFd, name);
    const int fd = openat(dirFd, temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0) return false;
    const mode_t mode = existing != nullptr ? existing->st_mode & 07777 : 0;
    if (!CommitTemporaryFile(dirFd, fd, temp, name, pieces, existing != nullptr ? &mode : nullptr, hook)) return false;
    fsync(dirFd);
    return true;
}

bool WriteFileAtomically(const std::string& given, const void* data, std::size_t size) {
    std::string path;
    if (!ResolveLinks(given, &path)) return false;
    mode_t mode;
    struct stat info;
    if (stat(path.c_str(), &info) == 0) {
        if (!S_ISREG(info.st_mode)) return false;
        mode = info.st_mode & 07777;
    } else {
        const mode_t mask = umask(0);
        umask(mask);
        mode = 0666 & ~mask;
    }

    const std::string directory = DirectoryOf(path);
    std::string pattern = directory + "/." + NameOf(path) + ".XXXXXX";
    std::vector<char> temp(pattern.begin(), pattern.end());
    temp.push_back('\0');
    const int fd = mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0) return false;
    const FilePieces pieces = {{{static_cast<const char*>(data), size}, {nullptr, 0}, {nullptr, 0}}};
    if (!CommitTemporaryFile(AT_FDCWD, fd, temp.data(), path, pieces, &mode, nullptr)) return false;
    SyncDirectory(directory);
    return true;
}

}  // namespace w32
