#include "report_file_writer.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "system_error_text.h"

namespace velgor {

namespace {

// Temporary names need only be unique within this process; O_EXCL catches
// anything else that lies beside the target under the same name. They are
// short whatever the target's name, so that every name the file system
// takes can be saved to.
std::atomic<unsigned> temporaryCounter{0};
constexpr int kNameAttempts = 100;
constexpr const char* kTemporaryMark = ".velgor-";

const char* const kNotRegular =
    "Unter diesem Namen gibt es keine gew\u00f6hnliche Datei, sondern etwa eine benannte "
    "Pipe oder ein Ger\u00e4t; das wird nicht ersetzt";

std::string TemporaryName(const std::string& folder) {
    return folder + "/" + kTemporaryMark + std::to_string(getpid()) + "-" +
           std::to_string(temporaryCounter++);
}

// The process that a temporary name of ours, "….velgor-<pid>-<n>", belongs
// to; 0 for any other name. Names of an older writer, the target's name
// before the mark, count too.
pid_t OwnerOf(const std::string& name) {
    const std::size_t mark = name.rfind(kTemporaryMark);
    if (mark == std::string::npos) {
        return 0;
    }
    const std::string rest = name.substr(mark + std::strlen(kTemporaryMark));
    const std::size_t dash = rest.find('-');
    const auto digits = [](const std::string& part) {
        return !part.empty() && part.find_first_not_of("0123456789") == std::string::npos &&
               part.size() < 10;
    };
    if (dash == std::string::npos || !digits(rest.substr(0, dash)) ||
        !digits(rest.substr(dash + 1))) {
        return 0;
    }
    return static_cast<pid_t>(std::stol(rest.substr(0, dash)));
}

bool IsGone(pid_t pid) {
    return kill(pid, 0) != 0 && errno == ESRCH;
}

// What a save killed before its rename left in `folder`: regular files with
// a temporary name of a process that no longer runs.
void RemoveStaleTemporaries(const std::string& folder) {
    DIR* dir = opendir(folder.c_str());
    if (dir == nullptr) {
        return;
    }
    const int fd = dirfd(dir);
    while (const dirent* entry = readdir(dir)) {
        const std::string name = entry->d_name;
        const pid_t owner = OwnerOf(name);
        struct stat info {};
        if (owner > 0 && owner != getpid() && IsGone(owner) &&
            fstatat(fd, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(info.st_mode)) {
            (void)unlinkat(fd, name.c_str(), 0);
        }
    }
    closedir(dir);
}

std::string FolderOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) {
        return ".";
    }
    return slash == 0 ? "/" : path.substr(0, slash);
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

std::string Cause(int errorNumber) {
    // Only the writer makes temporary names, so only it can run out of them.
    if (errorNumber == EEXIST) {
        return "Neben der Datei lie\u00df sich keine tempor\u00e4re Datei anlegen";
    }
    return SystemErrorText(errorNumber);
}

// A symbolic link is followed, so that the file it names gets the text and
// the link itself stays.
std::string ResolvedTarget(const std::string& path) {
    struct stat info {};
    if (lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) {
        return path;
    }
    char resolved[PATH_MAX];
    if (realpath(path.c_str(), resolved) == nullptr) {
        return path;  // a dangling link is replaced like a file
    }
    return resolved;
}

}  // namespace

ReportFileWriter::ReportFileWriter(std::string path, std::string_view text, Temporary temporary)
    : target_(std::move(path)), text_(text), temporary_(temporary) {}

ReportFileWriter::ReportFileWriter(std::string path, int from,
                                   std::vector<ReportDocument::FileExtent> extents,
                                   Temporary temporary)
    : target_(std::move(path)),
      temporary_(temporary),
      copy_(std::make_unique<ExtentCopy>(from, std::move(extents))) {}

ReportFileWriter::~ReportFileWriter() {
    Abandon();
}

bool ReportFileWriter::Begin() {
    if (target_.empty()) {
        return Fail(ENOENT);  // else the temporary name would be a file of its own
    }
    target_ = ResolvedTarget(target_);
    struct stat existing {};
    const bool exists = stat(target_.c_str(), &existing) == 0;
    if (exists && S_ISDIR(existing.st_mode)) {
        return Fail(EISDIR);  // before writing, not at the rename after it
    }
    if (exists && !S_ISREG(existing.st_mode)) {
        return Fail(std::string(kNotRegular));
    }
    replacing_ = exists;
    if (!CreateTemporaryFile()) {
        return false;
    }
    if (replacing_) {
        // A replaced file keeps its permissions; failing that, the umask's.
        (void)fchmod(fd_, existing.st_mode & 07777);
    }
    return true;
}

bool ReportFileWriter::CreateTemporaryFile() {
    folder_ = FolderOf(target_);
    // Even an unnamed file has a temporary name for a moment before the
    // rename over an existing target, so a kill there leaves one too.
    RemoveStaleTemporaries(folder_);
    if (temporary_ == Temporary::kUnnamedWherePossible && CanNameUnnamedFiles()) {
        fd_ = open(folder_.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
        if (fd_ >= 0) {
            return true;
        }
        if (!NoUnnamedFiles(errno)) {
            return Fail(errno);
        }
    }
    return CreateNamedTemporaryFile();
}

bool ReportFileWriter::CreateNamedTemporaryFile() {
    for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
        std::string name = TemporaryName(folder_);
        fd_ = open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd_ >= 0) {
            temporaryPath_ = std::move(name);
            return true;
        }
        if (errno != EEXIST) {
            return Fail(errno);
        }
    }
    return Fail(EEXIST);
}

