#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <string_view>
#include <thread>
#include <vector>

namespace velgor {

// Writes full buffers on a thread of its own, in the order they are handed
// over, so that the caller goes on filling the next one meanwhile. There are
// kBuffers of them, one being filled and the others waiting or being
// written: memory stays bounded, and the caller waits only when all are
// handed over. After a failed write the buffers still handed over are
// dropped and come back empty.
class BufferWriter {
  public:
    static constexpr std::size_t kBuffers = 4;
    static constexpr std::size_t kBufferSize = std::size_t{256} * 1024;
    // Writes all of the bytes: 0, or the errno that ended the writing.
    using WriteCall = std::function<int(std::string_view)>;

    explicit BufferWriter(WriteCall write);
    ~BufferWriter();
    BufferWriter(const BufferWriter&) = delete;
    BufferWriter& operator=(const BufferWriter&) = delete;

    // Hands `full` over to be written after those before it, and gives back
    // an empty buffer, waiting while none is free.
    std::vector<char> Exchange(std::vector<char> full);
    // Waits until everything handed over is written or dropped; the error.
    int Wait();
    // The errno of the failed write, 0 while none has failed.
    int Error() const { return error_.load(std::memory_order_acquire); }

  private:
    void Work();

    WriteCall write_;
    std::atomic<int> error_{0};
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<std::vector<char>> handed_;  // in order, waiting to be written
    std::vector<std::vector<char>> free_;
    bool writing_ = false;
    bool ending_ = false;
    std::thread thread_;
};

}  // namespace velgor
