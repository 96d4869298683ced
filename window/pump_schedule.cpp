#include "pump_schedule.h"

namespace velgor {

PumpClock SteadyPumpClock() {
    // The coarse clock ticks every few milliseconds, which is all a pump
    // needs, and is read several times faster than the precise one: its
    // reading was a tenth of the window's run. Whole milliseconds, so that
    // every tick of a 1 ms kernel tick counts as one for the poll.
    return
        [] { return std::chrono::floor<std::chrono::milliseconds>(CoarseClock{}.now()).count(); };
}

PumpSchedule::Work PumpSchedule::At(std::int64_t nowMs) {
    const std::chrono::milliseconds now(nowMs);
    return {.refresh = refresh_.Due(now), .poll = poll_.Due(now)};
}

}  // namespace velgor
