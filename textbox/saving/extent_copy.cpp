/*
 * Copies the extents in order, at most one slice per CopySlice call, so that the caller can act
 * between calls. What copy_file_range leaves of a slice goes through the buffer. The position
 * moves on only when the whole slice is written.
 */
#include "saving/extent_copy.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string>
#include <string_view>
#include <utility>

#include "write_all.h"

namespace velgor {

ExtentCopy::ExtentCopy(int from, std::vector<ReportDocument::FileExtent> extents)
    : from_(from), extents_(std::move(extents)) {
    for (const ReportDocument::FileExtent& extent : extents_) {
        total_ += extent.bytes;
    }
}

bool ExtentCopy::CopySlice(int to) {
    if (Done()) {
        return true;
    }
    const ReportDocument::FileExtent& extent = extents_[next_];
    // A slice ends with its extent: 40 MiB go as 16, 16 and 8.
    const auto bytes = static_cast<std::size_t>(
        std::min<std::uint64_t>(extent.bytes - doneInExtent_, kSliceBytes));
    const std::uint64_t offset = extent.offset + doneInExtent_;
    std::size_t done = 0;
    while (inKernel_ && done < bytes) {
        // Passing an offset of its own leaves the file position of from_ alone, while `to` moves
        // on by its own.
        auto in = static_cast<off_t>(offset + done);
        const ssize_t moved = copy_file_range(from_, &in, to, nullptr, bytes - done, 0);
        if (moved > 0) {
            done += static_cast<std::size_t>(moved);
        } else if (moved == 0) {
            // The source ended within the extent; going on would loop forever.
            return Fail(EIO);
        } else if (errno == EXDEV || errno == EINVAL || errno == ENOSYS || errno == EOPNOTSUPP) {
            inKernel_ = false;  // not between these files: the buffer from now on
        } else if (errno != EINTR) {
            return Fail(errno);
        }
    }
    if (done < bytes && !CopyThroughBuffer(to, offset + done, bytes - done)) {
        return false;
    }
    copied_ += bytes;
    doneInExtent_ += bytes;
    // An empty extent also gets here, with 0 bytes, and is passed over.
    if (doneInExtent_ == extent.bytes) {
        ++next_;
        doneInExtent_ = 0;
    }
    return true;
}

bool ExtentCopy::CopyThroughBuffer(int to, std::uint64_t offset, std::size_t bytes) {
    // At most 1 MiB, used again for each read.
    std::string buffer(std::min<std::size_t>(bytes, std::size_t{1} << 20), '\0');
    while (bytes > 0) {
        const ssize_t got =
            pread(from_, buffer.data(), std::min(bytes, buffer.size()), static_cast<off_t>(offset));
        if (got <= 0) {
            if (got < 0 && errno == EINTR) {
                continue;
            }
            return Fail(got == 0 ? EIO : errno);
        }
        if (const int error =
                WriteAll(to, std::string_view(buffer.data(), static_cast<std::size_t>(got)));
            error != 0) {
            return Fail(error);
        }
        offset += static_cast<std::uint64_t>(got);
        bytes -= static_cast<std::size_t>(got);
    }
    return true;
}

bool ExtentCopy::Fail(int error) {
    error_ = error;
    return false;
}

}  // namespace velgor
