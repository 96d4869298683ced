#include "output_file.h"

#include <poll.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>

namespace velgor {

namespace {

// A descriptor that a parent set non-blocking takes nothing while its
// reader lags behind; waiting until it takes more is what a blocking one
// would have done. 0, or the errno of a failed wait.
int WaitUntilWritable(int fd) {
    pollfd wanted{fd, POLLOUT, 0};
    while (::poll(&wanted, 1, -1) < 0) {
        if (errno != EINTR) {
            return errno;
        }
    }
    // POLLERR or POLLHUP: the next write names the cause.
    return 0;
}

}  // namespace

void OutputFile::Write(std::string_view text) {
    if (Failed()) {
        return;
    }
    if (buffer_.size() + text.size() > kCapacity) {
        if (!Flush()) {
            return;
        }
        // A piece as large as the buffer gains nothing from a copy.
        if (text.size() >= kCapacity) {
            WriteOut(text);
            return;
        }
    }
    buffer_.insert(buffer_.end(), text.begin(), text.end());
}

bool OutputFile::Flush() {
    if (!buffer_.empty()) {
        WriteOut(std::string_view(buffer_.data(), buffer_.size()));
        buffer_.clear();
    }
    return !Failed();
}

void OutputFile::WriteOut(std::string_view bytes) {
    while (!bytes.empty() && !Failed()) {
        const ssize_t written = ::write(fd_, bytes.data(), bytes.size());
        if (written > 0) {
            bytes.remove_prefix(static_cast<std::size_t>(written));
        } else {
            Retry(written);
        }
    }
}

bool OutputFile::Retry(long written) {
    if (written < 0 && errno == EINTR) {
        return true;
    }
    if (written < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
        error_ = WaitUntilWritable(fd_);
        return !Failed();
    }
    // write(2) gives 0 for a non-empty request only on devices that take
    // nothing more; retrying would spin.
    error_ = written == 0 ? EIO : errno;
    return false;
}

void OutputFile::WritePieces(std::span<const std::string_view> pieces) {
    if (!Flush()) {
        return;
    }
    std::vector<iovec>& vectors = vectors_;
    vectors.clear();
    for (const std::string_view piece : pieces) {
        if (!piece.empty()) {
            // writev(2) only reads the bytes.
            vectors.push_back({const_cast<char*>(piece.data()), piece.size()});
        }
    }
    std::size_t at = 0;
    while (at < vectors.size() && !Failed()) {
        const int count = static_cast<int>(std::min<std::size_t>(vectors.size() - at, IOV_MAX));
        const ssize_t written = ::writev(fd_, vectors.data() + at, count);
        if (written <= 0) {
            Retry(written);
            continue;
        }
        // Step past what went out; a piece written in part goes on from there.
        auto left = static_cast<std::size_t>(written);
        while (left > 0 && left >= vectors[at].iov_len) {
            left -= vectors[at].iov_len;
            ++at;
        }
        if (left > 0) {
            vectors[at].iov_base = static_cast<char*>(vectors[at].iov_base) + left;
            vectors[at].iov_len -= left;
        }
    }
}

}  // namespace velgor
