#pragma once

#include <chrono>
#include <ctime>
#include <utility>

namespace velgor {

// When the report command hands its buffered output on at an event pump: at
// the first pump that finds output waiting, so that the first header shows
// at once, and then whenever `interval` has passed since the last time, so
// that a slow number's lines do not wait for a full buffer. The clock is a
// parameter so that tests can drive it; its now() gives the time since any
// fixed moment.
template <typename Clock>
class FlushSchedule {
  public:
    using Duration = std::chrono::nanoseconds;

    FlushSchedule(Clock clock, Duration interval) : clock_(std::move(clock)), interval_(interval) {}

    // Asked at a pump that finds output waiting: true when it should go out
    // now, which counts as the last time from then on.
    bool Due() {
        const Duration now = clock_.now();
        if (started_ && now - last_ < interval_) {
            return false;
        }
        started_ = true;
        last_ = now;
        return true;
    }

  private:
    Clock clock_;
    Duration interval_;
    Duration last_{};
    bool started_ = false;
};

// The monotonic clock at the resolution of the kernel's tick (a few ms),
// which is plenty for a 50 ms schedule and costs a quarter of the precise
// clock: the schedule is asked at nearly every pump, millions of times a
// second for small numbers.
struct CoarseClock {
    std::chrono::nanoseconds now() const {
        timespec time{};
        clock_gettime(CLOCK_MONOTONIC_COARSE, &time);
        return std::chrono::seconds(time.tv_sec) + std::chrono::nanoseconds(time.tv_nsec);
    }
};

}  // namespace velgor
