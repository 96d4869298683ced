/*
 * Keeps an append-only run of bytes in an unnamed temporary file and picks the directory for it.
 * Added bytes pass through three places: the stretch being gathered, the writer's queue, then the
 * file. A read collects from them in that order, so callers see what they added whether or not it
 * is written yet. An offset handed out stays good until the file is emptied. Write failures on the
 * writer thread surface at a later add or flush.
 */
#include "document/block_file.h"

#include <fcntl.h>
#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

#include "write_all.h"

namespace velgor {

namespace {

constexpr std::uint64_t kMargin = std::uint64_t{1} << 30;

// Only the errors that mean O_TMPFILE is not supported here lead to the named fallback. Others,
// such as ENOENT or EACCES, would stop it too, so they go back with errno set for the caller.
int OpenUnnamed(const std::string& directory) {
    int fd = open(directory.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd >= 0 || (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL)) {
        return fd;
    }
    // No O_TMPFILE here: a fresh name, unlinked before anything is written.
    std::string pattern = directory + "/report-XXXXXX";
    fd = mkostemp(pattern.data(), O_CLOEXEC);
    if (fd >= 0) {
        (void)fchmod(fd, 0600);
        (void)unlink(pattern.c_str());
    }
    return fd;
}

// mkdir -p with mode 0700 for the parts it makes.
bool MakeDirectory(const std::string& path) {
    // The search starts at 1 to skip the root slash: "/a/b" makes "/a", then "/a/b", where no
    // further slash is found and the loop ends.
    for (std::size_t slash = path.find('/', 1);; slash = path.find('/', slash + 1)) {
        const std::string part = path.substr(0, slash);
        if (mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) {
            return false;
        }
        if (slash == std::string::npos) {
            return true;
        }
    }
}

}  // namespace

std::unique_ptr<BlockFile> BlockFile::Open(const std::string& directory, int& error) {
    const int fd = OpenUnnamed(directory);
    if (fd < 0) {
        error = errno;
        return nullptr;
    }
    return std::unique_ptr<BlockFile>(new BlockFile(fd, directory));
}

BlockFile::~BlockFile() {
    writer_.reset();  // before the descriptor it writes to goes
    (void)close(fd_);
}

BlockFile::BlockFile(int fd, std::string directory)
    : fd_(fd), directory_(std::move(directory)), writer_(std::make_unique<WriteBehind>(fd)) {}

// Every write covers one stretch of the file between two multiples of
// kGatherBytes: the kernel can then give each stretch one large page, which
// it cannot where a write starts or ends in the middle of one. A complete
// stretch is handed to the writer thread.
bool BlockFile::Add(std::string_view bytes, std::uint64_t& offset) {
    // Checked before anything changes, so a refused add leaves the end and the gathered bytes
    // alone.
    if (const int failure = writer_->Failure(); failure != 0) {
        lastError_ = failure;
        return false;
    }
    std::uint64_t at = end_;
    for (std::size_t done = 0; done < bytes.size();) {
        // With 200000 bytes in the file, adding 100000 takes 62144 first, which completes the
        // stretch at 262144, and then gathers the other 37856.
        const std::size_t piece =
            std::min<std::size_t>(bytes.size() - done, kGatherBytes - at % kGatherBytes);
        if (gathered_.capacity() < kGatherBytes) {
            gathered_.reserve(kGatherBytes);
        }
        gathered_.append(bytes.substr(done, piece));
        at += piece;
        done += piece;
        if (at % kGatherBytes == 0) {
            writer_->Hand(at - gathered_.size(), gathered_);
        }
    }
    offset = end_;
    end_ = at;
    return true;
}

// The stretch still gathered is written too, and kept: the rest of it is
// still to come.
bool BlockFile::Flush() {
    if (const int failure = writer_->Drain(); failure != 0) {
        lastError_ = failure;
        return false;
    }
    // The end does not move, so once the stretch is full it is written again from the same offset,
    // over these bytes.
    if (const int error = WriteAllAt(fd_, end_ - gathered_.size(), gathered_); error != 0) {
        lastError_ = error;
        return false;
    }
    return true;
}

bool BlockFile::Retry() {
    if (const int failure = writer_->Retry(); failure != 0) {
        lastError_ = failure;
        return false;
    }
    lastError_ = 0;
    return true;
}

bool BlockFile::Read(std::uint64_t offset, std::size_t count, char* out) const {
    const std::uint64_t gatheredAt = end_ - gathered_.size();
    // The part past the gathered stretch's start comes from memory. With that start at 262144,
    // reading 1000 bytes at 262000 copies 856 of them to out + 144 and leaves 144 to find.
    if (offset + count > gatheredAt) {
        const std::uint64_t from = std::max(offset, gatheredAt);
        const std::size_t tail = static_cast<std::size_t>(offset + count - from);
        std::memcpy(out + (from - offset), gathered_.data() + (from - gatheredAt), tail);
        count -= tail;
    }
    count = static_cast<std::size_t>(writer_->CopyQueued(offset, count, out) - offset);
    std::size_t done = 0;
    while (done < count) {
        const ssize_t got = pread(fd_, out + done, count - done, static_cast<off_t>(offset + done));
        if (got < 0 && errno == EINTR) {
            continue;
        }
        // A read of 0 means the file ends too early; errno is not set then, so EIO stands in.
        if (got <= 0) {
            lastError_ = got < 0 ? errno : EIO;
            return false;
        }
        done += static_cast<std::size_t>(got);
    }
    return true;
}

void BlockFile::Empty() {
    end_ = 0;
    gathered_.clear();
    if (const int fresh = OpenUnnamed(directory_); fresh >= 0) {
        // The writer moves to the new descriptor before the old one is closed, as it must not keep
        // a closed number.
        writer_->Restart(fresh);
        (void)close(std::exchange(fd_, fresh));
        return;
    }
    // No fresh file to be had: this one, shortened, or else written over
    // from its start.
    writer_->Restart(fd_);
    if (ftruncate(fd_, 0) != 0) {
        lastError_ = errno;
    }
}

std::vector<std::string> BlockFileDirectories(const char* (*getEnv)(const char*)) {
    std::vector<std::string> directories;
    // An empty or relative value counts as unset.
    const auto usable = [](const char* value) { return value != nullptr && value[0] == '/'; };
    if (const char* cache = getEnv("XDG_CACHE_HOME"); usable(cache)) {
        directories.push_back(std::string(cache) + "/velgor");
    } else if (const char* home = getEnv("HOME"); usable(home)) {
        directories.push_back(std::string(home) + "/.cache/velgor");
    }
    const char* temporary = getEnv("TMPDIR");
    directories.emplace_back(usable(temporary) ? temporary : "/tmp");
    return directories;
}

std::unique_ptr<BlockFile> OpenBlockFile(const std::vector<std::string>& directories) {
    std::unique_ptr<BlockFile> inMemory;
    for (const std::string& directory : directories) {
        int error = 0;
        std::unique_ptr<BlockFile> file;
        if (MakeDirectory(directory)) {
            file = BlockFile::Open(directory, error);
        }
        if (file == nullptr) {
            continue;
        }
        if (!IsOnMemoryFileSystem(file->Descriptor())) {
            return file;
        }
        // The first file in memory is kept as a fallback while later directories are tried;
        // further ones close as they go out of scope.
        if (inMemory == nullptr) {
            inMemory = std::move(file);
        }
    }
    return inMemory;
}

bool IsOnMemoryFileSystem(int descriptor) {
    struct statfs about {};
    if (fstatfs(descriptor, &about) != 0) {
        return false;
    }
    const auto type = static_cast<unsigned long>(about.f_type);
    return type == TMPFS_MAGIC || type == RAMFS_MAGIC;
}

std::uint64_t FreeBytesForReport(std::uint64_t freeBytes, std::uint64_t totalBytes) {
    // On 5 GB with 2 GB free the margin is 0.5 GB, leaving 1.5 GB. Free space below the margin
    // gives 0, since the unsigned subtraction would wrap.
    const std::uint64_t margin = std::min(kMargin, totalBytes / 10);
    return freeBytes > margin ? freeBytes - margin : 0;
}

std::uint64_t FreeBytesForReport(int descriptor) {
    struct statfs about {};
    if (fstatfs(descriptor, &about) != 0) {
        return 0;
    }
    const auto unit = static_cast<std::uint64_t>(about.f_bsize);
    // f_bavail leaves out the blocks reserved for root, which this program may be unable to use.
    return FreeBytesForReport(static_cast<std::uint64_t>(about.f_bavail) * unit,
                              static_cast<std::uint64_t>(about.f_blocks) * unit);
}

}  // namespace velgor
