#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string_view>

#include "text/report_texts.h"

namespace velgor {

// How a run ended.
enum class RunOutcome {
    Completed,           // the range is done (an empty range included)
    Interrupted,         // a checkpoint found the interruption request set
    NegativeStart,       // refused before anything happened
    LastNumberTooLarge,  // refused before anything happened
    AlreadyRunning,      // asked for while a run is active: ignored
    OutOfMemory,         // memory ran out on a worker; the report ends early
};

// About how many values of b one span of outer roots holds, so that the
// handing over of spans between threads costs little beside the listing.
inline constexpr std::int64_t kValuesPerUnit = std::int64_t{1} << 13;

struct RunOptions {
    // Threads that list the outer roots of large numbers ahead of the run;
    // with fewer than two the run stays on its own thread.
    unsigned workers = 1;
    std::int64_t valuesPerUnit = kValuesPerUnit;
    // Called on a worker just before it lists unit `index` (in the order of
    // the report), `again` when the unit is a late one listed a second time:
    // lets a test hold a worker as the scheduler might.
    std::function<void(std::size_t index, bool again)> beforeListing = nullptr;
    // Every line ends in LF instead of CR LF, written so by whoever lists it.
    bool lineFeedOnly = false;
};

// The text that ends each line of a run with these options.
inline std::string_view LineBreakOf(const RunOptions& options) {
    return options.lineFeedOnly ? texts::kLineFeed : texts::kLineBreak;
}

}  // namespace velgor