// Gives the unnamed file a name: the target's own when there is no file of
// that name yet, else a temporary one for the rename over it.
bool ReportFileWriter::NameUnnamedFile() {
    const std::string self = "/proc/self/fd/" + std::to_string(fd_);
    if (linkat(AT_FDCWD, self.c_str(), AT_FDCWD, target_.c_str(), AT_SYMLINK_FOLLOW) == 0) {
        return true;
    }
    if (errno != EEXIST) {
        return Fail(errno);
    }
    for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
        std::string name = TemporaryName(folder_);
        if (linkat(AT_FDCWD, self.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0) {
            temporaryPath_ = std::move(name);
            return true;
        }
        if (errno != EEXIST) {
            return Fail(errno);
        }
    }
    return Fail(EEXIST);
}

bool ReportFileWriter::WriteSlice() {
    if (copy_ && !copy_->CopySlice(fd_)) {
        return Fail(copy_->Error());
    }
    return (copy_ || WriteTextSlice()) && PassSliceToDisk();
}

bool ReportFileWriter::WriteTextSlice() {
    const std::size_t end = std::min(text_.size(), written_ + kSliceBytes);
    while (written_ < end) {
        const ssize_t n = write(fd_, text_.data() + written_, end - written_);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return Fail(errno);
        }
        written_ += static_cast<std::size_t>(n);
    }
    return true;
}

// The disk starts on each slice as soon as it is written, and the writer
// waits for the slice kSlicesOnTheirWay behind: so the disk is kept busy
// while the copy goes on, dirty pages never pile up (the kernel would
// throttle the copy for them, and the flush before the rename would find
// them all), and no wait is longer than one slice's write. A failed wait
// is a write that failed, which the kernel may not tell that flush again;
// a file that cannot be told to write ahead leaves it all to the flush.
bool ReportFileWriter::PassSliceToDisk() {
    if (!replacing_) {
        return true;
    }
    const std::uint64_t begin = slicesOnTheirWay_.empty() ? onDisk_ : slicesOnTheirWay_.back();
    const std::uint64_t end = Written();
    if (end == begin) {
        return true;  // a length of 0 would mean up to the end of the file
    }
    (void)sync_file_range(fd_, static_cast<off_t>(begin), static_cast<off_t>(end - begin),
                          SYNC_FILE_RANGE_WRITE);
    slicesOnTheirWay_.push_back(end);
    if (slicesOnTheirWay_.size() <= kSlicesOnTheirWay) {
        return true;
    }
    const std::uint64_t settled = slicesOnTheirWay_.front();
    slicesOnTheirWay_.pop_front();
    const unsigned int wait =
        SYNC_FILE_RANGE_WAIT_BEFORE | SYNC_FILE_RANGE_WRITE | SYNC_FILE_RANGE_WAIT_AFTER;
    if (sync_file_range(fd_, static_cast<off_t>(onDisk_), static_cast<off_t>(settled - onDisk_),
                        wait) != 0 &&
        errno != EINVAL && errno != ESPIPE && errno != ENOSYS) {
        return Fail(errno);
    }
    onDisk_ = settled;
    return true;
}

// Only a file that replaces another is flushed before the rename, since
// only there a crash could cost data the user had: the rename may reach the
// disk before the text, and the old file would be gone. A new name is
// written as cp writes one and left to the kernel's write-back; waiting for
// the disk would make a save of gigabytes two to three times slower.
bool ReportFileWriter::Commit() {
    if (replacing_ && fsync(fd_) != 0) {
        return Fail(errno);
    }
    const bool unnamed = temporaryPath_.empty();
    if (unnamed && !NameUnnamedFile()) {
        return false;
    }
    if (!CloseFile()) {
        return Fail(errno);
    }
    if (!temporaryPath_.empty() && rename(temporaryPath_.c_str(), target_.c_str()) != 0) {
        return Fail(errno);
    }
    temporaryPath_.clear();
    return true;
}

void ReportFileWriter::Abandon() {
    if (fd_ >= 0) {
        (void)CloseFile();
    }
    if (!temporaryPath_.empty()) {
        (void)unlink(temporaryPath_.c_str());
        temporaryPath_.clear();
    }
}

bool ReportFileWriter::Fail(int errorNumber) {
    return Fail(Cause(errorNumber));
}

bool ReportFileWriter::Fail(const std::string& cause) {
    error_ = "Der Bericht konnte nicht gespeichert werden: " + cause + ".";
    Abandon();
    return false;
}

bool ReportFileWriter::CloseFile() {
    // The descriptor is gone after close() even when it reports an error.
    const int fd = std::exchange(fd_, -1);
    return close(fd) == 0;
}

WriteOutcome WriteReport(ReportFileWriter& writer, const std::function<bool()>& stop,
                         const std::function<void(std::uint64_t, std::uint64_t)>& progress) {
    if (!writer.Begin()) {
        return WriteOutcome::kFailed;
    }
    while (!writer.AllWritten()) {
        if (stop()) {
            writer.Abandon();
            return WriteOutcome::kStopped;
        }
        if (!writer.WriteSlice()) {
            return WriteOutcome::kFailed;
        }
        progress(writer.Written(), writer.Total());
    }
    if (stop()) {
        writer.Abandon();
        return WriteOutcome::kStopped;
    }
    return writer.Commit() ? WriteOutcome::kSaved : WriteOutcome::kFailed;
}

}  // namespace velgor
