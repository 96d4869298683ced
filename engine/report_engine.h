#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "number_slots.h"
#include "report_buffer.h"
#include "report_host.h"
#include "run_state.h"
#include "three_square_table.h"
#include "two_square_table.h"

namespace velgor {

enum class RunOutcome {
    Completed,           // the range is done (an empty range included)
    Interrupted,         // a checkpoint found the interruption request set
    NegativeStart,       // refused before anything happened
    LastNumberTooLarge,  // refused before anything happened
    AlreadyRunning,      // asked for while a run is active: ignored
};

// The message for a refused range, for the caller to show; empty otherwise.
std::string_view RefusalMessage(RunOutcome outcome);

// The range run: for every number from the start field's value up to the
// last-number field's, its prime factors and its sums of squares, appended
// to the host's report.
class ReportEngine {
  public:
    explicit ReportEngine(ReportHost& host) : host_(host), out_(host) {}

    RunOutcome Run();

    bool IsRunning() const { return running_; }
    const RunState& State() const { return state_; }

  private:
    RunOutcome RunRange(double start, double last);
    void AppendNumberBlockHead();
    void AppendPrimeFactors(std::int32_t& cofactor);
    bool AppendSquareSumListing();
    void AppendLinesWithOuterRoot(std::int64_t rest);
    void AppendLinesFromTwoSquareTable(std::int64_t rest);
    void AppendLine(std::int64_t b, std::int64_t c, std::int64_t d);
    bool Checkpoint();
    void PumpEvents();

    ReportHost& host_;
    ReportBuffer out_;
    RunState state_;
    bool running_ = false;
    // Made afresh for each run, sized by its last number: one of the two
    // tables, the three-square one for long runs of small numbers.
    std::optional<TwoSquareTable> twoSquares_;
    std::optional<ThreeSquareTable> threeSquares_;
    std::optional<NumberSlots> slots_;
    std::vector<TwoSquareTable::Table::Span> ways_;  // reused by each outer root
};

}  // namespace velgor
