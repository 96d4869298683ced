#pragma once

#include <chrono>
#include <ctime>
#include <utility>

namespace velgor {

// How often collected output is handed on during a run, by the report
// command to its standard output and by the window to its text box: no one
// reads faster, and doing it at every pump would cost more than the run.
inline constexpr std::chrono::milliseconds kFlushInterval{50};

// Due at the first asking, and then whenever `interval` has passed since the
// last time it was due; the times are the caller's, from any fixed moment.
class Every {
  public:
    explicit constexpr Every(std::chrono::nanoseconds interval) : interval_(interval) {}

    // True when due at `now`, which counts as the last time from then on.
    bool Due(std::chrono::nanoseconds now) {
        if (started_ && now - last_ < interval_) {
            return false;
        }
        started_ = true;
        last_ = now;
        return true;
    }

  private:
    std::chrono::nanoseconds interval_;
    std::chrono::nanoseconds last_{};
    bool started_ = false;
};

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

    FlushSchedule(Clock clock, Duration interval) : clock_(std::move(clock)), every_(interval) {}

    // Asked at a pump that finds output waiting: true when it should go out
    // now, which counts as the last time from then on.
    bool Due() { return every_.Due(clock_.now()); }

  private:
    Clock clock_;
    Every every_;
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
