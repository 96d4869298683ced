#include "pump_schedule.h"

#include <chrono>

namespace velgor {

PumpClock SteadyPumpClock() {
    return [] {
        const auto now = std::chrono::steady_clock::now().time_since_epoch();
        return static_cast<std::int64_t>(
            std::chrono::duration_cast<std::chrono::milliseconds>(now).count());
    };
}

PumpSchedule::Work PumpSchedule::At(std::int64_t nowMs) {
    Work work;
    work.refresh = !started_ || nowMs - lastRefresh_ >= kRefreshMs;
    work.poll = !started_ || nowMs - lastPoll_ >= kPollMs;
    started_ = true;
    if (work.refresh) {
        lastRefresh_ = nowMs;
    }
    if (work.poll) {
        lastPoll_ = nowMs;
    }
    return work;
}

}  // namespace velgor
