#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace velgor {

// Writes stretches of a file on a thread of its own, so that whoever fills
// the file does not wait for the kernel's copy into its pages, which for a
// large report took more of the filling thread's time than anything else.
// The stretches stay in memory until they are written; after a write has
// failed nothing more is written, and every stretch handed on stays, so
// nothing is lost. Without a thread (none could be started) each stretch is
// written as it is handed on.
//
// All calls but the thread's own come from one thread.
class WriteBehind {
  public:
    // Stretches handed on and not yet written, at most: the filling thread
    // waits for room beyond them.
    static constexpr std::size_t kQueued = 32;

    explicit WriteBehind(int fd);
    ~WriteBehind();
    WriteBehind(const WriteBehind&) = delete;
    WriteBehind& operator=(const WriteBehind&) = delete;

    // Takes `bytes` to be written at `offset`, and leaves `bytes` empty with
    // memory of an earlier stretch, ready for the next one.
    void Hand(std::uint64_t offset, std::string& bytes);
    // Waits until everything handed on is written; the errno of the first
    // failed write, 0 when none failed.
    int Drain();
    // The errno of the first failed write so far, 0 when none has failed.
    int Failure() const;
    // Forgets a failed write, so that the stretches kept are written again
    // (the disk may have room by now), and waits for them as Drain() does.
    int Retry();
    // Copies the part of [offset, offset + count) that stretches not yet
    // written hold into `out` (which stands for offset); returns where the
    // file itself must be read, [offset, the returned end).
    std::uint64_t CopyQueued(std::uint64_t offset, std::size_t count, char* out) const;
    // Waits for the write under way, then forgets every stretch and any
    // failure, and writes to `fd` from now on.
    void Restart(int fd);

  private:
    struct Stretch {
        std::uint64_t offset;
        std::string bytes;
    };

    void Run();
    void WriteFront();

    int fd_;
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<Stretch> queued_;  // the front is being written
    std::vector<std::string> spare_;
    int failure_ = 0;
    bool writing_ = false;
    bool stopping_ = false;
    std::thread thread_;
};

}  // namespace velgor
