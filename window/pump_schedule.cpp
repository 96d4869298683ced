#include "pump_schedule.h"

#include <ctime>

namespace velgor {

PumpClock SteadyPumpClock() {
    // The coarse clock ticks every few milliseconds, which is all a pump
    // needs, and is read several times faster than the precise one: its
    // reading was a tenth of the window's run.
    return [] {
        timespec now{};
        clock_gettime(CLOCK_MONOTONIC_COARSE, &now);
        return static_cast<std::int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1'000'000;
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
