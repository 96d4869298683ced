#pragma once

#include <sys/uio.h>

#include <cstddef>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

#include "buffer_writer.h"
#include "machine/processor_count.h"

namespace velgor {

// Buffered output to a file descriptor that notices a failed write at once
// and keeps its cause. After a failure everything further is dropped, so a
// caller can check once, when it is convenient. A non-blocking descriptor
// is waited for while it takes nothing, as a blocking one would block.
class OutputFile {
  public:
    static constexpr std::size_t kCapacity = std::size_t{64} * 1024;
    // The most bytes one write into a pipe hands over.
    static constexpr std::size_t kPipeStage = std::size_t{128} * 1024;

    // The kind of file the descriptor is decides how large a write it takes
    // best.
    explicit OutputFile(int fd);
    ~OutputFile();
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    // From now on the buffered bytes are written on a thread of its own, in
    // BufferWriter's pieces, while the caller goes on; a failed write shows
    // in Failed() once that thread has met it. Stays as it was when no
    // thread can be started.
    void WriteOnAThreadOfItsOwn();

    // Buffers `text`, writing out first whatever would overflow the buffer.
    void Write(std::string_view text);

    // Hands what is buffered on to be written: at once, or to the writing
    // thread without waiting for it.
    void HandOn();

    // Writes out what is buffered and then the pieces: into a pipe through
    // a buffer of its own, into anything else straight from where they
    // stand, as few system calls as the kernel allows.
    void WritePieces(std::span<const std::string_view> pieces);

    // Writes out everything buffered, and waits for the writing thread to
    // write all it was handed; false once any write has failed.
    bool Flush();

    bool HasPending() const { return !buffer_.empty(); }
    // What handing the bytes on costs: nothing for /dev/null, a second copy
    // by the reader for a pipe.
    Destination Kind() const { return kind_; }
    // The most bytes one WritePieces system call hands over.
    std::size_t MostPerCall() const { return mostPerCall_; }
    bool Failed() const { return Error() != 0; }
    // The errno of the first failed write, 0 while none has failed.
    int Error() const;

  private:
    void WriteOut(std::string_view bytes);
    // Write() through the writing thread: every piece is copied, since its
    // bytes are the caller's only until the call returns.
    void HandOver(std::string_view text);
    // How many of the vectors from `at` on one call takes: up to
    // MostPerCall() bytes, at least one vector.
    int NextCall(std::size_t at) const;

    int fd_;
    int error_ = 0;
    Destination kind_ = Destination::Copies;
    std::size_t mostPerCall_;
    std::vector<char> buffer_;
    std::vector<iovec> vectors_;  // kept for its room
    std::vector<char> stage_;     // for the pipe's pieces, kept for its room
    std::unique_ptr<BufferWriter> writer_;
};

}  // namespace velgor
