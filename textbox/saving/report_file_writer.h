#pragma once

#include <sys/stat.h>

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "saving/extent_copy.h"
#include "saving/temporary_file.h"

namespace velgor {

// Writes a text to a file so that a file under the chosen name is either
// left as it was or holds the whole text. The text goes to a temporary
// file (see TemporaryFile) in the target's folder, which then takes the
// target's name; when it replaces a file it is flushed to the disk first.
// A file is replaced so only when the new one can carry all that the old
// one had (its owner, group, mode, ACL and extended attributes) and the
// old one has no other link. Otherwise, and for a file in a folder that
// takes no new file, the whole text is written to the temporary file
// first and then over the old file in place, so that the file stays what
// it was but for its text. A symbolic link is followed, also to a file
// that does not exist yet, and stays a link. A target that is not a
// regular file (a named pipe, a device) is refused, never replaced. The
// steps are separate so that a caller can write slice by slice, report
// progress and stop between slices.
//
// Error messages are German and whole sentences, ready to show.
class ReportFileWriter {
  public:
    static constexpr std::size_t kSliceBytes = std::size_t{1} << 20;
    // Slices written and not yet waited for (see PassSliceToDisk).
    static constexpr std::size_t kSlicesOnTheirWay = 4;

    using Temporary = TemporaryFile::Kind;

    // `text` must outlive the writer. `path` is in the file system's encoding.
    ReportFileWriter(std::string path, std::string_view text,
                     Temporary temporary = Temporary::kUnnamedWherePossible);
    // The same for the stretches `extents` of the open file `from`, copied
    // file to file; `from` must stay open as long as the writer.
    ReportFileWriter(std::string path, int from, std::vector<ReportDocument::FileExtent> extents,
                     Temporary temporary = Temporary::kUnnamedWherePossible);
    // Removes the temporary file unless Commit() has succeeded.
    ~ReportFileWriter();
    ReportFileWriter(const ReportFileWriter&) = delete;
    ReportFileWriter& operator=(const ReportFileWriter&) = delete;

    // Looks at the target and creates the temporary file.
    bool Begin();
    // Writes the next slice of the text.
    bool WriteSlice();
    bool AllWritten() const { return copy_ ? copy_->Done() : written_ == text_.size(); }
    // Once AllWritten(): puts the text in the target's place. A file that
    // is replaced is flushed to the disk first; a file written in place is
    // flushed after.
    bool Commit();
    // Gives up: closes and removes the temporary file.
    void Abandon();

    std::uint64_t Written() const { return copy_ ? copy_->Copied() : written_; }
    std::uint64_t Total() const { return copy_ ? copy_->Total() : text_.size(); }
    const std::string& Error() const { return error_; }

  private:
    bool CreateTemporaryFile();
    bool OpenTargetInPlace();
    bool CommitByRename();
    bool CommitInPlace();
    bool WriteTextSlice();
    bool PassSliceToDisk();
    bool Fail(int errorNumber);
    bool Fail(const std::string& cause);

    std::string target_;
    std::string folder_;
    std::string_view text_;
    Temporary temporary_;
    std::unique_ptr<ExtentCopy> copy_;
    TemporaryFile file_;
    std::string error_;
    std::size_t written_ = 0;
    std::deque<std::uint64_t> slicesOnTheirWay_;  // where each ends
    std::uint64_t onDisk_ = 0;                    // bytes waited for
    struct stat existing_ {};                     // the file replaced, if any
    int targetFd_ = -1;                           // the target, when written in place
    bool replacing_ = false;                      // a file of that name exists
    bool inPlace_ = false;                        // the text goes over that file
};

// "Der Bericht konnte nicht gespeichert werden: <cause>." for a German cause.
std::string SaveFailure(const std::string& cause);

enum class WriteOutcome { kSaved, kFailed, kStopped };

// All of a writer's steps: `stop` is asked before every slice and once more
// before the rename, `progress` is told the bytes written after every slice.
// A stopped or failed write leaves no temporary file.
WriteOutcome WriteReport(ReportFileWriter& writer, const std::function<bool()>& stop,
                         const std::function<void(std::uint64_t, std::uint64_t)>& progress);

}  // namespace velgor
