#pragma once

#include <chrono>
#include <cstdint>
#include <functional>

#include "flush_schedule.h"

namespace velgor {

// Milliseconds from any fixed start; the window reads the coarse clock,
// tests drive their own.
using PumpClock = std::function<std::int64_t()>;

PumpClock SteadyPumpClock();

// Decides what an event pump of a run does beyond delivering the events that
// are posted. A run pumps up to a million times a second; showing collected
// report text, repainting the indicator and asking the window system for new
// input each time would cost more than the run itself, and no one can see or
// click faster than this.
class PumpSchedule {
  public:
    // Collected text is shown and the indicator's text refreshed this often,
    // as the report command hands its output on.
    static constexpr std::int64_t kRefreshMs = kFlushInterval.count();
    // The window system is asked for new input this often.
    static constexpr std::int64_t kPollMs = 1;

    struct Work {
        bool refresh = false;
        bool poll = false;
    };

    // What the pump at `nowMs` does. The first pump does everything.
    Work At(std::int64_t nowMs);

  private:
    Every refresh_{kFlushInterval};
    Every poll_{std::chrono::milliseconds(kPollMs)};
};

}  // namespace velgor
