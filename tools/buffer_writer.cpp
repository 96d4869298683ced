/*
 * Passes buffers round between a caller and one writing thread: Exchange queues a full one in
 * handed_ and takes an empty one from free_, and Work does the reverse. One mutex guards both
 * lists and the flags, and one condition variable serves every wait, hence notify_all throughout.
 */
#include "buffer_writer.h"

#include <utility>

namespace velgor {

BufferWriter::BufferWriter(WriteCall write) : write_(std::move(write)) {
    // Counts from 1 because the caller brings the first buffer itself: with kBuffers at 4, three
    // are made here.
    for (std::size_t k = 1; k < kBuffers; ++k) {
        free_.emplace_back().reserve(kBufferSize);
    }
    thread_ = std::thread([this] { Work(); });
}

BufferWriter::~BufferWriter() {
    {
        const std::lock_guard lock(mutex_);
        // Work looks at the queue before it ends, so buffers still queued are dealt with before
        // join() returns.
        ending_ = true;
    }
    changed_.notify_all();
    thread_.join();
}

std::vector<char> BufferWriter::Exchange(std::vector<char> full) {
    std::unique_lock lock(mutex_);
    handed_.push_back(std::move(full));
    changed_.notify_all();
    changed_.wait(lock, [this] { return !free_.empty(); });
    std::vector<char> empty = std::move(free_.back());
    free_.pop_back();
    return empty;
}

int BufferWriter::Wait() {
    std::unique_lock lock(mutex_);
    // An empty queue is not enough: the buffer being written has already left it.
    changed_.wait(lock, [this] { return handed_.empty() && !writing_; });
    return Error();
}

void BufferWriter::Work() {
    std::unique_lock lock(mutex_);
    for (;;) {
        changed_.wait(lock, [this] { return ending_ || !handed_.empty(); });
        if (handed_.empty()) {
            return;  // ending, with everything written
        }
        std::vector<char> buffer = std::move(handed_.front());
        handed_.pop_front();
        writing_ = true;
        // Unlocked during the write, so that Exchange can go on queueing.
        lock.unlock();
        if (Error() == 0) {
            const int error = write_(std::string_view(buffer.data(), buffer.size()));
            if (error != 0) {
                error_.store(error, std::memory_order_release);
            }
        }
        buffer.clear();
        lock.lock();
        writing_ = false;
        free_.push_back(std::move(buffer));
        changed_.notify_all();
    }
}

}  // namespace velgor
