#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "report_buffer.h"
#include "report_host.h"
#include "run_state.h"
#include "square_sum_listing.h"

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

  private:
    RunOutcome RunRange(double start, double last);
    void AppendNumberBlockHead();
    void AppendPrimeFactors(std::int32_t& cofactor);
    bool AppendSquareSumListing();
    bool Checkpoint();
    void PumpEvents();

    ReportHost& host_;
    ReportBuffer out_;
    RunState state_;
    bool running_ = false;
    // Made afresh for each run, sized by its length and last number.
    std::optional<SquareSumListing> listing_;
};

}  // namespace velgor
