#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "counts/square_counts.h"

namespace velgor {

// Where the table of counts goes.
class CountSink {
  public:
    virtual ~CountSink() = default;
    // Takes a piece of the table, in order.
    virtual void Write(std::string_view text) = 0;
    // Asked after the header and after each batch of rows: the moment to
    // hand the output on.
    virtual void Pump() = 0;
    // Whether a write has failed: the run then ends at once.
    virtual bool Failed() const = 0;
    // How much of the run is done, 0..1, from the calling thread now and
    // then, also while a single large number is being counted.
    virtual void Progress(double /*done*/) {}
};

enum class CountOutcome {
    Completed,
    WriteFailed,
    OutOfMemory,
};

struct CountOptions {
    // Threads that count, the calling one included; below two it counts
    // alone.
    unsigned threads = 1;
    std::string_view lineBreak = "\n";
};

// The table's header: "n" and the four group names as the report's labels
// write them, separated by tabs.
std::string CountsHeader(std::string_view lineBreak);

// One row: n and its four counts.
void AppendCountsRow(std::string& text, std::int64_t n, const GroupCounts& counts,
                     std::string_view lineBreak);

// The counts of one n, 0 <= n <= kLargestCounted, on this thread.
GroupCounts CountsOf(std::int64_t n);

// The header and a row for every n of first..last (none when first > last),
// 0 <= first, last <= kLargestCounted.
CountOutcome WriteCounts(CountSink& sink, std::int64_t first, std::int64_t last,
                         const CountOptions& options);

}  // namespace velgor
