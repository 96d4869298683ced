#include "output_file.h"

#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <new>
#include <system_error>

#include "write_all.h"

namespace velgor {

namespace {

// Writes of a megabyte or more into a file on ext4 took 2.5 to 4 times as
// long as writes of 64 to 256 KB: 4.44 GB in 2.7-4.4 s at 1 MB, 0.8-1.6 s
// at 256 KB. The report of 999999999 took 2.5 times as long as a plain
// writer of 256 KB pieces when written 10 MB a call, 1.1 times at 256 KB.
// Into a pipe the size of a call made no difference (128 KB to 10 MB, 2.3
// to 2.5 s; 64 KB to all at once, 2.7 to 2.8 s), where the bytes come from
// did (below). Into anything else a call takes all there is.
constexpr std::size_t kMostIntoAFile = std::size_t{256} * 1024;
constexpr std::size_t kNoLimit = std::size_t{1} << 40;

// A pipe's writer copies the bytes in while the pipe is locked against its
// reader. The workers' texts come from other processors' caches, which made
// that copy slow and kept the reader waiting; copied first into a buffer
// small enough to stay in this processor's cache, they go in quickly.
// 999999999 into `| cat` took 0.81 times as long (2147483647 0.87) with
// 128 KB (OutputFile::kPipeStage), against 64 KB, 256 KB and none; the
// one-thread listing's 256 KB buffers, from the listing thread's cache,
// 0.83 times for 1..30000. All of `pieces` in writes of a stage each:
// 0 or the errno.
int WriteThroughStage(int fd, std::span<const std::string_view> pieces, std::vector<char>& stage) {
    constexpr std::size_t kStage = OutputFile::kPipeStage;
    stage.reserve(kStage);
    stage.clear();
    int error = 0;
    for (std::string_view piece : pieces) {
        while (!piece.empty() && error == 0) {
            const std::size_t length = std::min(piece.size(), kStage - stage.size());
            stage.insert(stage.end(), piece.begin(), piece.begin() + length);
            piece.remove_prefix(length);
            if (stage.size() == kStage) {
                error = WriteAll(fd, std::string_view(stage.data(), stage.size()), fd);
                stage.clear();
            }
        }
    }
    if (error == 0) {
        error = WriteAll(fd, std::string_view(stage.data(), stage.size()), fd);
    }
    stage.clear();
    return error;
}

bool IsDevNull(const struct stat& status) {
    struct stat null {};
    return S_ISCHR(status.st_mode) && ::stat("/dev/null", &null) == 0 && S_ISCHR(null.st_mode) &&
           status.st_rdev == null.st_rdev;
}

}  // namespace

OutputFile::OutputFile(int fd) : fd_(fd), mostPerCall_(kNoLimit) {
    buffer_.reserve(kCapacity);
    struct stat status {};
    if (::fstat(fd, &status) != 0) {
        return;
    }
    if (S_ISREG(status.st_mode)) {
        mostPerCall_ = kMostIntoAFile;
    }
    if (IsDevNull(status)) {
        kind_ = Destination::Free;
    }
    if (S_ISFIFO(status.st_mode)) {
        kind_ = Destination::Pipe;
        mostPerCall_ = kPipeStage;
    }
}

OutputFile::~OutputFile() = default;

void OutputFile::WriteOnAThreadOfItsOwn() {
    if (writer_ || !Flush()) {
        return;
    }
    try {
        const int fd = fd_;
        const bool pipe = kind_ == Destination::Pipe;
        writer_ = std::make_unique<BufferWriter>(
            [fd, pipe, stage = std::vector<char>()](std::string_view bytes) mutable {
                if (!pipe) {
                    return WriteAll(fd, bytes, fd);
                }
                const std::string_view whole[] = {bytes};
                return WriteThroughStage(fd, whole, stage);
            });
        buffer_.reserve(BufferWriter::kBufferSize);
    } catch (const std::system_error&) {
        writer_.reset();  // no thread to be had: written here, as before
    } catch (const std::bad_alloc&) {
        writer_.reset();
    }
}

int OutputFile::Error() const {
    if (error_ == 0 && writer_) {
        return writer_->Error();
    }
    return error_;
}

void OutputFile::Write(std::string_view text) {
    if (Failed()) {
        return;
    }
    if (writer_) {
        HandOver(text);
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

void OutputFile::HandOver(std::string_view text) {
    while (buffer_.size() + text.size() > BufferWriter::kBufferSize) {
        const std::size_t room = BufferWriter::kBufferSize - buffer_.size();
        buffer_.insert(buffer_.end(), text.begin(), text.begin() + room);
        text.remove_prefix(room);
        buffer_ = writer_->Exchange(std::move(buffer_));
    }
    buffer_.insert(buffer_.end(), text.begin(), text.end());
}

void OutputFile::HandOn() {
    if (!writer_) {
        Flush();
    } else if (!buffer_.empty()) {
        buffer_ = writer_->Exchange(std::move(buffer_));
    }
}

bool OutputFile::Flush() {
    if (writer_) {
        HandOn();
        writer_->Wait();
        return !Failed();
    }
    if (!buffer_.empty()) {
        WriteOut(std::string_view(buffer_.data(), buffer_.size()));
        buffer_.clear();
    }
    return !Failed();
}

// A descriptor that a parent set non-blocking takes nothing while its
// reader lags behind: the writes wait for it, as a blocking one would.
void OutputFile::WriteOut(std::string_view bytes) {
    if (!Failed()) {
        error_ = WriteAll(fd_, bytes, fd_);
    }
}

void OutputFile::WritePieces(std::span<const std::string_view> pieces) {
    if (!Flush()) {
        return;
    }
    if (kind_ == Destination::Pipe) {
        error_ = WriteThroughStage(fd_, pieces, stage_);
        return;
    }
    std::vector<iovec>& vectors = vectors_;
    vectors.clear();
    for (std::string_view piece : pieces) {
        // No vector longer than a call takes, so that each call is one run
        // of whole vectors.
        while (!piece.empty()) {
            const std::size_t length = std::min(piece.size(), mostPerCall_);
            // writev(2) only reads the bytes.
            vectors.push_back({const_cast<char*>(piece.data()), length});
            piece.remove_prefix(length);
        }
    }
    std::size_t total = 0;
    for (const iovec& vector : vectors) {
        total += vector.iov_len;
    }
    std::size_t at = 0;
    std::size_t passed = 0;  // the bytes of the vectors before `at`, and of the cut one
    error_ = WriteAll(total, fd_, [&](std::size_t done) {
        // Step past what went out; a piece written in part goes on from there.
        std::size_t left = done - passed;
        while (left > 0 && left >= vectors[at].iov_len) {
            left -= vectors[at].iov_len;
            ++at;
        }
        if (left > 0) {
            vectors[at].iov_base = static_cast<char*>(vectors[at].iov_base) + left;
            vectors[at].iov_len -= left;
        }
        passed = done;
        return ::writev(fd_, vectors.data() + at, NextCall(at));
    });
}

int OutputFile::NextCall(std::size_t at) const {
    const std::size_t end = std::min(vectors_.size(), at + IOV_MAX);
    std::size_t bytes = vectors_[at].iov_len;
    std::size_t next = at + 1;
    while (next < end && bytes + vectors_[next].iov_len <= mostPerCall_) {
        bytes += vectors_[next].iov_len;
        ++next;
    }
    return static_cast<int>(next - at);
}

}  // namespace velgor
