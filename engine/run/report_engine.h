#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>

#include "host/report_host.h"
#include "listing/square_sum_listing.h"
#include "run/loop_variables.h"
#include "run/number_schedule.h"
#include "run/parallel_report.h"
#include "run/run_options.h"
#include "text/report_buffer.h"

namespace velgor {

// The message for a refused range, for the caller to show; empty otherwise.
std::string_view RefusalMessage(RunOutcome outcome);

// The range run: for every number from the start field's value up to the
// last-number field's, its prime factors and its sums of squares, appended
// to the host's report. Whole numbers above the two-square table's reach
// are listed on worker threads when the options give two or more; the
// bytes, the pumps and the checkpoints are the same either way.
class ReportEngine {
  public:
    explicit ReportEngine(ReportHost& host, RunOptions options = {})
        : host_(host), options_(std::move(options)), out_(host, LineBreakOf(options_)) {}

    RunOutcome Run();

    bool IsRunning() const { return running_; }

  private:
    RunOutcome RunRange(double start, double last);
    RunOutcome RunOnThisThread(double start, double last);
    bool AppendSquareSumListing(NumberSchedule& schedule);

    ReportHost& host_;
    RunOptions options_;
    ReportBuffer out_;
    LoopVariables loop_;
    bool running_ = false;
    // Made afresh for each run, sized by its length and last number.
    std::optional<SquareSumListing> listing_;
    ParallelReport workers_;
};

}  // namespace velgor
