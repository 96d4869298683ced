/*
 * Hand() queues stretches and WriteFront() writes them oldest first, called by the thread or, when
 * there is none, by the caller. One mutex guards the queue, the spare buffers and the flags; it is
 * not held during the write itself, so CopyQueued() can go on serving bytes not yet on file. One
 * condition variable wakes both sides: the thread for work, the caller for room, an empty queue or
 * a failure.
 */
#include "document/write_behind.h"

#include <algorithm>
#include <cstring>
#include <system_error>
#include <utility>

#include "write_all.h"

namespace velgor {

namespace {

constexpr std::size_t kSpares = 4;

}  // namespace

WriteBehind::WriteBehind(int fd) : fd_(fd) {
    try {
        thread_ = std::thread([this] { Run(); });
    } catch (const std::system_error&) {
        // No thread to be had: Hand() writes itself.
    }
}

WriteBehind::~WriteBehind() {
    {
        const std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    changed_.notify_all();
    if (thread_.joinable()) {
        thread_.join();
    }
}

void WriteBehind::Hand(std::uint64_t offset, std::string& bytes) {
    std::unique_lock lock(mutex_);
    // After a failure no write makes room, so waiting would never end; the queue may then grow
    // past kQueued.
    changed_.wait(lock, [this] { return queued_.size() < kQueued || failure_ != 0; });
    queued_.push_back({offset, std::move(bytes)});
    bytes = std::string();
    if (!spare_.empty()) {
        bytes = std::move(spare_.back());
        spare_.pop_back();
        bytes.clear();
    }
    if (!thread_.joinable()) {
        lock.unlock();
        WriteFront();
        return;
    }
    changed_.notify_all();
}

int WriteBehind::Drain() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return queued_.empty() || failure_ != 0; });
    return failure_;
}

int WriteBehind::Failure() const {
    const std::lock_guard lock(mutex_);
    return failure_;
}

// With offset 100 and count 50, a front at 120 returns 120: bytes 100 to 119 are on file. A front
// at 90 returns 100, nothing to read. This needs stretches handed on in rising order.
std::uint64_t WriteBehind::CopyQueued(std::uint64_t offset, std::size_t count, char* out) const {
    const std::lock_guard lock(mutex_);
    const std::uint64_t end = offset + count;
    for (const Stretch& stretch : queued_) {
        const std::uint64_t from = std::max(offset, stretch.offset);
        const std::uint64_t to = std::min(end, stretch.offset + stretch.bytes.size());
        if (from < to) {
            std::memcpy(out + (from - offset), stretch.bytes.data() + (from - stretch.offset),
                        static_cast<std::size_t>(to - from));
        }
    }
    // Stretches are written in the order handed on: all before the oldest
    // one still here is on file.
    return queued_.empty() ? end : std::clamp(queued_.front().offset, offset, end);
}

int WriteBehind::Retry() {
    {
        const std::lock_guard lock(mutex_);
        failure_ = 0;
    }
    changed_.notify_all();
    std::unique_lock lock(mutex_);
    while (!thread_.joinable() && !queued_.empty() && failure_ == 0) {
        lock.unlock();
        WriteFront();
        lock.lock();
    }
    lock.unlock();
    return Drain();
}

void WriteBehind::Restart(int fd) {
    std::unique_lock lock(mutex_);
    // WriteFront() uses the front stretch and the old descriptor without the mutex, so both must
    // stay while writing_ is set.
    changed_.wait(lock, [this] { return !writing_; });
    queued_.clear();
    failure_ = 0;
    fd_ = fd;
}

void WriteBehind::Run() {
    std::unique_lock lock(mutex_);
    for (;;) {
        changed_.wait(lock, [this] { return stopping_ || (!queued_.empty() && failure_ == 0); });
        // Stopping goes before queued work: stretches not yet begun are dropped unless Drain()
        // came first.
        if (stopping_) {
            return;
        }
        lock.unlock();
        WriteFront();
        lock.lock();
    }
}

// Writes the oldest stretch; the filling thread only ever adds at the back,
// which leaves the front where it is.
void WriteBehind::WriteFront() {
    std::unique_lock lock(mutex_);
    // Run() let go of the mutex before this call, so Restart() may have emptied the queue.
    if (queued_.empty() || failure_ != 0) {
        return;
    }
    Stretch& front = queued_.front();
    writing_ = true;
    const int fd = fd_;
    lock.unlock();
    const int error = WriteAllAt(fd, front.offset, front.bytes);
    lock.lock();
    writing_ = false;
    if (error != 0) {
        // The front stays queued, so Retry() writes it again from its start.
        failure_ = error;
    } else {
        if (spare_.size() < kSpares) {
            spare_.push_back(std::move(front.bytes));
        }
        queued_.pop_front();
    }
    changed_.notify_all();
}

}  // namespace velgor
