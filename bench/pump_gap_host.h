#pragma once

#include <chrono>
#include <string>

#include "sink_host.h"

namespace velgor::bench {

// A sink that times the gaps between event pumps (from the run's start to
// the first, and from the last to the run's end as well) and can ask for an
// interruption after a given number of pumps, to run a bounded stretch of
// a large number.
class PumpGapHost final : public SinkHost {
  public:
    using Clock = std::chrono::steady_clock;

    PumpGapHost(std::string start, std::string last, int pumpsBeforeStop)
        : SinkHost(std::move(start), std::move(last)), pumpsBeforeStop_(pumpsBeforeStop) {}

    void SetIndicatorVisible(bool /*visible*/) override { Mark(); }
    std::string InterruptionRequest() const override {
        return pumps_ >= pumpsBeforeStop_ ? "1" : "0";
    }
    void PumpEvents() override {
        Mark();
        ++pumps_;
    }

    double LongestGapMs() const {
        return std::chrono::duration<double, std::milli>(longest_).count();
    }

  private:
    void Mark() {
        const Clock::time_point now = Clock::now();
        if (started_) {
            longest_ = std::max(longest_, now - last_);
        }
        started_ = true;
        last_ = now;
    }

    int pumpsBeforeStop_;
    int pumps_ = 0;
    bool started_ = false;
    Clock::time_point last_;
    Clock::duration longest_{};
};

}  // namespace velgor::bench
