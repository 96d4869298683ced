#include "saving/report_file_writer.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <utility>

#include "saving/file_attributes.h"
#include "saving/in_place_write.h"
#include "system_error_text.h"
#include "write_all.h"

namespace velgor {

namespace {

constexpr int kMostLinks = 40;  // as the kernel follows at most

const char* const kNotRegular =
    "Unter diesem Namen gibt es keine gew\u00f6hnliche Datei, sondern etwa eine benannte "
    "Pipe oder ein Ger\u00e4t; das wird nicht ersetzt";

std::string FolderOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) {
        return ".";
    }
    return slash == 0 ? "/" : path.substr(0, slash);
}

// Where the temporary file of a file written in place goes when its own
// folder takes no new file.
std::string SystemTemporaryFolder() {
    const char* folder = std::getenv("TMPDIR");
    return folder != nullptr && *folder != '\0' ? folder : "/tmp";
}

std::string Cause(int errorNumber) {
    // Only the writer makes temporary names, so only it can run out of them.
    if (errorNumber == EEXIST) {
        return "Neben der Datei lie\u00df sich keine tempor\u00e4re Datei anlegen";
    }
    return SystemErrorText(errorNumber);
}

// Follows the symbolic links `path` names, one after the other, to what the
// last one names, which need not exist: a link is written through, so that
// the file it names gets the text and the link itself stays. 0 or the errno.
int FollowLinks(std::string& path) {
    for (int hop = 0; hop < kMostLinks; ++hop) {
        struct stat info {};
        if (lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) {
            return 0;  // what is there, or the error, is for stat() to find
        }
        std::array<char, PATH_MAX> link{};
        const ssize_t size = readlink(path.c_str(), link.data(), link.size());
        if (size <= 0 || static_cast<std::size_t>(size) == link.size()) {
            return size < 0 ? errno : size == 0 ? ENOENT : ENAMETOOLONG;
        }
        std::string named(link.data(), static_cast<std::size_t>(size));
        if (named.front() != '/') {
            named.insert(0, FolderOf(path) + "/");
        }
        path = std::move(named);
    }
    return ELOOP;
}

}  // namespace

std::string SaveFailure(const std::string& cause) {
    return "Der Bericht konnte nicht gespeichert werden: " + cause + ".";
}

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
    if (const int error = FollowLinks(target_); error != 0) {
        return Fail(error);
    }
    replacing_ = stat(target_.c_str(), &existing_) == 0;
    if (!replacing_ && errno != ENOENT) {
        return Fail(errno);  // a name too long, a folder not to be entered
    }
    if (replacing_ && S_ISDIR(existing_.st_mode)) {
        return Fail(EISDIR);  // before writing, not at the rename after it
    }
    if (replacing_ && !S_ISREG(existing_.st_mode)) {
        return Fail(std::string(kNotRegular));
    }
    folder_ = FolderOf(target_);
    return CreateTemporaryFile();
}

// A file that is replaced gets its mode from the old one; until then its
// text is the owner's alone.
bool ReportFileWriter::CreateTemporaryFile() {
    int error = file_.Create(folder_, temporary_, replacing_ ? 0600 : 0666);
    if (replacing_ && (error == EACCES || error == EPERM)) {
        // A folder that takes no new file may hold a file that can be
        // written: it is, in place.
        inPlace_ = true;
        if (!OpenTargetInPlace()) {
            return false;
        }
        error = file_.Create(SystemTemporaryFolder(), temporary_, 0600);
    }
    if (error != 0) {
        return Fail(error);
    }
    // Another name of the file would keep the old text if it were replaced.
    if (replacing_ && existing_.st_nlink > 1 && !inPlace_) {
        inPlace_ = true;
        return OpenTargetInPlace();
    }
    return true;
}

