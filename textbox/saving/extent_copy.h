#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "document/report_document.h"

namespace velgor {

// Copies stretches of one file to another, a slice at a time, in the kernel
// where it can (copy_file_range: no byte passes through this process, and
// a file system may share the blocks instead of copying them), else through
// a buffer. For saving a report whose blocks rest in their file.
class ExtentCopy {
  public:
    static constexpr std::size_t kSliceBytes = std::size_t{16} << 20;

    // `from` must stay open while copying.
    ExtentCopy(int from, std::vector<ReportDocument::FileExtent> extents);

    // Appends the next slice to `to` at its file offset. False with the
    // errno in Error() when reading or writing fails; EIO when the source
    // ends early.
    bool CopySlice(int to);
    bool Done() const { return next_ == extents_.size(); }
    std::uint64_t Copied() const { return copied_; }
    std::uint64_t Total() const { return total_; }
    int Error() const { return error_; }

  private:
    bool CopyThroughBuffer(int to, std::uint64_t offset, std::size_t bytes);
    bool Fail(int error);

    int from_;
    std::vector<ReportDocument::FileExtent> extents_;
    std::size_t next_ = 0;            // the extent being copied
    std::uint64_t doneInExtent_ = 0;  // its bytes copied
    std::uint64_t copied_ = 0;
    std::uint64_t total_ = 0;
    bool inKernel_ = true;
    int error_ = 0;
};

}  // namespace velgor
