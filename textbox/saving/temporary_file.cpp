#include "saving/temporary_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <utility>

namespace velgor {

namespace {

// Names need only be unique within this process; O_EXCL catches anything
// else under the same name. They are short whatever the target's name, so
// that every name the file system takes can be saved to.
std::atomic<unsigned> temporaryCounter{0};
constexpr int kNameAttempts = 100;
constexpr const char* kPrefix = ".velgor-save~";
constexpr char kSuffix = '~';

std::string TemporaryName(const std::string& folder) {
    return folder + "/" + kPrefix + std::to_string(getpid()) + "-" +
           std::to_string(temporaryCounter++) + kSuffix;
}

// What the mark of the file described by `info` holds.
std::string MarkOf(const struct stat& info) {
    return std::to_string(info.st_dev) + ":" + std::to_string(info.st_ino);
}

bool CarriesItsMark(int fd, const struct stat& info) {
    std::array<char, 64> value{};
    const ssize_t size = fgetxattr(fd, TemporaryFile::kMark, value.data(), value.size());
    return size > 0 && std::string(value.data(), static_cast<std::size_t>(size)) == MarkOf(info);
}

bool AllDigits(const std::string& part) {
    return !part.empty() && part.size() < 11 &&
           part.find_first_not_of("0123456789") == std::string::npos;
}

// The process whose save gave the temporary name `name`.
std::string PidIn(const std::string& name) {
    const std::size_t begin = std::strlen(kPrefix);
    return name.substr(begin, name.find('-', begin) - begin);
}

// Removes the entry `name` of the folder open as `folder` when it is a
// temporary file of ours whose save has ended: a regular file with one
// link, marked as itself, and unlocked. The entry is looked at without
// following a link and opened only once it is known to be a regular file,
// so that neither a link nor a device is ever opened.
void RemoveIfStale(int folder, const std::string& name) {
    struct stat named {};
    if (fstatat(folder, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) != 0 ||
        !S_ISREG(named.st_mode) || named.st_nlink != 1) {
        return;
    }
    const int fd =
        openat(folder, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        return;
    }
    struct stat info {};
    const bool stale = fstat(fd, &info) == 0 && info.st_dev == named.st_dev &&
                       info.st_ino == named.st_ino && CarriesItsMark(fd, info) &&
                       flock(fd, LOCK_EX | LOCK_NB) == 0;
    // The name is looked at once more just before it goes, so that a file
    // moved there meanwhile stays.
    struct stat now {};
    if (stale && fstatat(folder, name.c_str(), &now, AT_SYMLINK_NOFOLLOW) == 0 &&
        now.st_dev == info.st_dev && now.st_ino == info.st_ino) {
        (void)unlinkat(folder, name.c_str(), 0);
    }
    close(fd);
}

// An unnamed file is given its name through /proc (linkat by the
// descriptor itself needs a capability): without /proc it could be written
// but never named.
bool CanNameUnnamedFiles() {
    return access("/proc/self/fd", F_OK) == 0;
}

// The errors by which a file system or kernel says it has no O_TMPFILE.
bool NoUnnamedFiles(int errorNumber) {
    return errorNumber == EOPNOTSUPP || errorNumber == EISDIR || errorNumber == EINVAL;
}

}  // namespace

bool IsTemporaryName(const std::string& name) {
    const std::size_t prefix = std::strlen(kPrefix);
    if (name.size() < prefix + 4 || name.compare(0, prefix, kPrefix) != 0 ||
        name.back() != kSuffix) {
        return false;
    }
    const std::string numbers = name.substr(prefix, name.size() - prefix - 1);
    const std::size_t dash = numbers.find('-');
    return dash != std::string::npos && AllDigits(numbers.substr(0, dash)) &&
           AllDigits(numbers.substr(dash + 1));
}

void RemoveStaleTemporaries(const std::string& folder) {
    DIR* dir = opendir(folder.c_str());
    if (dir == nullptr) {
        return;
    }
    const std::string ownPid = std::to_string(getpid());
    while (const dirent* entry = readdir(dir)) {
        const std::string name = entry->d_name;
        // This process's own are in use: a lock may not tell it (NFS locks
        // belong to processes).
        if (IsTemporaryName(name) && PidIn(name) != ownPid) {
            RemoveIfStale(dirfd(dir), name);
        }
    }
    closedir(dir);
}

TemporaryFile::~TemporaryFile() {
    Remove();
}

int TemporaryFile::Create(const std::string& folder, Kind kind, mode_t mode) {
    folder_ = folder;
    RemoveStaleTemporaries(folder_);
    if (kind == Kind::kUnnamedWherePossible && CanNameUnnamedFiles()) {
        fd_ = open(folder_.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, mode);
        if (fd_ >= 0) {
            // Locked already, for the moment it may have a temporary name.
            locked_ = flock(fd_, LOCK_EX | LOCK_NB) == 0;
            return 0;
        }
        if (!NoUnnamedFiles(errno)) {
            return errno;
        }
    }
    return CreateNamed(mode);
}

int TemporaryFile::CreateNamed(mode_t mode) {
    for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
        std::string name = TemporaryName(folder_);
        fd_ = open(name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        if (fd_ >= 0) {
            path_ = std::move(name);
            locked_ = flock(fd_, LOCK_EX | LOCK_NB) == 0;
            Mark();
            return 0;
        }
        if (errno != EEXIST) {
            return errno;
        }
    }
    return EEXIST;
}

// Marks a locked file only: a mark without a lock would let another save
// take a running save's file for a leftover.
void TemporaryFile::Mark() {
    struct stat info {};
    if (!locked_ || fstat(fd_, &info) != 0) {
        return;
    }
    const std::string mark = MarkOf(info);
    marked_ = fsetxattr(fd_, kMark, mark.data(), mark.size(), 0) == 0;
}

int TemporaryFile::LinkAs(const std::string& target) {
    const std::string self = "/proc/self/fd/" + std::to_string(fd_);
    if (linkat(AT_FDCWD, self.c_str(), AT_FDCWD, target.c_str(), AT_SYMLINK_FOLLOW) != 0) {
        return errno;
    }
    return 0;
}

int TemporaryFile::LinkUnderTemporaryName() {
    Mark();
    for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
        std::string name = TemporaryName(folder_);
        const int error = LinkAs(name);
        if (error == 0) {
            path_ = std::move(name);
            return 0;
        }
        if (error != EEXIST) {
            return error;
        }
    }
    return EEXIST;
}

void TemporaryFile::Unmark() {
    if (marked_ && fd_ >= 0) {
        (void)fremovexattr(fd_, kMark);
        marked_ = false;
    }
}

int TemporaryFile::Close() {
    if (fd_ < 0) {
        return 0;
    }
    // The descriptor is gone after close() even when it reports an error.
    const int fd = std::exchange(fd_, -1);
    locked_ = false;  // the lock goes with the descriptor
    return close(fd) == 0 ? 0 : errno;
}

void TemporaryFile::Remove() {
    // The name goes first, while the lock still keeps other saves off it.
    if (!path_.empty()) {
        (void)unlink(path_.c_str());
        path_.clear();
    }
    (void)Close();
    marked_ = false;
}

}  // namespace velgor
