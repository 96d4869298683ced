#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "extent_copy.h"

namespace velgor {

// Writes a text to a file so that a file under the chosen name is either
// left as it was or holds the whole text: the text goes to a new file in the
// target's folder, which then takes the target's name; when it replaces a
// file it is flushed to the disk first. Where the file system allows it the
// new file has no name until then (O_TMPFILE), so a save that is killed
// leaves nothing behind; elsewhere it has a short hidden name, and such
// files of processes that are gone are removed when the next save starts
// there. A target that is not a regular file (a named pipe, a device) is
// refused, never replaced. The steps are separate so that a caller can
// write slice by slice, report progress and stop between slices.
//
// Error messages are German and whole sentences, ready to show.
class ReportFileWriter {
  public:
    static constexpr std::size_t kSliceBytes = std::size_t{1} << 20;
    // Slices written and not yet waited for (see PassSliceToDisk).
    static constexpr std::size_t kSlicesOnTheirWay = 4;

    enum class Temporary { kUnnamedWherePossible, kNamed };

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

    // Creates the temporary file.
    bool Begin();
    // Writes the next slice of the text.
    bool WriteSlice();
    bool AllWritten() const { return copy_ ? copy_->Done() : written_ == text_.size(); }
    // Once AllWritten(): flushes the temporary file to the disk if it replaces
    // a file, and renames it over the target.
    bool Commit();
    // Gives up: closes and removes the temporary file.
    void Abandon();

    std::uint64_t Written() const { return copy_ ? copy_->Copied() : written_; }
    std::uint64_t Total() const { return copy_ ? copy_->Total() : text_.size(); }
    const std::string& Error() const { return error_; }

  private:
    bool CreateTemporaryFile();
    bool CreateNamedTemporaryFile();
    bool NameUnnamedFile();
    bool WriteTextSlice();
    bool PassSliceToDisk();
    bool Fail(int errorNumber);
    bool Fail(const std::string& cause);
    bool CloseFile();

    std::string target_;
    std::string folder_;
    std::string_view text_;
    Temporary temporary_;
    std::unique_ptr<ExtentCopy> copy_;
    std::string temporaryPath_;
    std::string error_;
    std::size_t written_ = 0;
    std::deque<std::uint64_t> slicesOnTheirWay_;  // where each ends
    std::uint64_t onDisk_ = 0;                    // bytes waited for
    int fd_ = -1;
    bool replacing_ = false;  // a file of that name exists
};

enum class WriteOutcome { kSaved, kFailed, kStopped };

// All of a writer's steps: `stop` is asked before every slice and once more
// before the rename, `progress` is told the bytes written after every slice.
// A stopped or failed write leaves no temporary file.
WriteOutcome WriteReport(ReportFileWriter& writer, const std::function<bool()>& stop,
                         const std::function<void(std::uint64_t, std::uint64_t)>& progress);

}  // namespace velgor
