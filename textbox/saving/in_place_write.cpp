/*
 * Reserves room, copies from offset 0 in slices, then cuts and flushes, stopping at the first
 * error.
 */
#include "saving/in_place_write.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "saving/extent_copy.h"

namespace velgor {

namespace {

// A file system that cannot set room aside is written without.
bool CannotReserve(int errorNumber) {
    return errorNumber == EOPNOTSUPP || errorNumber == ENOSYS || errorNumber == EINVAL;
}

}  // namespace

int WriteInPlace(int from, std::uint64_t bytes, int to) {
    // The file keeps its length here, so a failure leaves the old text whole.
    if (bytes > 0 && fallocate(to, FALLOC_FL_KEEP_SIZE, 0, static_cast<off_t>(bytes)) != 0 &&
        !CannotReserve(errno)) {
        return errno;
    }
    ExtentCopy copy(from, {{0, bytes}});
    while (!copy.Done()) {
        if (!copy.CopySlice(to)) {
            return copy.Error();
        }
    }
    // Cut only after the copy, to drop what a longer old text leaves behind.
    if (ftruncate(to, static_cast<off_t>(bytes)) != 0 || fsync(to) != 0) {
        return errno;
    }
    return 0;
}

}  // namespace velgor
