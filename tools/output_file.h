#pragma once

#include <sys/uio.h>

#include <cstddef>
#include <span>
#include <string_view>
#include <vector>

namespace velgor {

// Buffered output to a file descriptor that notices a failed write at once
// and keeps its cause. After a failure everything further is dropped, so a
// caller can check once, when it is convenient. A non-blocking descriptor
// is waited for while it takes nothing, as a blocking one would block.
class OutputFile {
  public:
    static constexpr std::size_t kCapacity = std::size_t{64} * 1024;

    explicit OutputFile(int fd) : fd_(fd) { buffer_.reserve(kCapacity); }
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    // Buffers `text`, writing out first whatever would overflow the buffer.
    void Write(std::string_view text);

    // Writes out what is buffered and then the pieces, straight from where
    // they stand, as few system calls as the kernel allows.
    void WritePieces(std::span<const std::string_view> pieces);

    // Writes out everything buffered; false once any write has failed.
    bool Flush();

    bool HasPending() const { return !buffer_.empty(); }
    bool Failed() const { return error_ != 0; }
    // The errno of the first failed write, 0 while none has failed.
    int Error() const { return error_; }

  private:
    void WriteOut(std::string_view bytes);
    // False when the error is final; true to try again.
    bool Retry(long written);

    int fd_;
    int error_ = 0;
    std::vector<char> buffer_;
    std::vector<iovec> vectors_;  // kept for its room
};

}  // namespace velgor
