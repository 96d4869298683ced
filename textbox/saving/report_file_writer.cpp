#include "report_file_writer.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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
// anything else that lies beside the target under the same name.
std::atomic<unsigned> temporaryCounter{0};
constexpr int kNameAttempts = 100;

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

ReportFileWriter::ReportFileWriter(std::string path, std::string_view text)
    : target_(std::move(path)), text_(text) {}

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
    if (!CreateTemporaryFile()) {
        return false;
    }
    if (exists && S_ISREG(existing.st_mode)) {
        // A replaced file keeps its permissions; failing that, the umask's.
        (void)fchmod(fd_, existing.st_mode & 07777);
    }
    return true;
}

bool ReportFileWriter::CreateTemporaryFile() {
    const std::string stem = target_ + ".velgor-" + std::to_string(getpid()) + "-";
    for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
        std::string name = stem + std::to_string(temporaryCounter++);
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

bool ReportFileWriter::WriteSlice() {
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

bool ReportFileWriter::Commit() {
    if (fsync(fd_) != 0) {
        return Fail(errno);
    }
    if (!CloseFile()) {
        return Fail(errno);
    }
    if (rename(temporaryPath_.c_str(), target_.c_str()) != 0) {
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
    error_ = "Der Bericht konnte nicht gespeichert werden: " + Cause(errorNumber) + ".";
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
