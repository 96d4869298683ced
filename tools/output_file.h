#pragma once

#include <sys/uio.h>

#include <cstddef>
#include <span>
#include <string_view>
#include <vector>

#include "machine/processor_count.h"

namespace velgor {

// Buffered output to a file descriptor that notices a failed write at once
// and keeps its cause. After a failure everything further is dropped, so a
// caller can check once, when it is convenient. A non-blocking descriptor
// is waited for while it takes nothing, as a blocking one would block.
class OutputFile {
  public:
    static constexpr std::size_t kCapacity = std::size_t{64} * 1024;

    // The kind of file the descriptor is decides how large a write it takes
    // best.
    explicit OutputFile(int fd);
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
    // What handing the bytes on costs: nothing for /dev/null.
    Destination Kind() const { return kind_; }
    // The most bytes one WritePieces system call hands over.
    std::size_t MostPerCall() const { return mostPerCall_; }
    bool Failed() const { return error_ != 0; }
    // The errno of the first failed write, 0 while none has failed.
    int Error() const { return error_; }

  private:
    void WriteOut(std::string_view bytes);
    // How many of the vectors from `at` on one call takes: up to
    // MostPerCall() bytes, at least one vector.
    int NextCall(std::size_t at) const;

    int fd_;
    int error_ = 0;
    Destination kind_ = Destination::Copies;
    std::size_t mostPerCall_;
    std::vector<char> buffer_;
    std::vector<iovec> vectors_;  // kept for its room
};

}  // namespace velgor