// Opened before the text is written where that is known to be needed, so
// that a file that cannot be written is told at once.
bool ReportFileWriter::OpenTargetInPlace() {
    targetFd_ = open(target_.c_str(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (targetFd_ < 0) {
        return Fail(errno);
    }
    struct stat info {};
    if (fstat(targetFd_, &info) != 0 || !S_ISREG(info.st_mode)) {
        return Fail(std::string(kNotRegular));
    }
    // Not to wait for a pipe's reader at the open; a file is written as usual.
    const int flags = fcntl(targetFd_, F_GETFL);
    return flags < 0 || fcntl(targetFd_, F_SETFL, flags & ~O_NONBLOCK) == 0 || Fail(errno);
}

bool ReportFileWriter::WriteSlice() {
    if (copy_ && !copy_->CopySlice(file_.Descriptor())) {
        return Fail(copy_->Error());
    }
    return (copy_ || WriteTextSlice()) && PassSliceToDisk();
}

bool ReportFileWriter::WriteTextSlice() {
    const std::size_t end = std::min(text_.size(), written_ + kSliceBytes);
    const int error = WriteAll(file_.Descriptor(), text_.substr(written_, end - written_));
    if (error != 0) {
        return Fail(error);
    }
    written_ = end;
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
    if (!replacing_ || inPlace_) {
        return true;  // only a file that replaces another is flushed
    }
    const int fd = file_.Descriptor();
    const std::uint64_t begin = slicesOnTheirWay_.empty() ? onDisk_ : slicesOnTheirWay_.back();
    const std::uint64_t end = Written();
    if (end == begin) {
        return true;  // a length of 0 would mean up to the end of the file
    }
    (void)sync_file_range(fd, static_cast<off_t>(begin), static_cast<off_t>(end - begin),
                          SYNC_FILE_RANGE_WRITE);
    slicesOnTheirWay_.push_back(end);
    if (slicesOnTheirWay_.size() <= kSlicesOnTheirWay) {
        return true;
    }
    const std::uint64_t settled = slicesOnTheirWay_.front();
    slicesOnTheirWay_.pop_front();
    const unsigned int wait =
        SYNC_FILE_RANGE_WAIT_BEFORE | SYNC_FILE_RANGE_WRITE | SYNC_FILE_RANGE_WAIT_AFTER;
    if (sync_file_range(fd, static_cast<off_t>(onDisk_), static_cast<off_t>(settled - onDisk_),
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
    if (replacing_ && !inPlace_ &&
        !CarryAttributes(target_, existing_, file_.Descriptor(), TemporaryFile::kMark)) {
        inPlace_ = true;
    }
    return inPlace_ ? CommitInPlace() : CommitByRename();
}

bool ReportFileWriter::CommitByRename() {
    if (replacing_ && fsync(file_.Descriptor()) != 0) {
        return Fail(errno);
    }
    if (!file_.HasName()) {
        // A new name is the unnamed file's own at once; an existing one is
        // taken by a rename.
        const int linked = replacing_ ? EEXIST : file_.LinkAs(target_);
        if (linked == 0) {
            const int closed = file_.Close();
            return closed == 0 || Fail(closed);
        }
        if (linked != EEXIST) {
            return Fail(linked);
        }
        if (const int named = file_.LinkUnderTemporaryName(); named != 0) {
            return Fail(named);
        }
    }
    file_.Unmark();
    if (const int closed = file_.Close(); closed != 0) {
        return Fail(closed);
    }
    if (rename(file_.Path().c_str(), target_.c_str()) != 0) {
        return Fail(errno);
    }
    file_.Forget();
    return true;
}

bool ReportFileWriter::CommitInPlace() {
    if (targetFd_ < 0 && !OpenTargetInPlace()) {
        return false;
    }
    const int error = WriteInPlace(file_.Descriptor(), Written(), targetFd_);
    const int closed = close(std::exchange(targetFd_, -1)) == 0 ? 0 : errno;
    if (error != 0 || closed != 0) {
        return Fail(error != 0 ? error : closed);
    }
    file_.Remove();
    return true;
}

void ReportFileWriter::Abandon() {
    if (targetFd_ >= 0) {
        (void)close(std::exchange(targetFd_, -1));
    }
    file_.Remove();
}

bool ReportFileWriter::Fail(int errorNumber) {
    return Fail(Cause(errorNumber));
}

bool ReportFileWriter::Fail(const std::string& cause) {
    error_ = SaveFailure(cause);
    Abandon();
    return false;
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
