#include "run/report_engine.h"

#include <algorithm>
#include <cmath>

#include "listing/two_square_table.h"
#include "run/number_head.h"
#include "run/number_schedule.h"
#include "run/range_limits.h"
#include "text/number_text.h"
#include "text/report_texts.h"

namespace velgor {

namespace {

// Clears a flag however the scope is left.
class FlagGuard {
  public:
    explicit FlagGuard(bool& flag) : flag_(flag) { flag_ = true; }
    ~FlagGuard() { flag_ = false; }
    FlagGuard(const FlagGuard&) = delete;
    FlagGuard& operator=(const FlagGuard&) = delete;

  private:
    bool& flag_;
};

struct Range {
    double start = 0;
    double last = 0;
    RunOutcome refusal = RunOutcome::Completed;  // Completed: not refused
};

// The last number, then the start number, each read once.
Range ReadRange(const ReportHost& host) {
    Range range;
    range.last = FieldValue(host.EndText());
    range.start = FieldValue(host.StartText());
    // Square roots of n and the 32-bit factor argument bound the numbers a
    // run reaches; an empty range reaches none.
    if (range.start <= range.last) {
        if (range.start < 0) {
            range.refusal = RunOutcome::NegativeStart;
        } else if (ReachesBeyondWholeLimit(range.start, range.last)) {
            range.refusal = RunOutcome::LastNumberTooLarge;
        }
    }
    return range;
}

// The first number of a non-empty range that the workers take, if any:
// the whole numbers that are sieved, those above the two-square table's
// reach and all of a short range whose table would not pay. The others,
// and fractional numbers, cost too little per number to hand over.
std::optional<std::int64_t> FirstForWorkers(double start, double last, unsigned workers) {
    constexpr std::int64_t kFirstLarge = TwoSquareTable::kMaxLimit + 1;
    if (workers < 2 || start != std::floor(start)) {
        return std::nullopt;
    }
    const auto whole = static_cast<std::int64_t>(start);
    const std::int64_t tableLast =
        std::min(static_cast<std::int64_t>(std::floor(last)), TwoSquareTable::kMaxLimit);
    if (whole <= tableLast &&
        SquareSumListing::ChooseMethod(static_cast<double>(tableLast - whole + 1), tableLast,
                                       workers) == SquareSumListing::Method::Sieve) {
        return whole;
    }
    if (std::floor(last) < kFirstLarge) {
        return std::nullopt;
    }
    return std::max(whole, kFirstLarge);
}

// The largest whole number a run up to `last` reaches: the range's reading
// has checked that none lies beyond the 32-bit range, though `last` itself
// may (2147483647 to 2147483647.5).
std::int64_t LargestWholeReached(double last) {
    return static_cast<std::int64_t>(
        std::floor(std::min(last, static_cast<double>(kLargestWhole))));
}

}  // namespace

std::string_view RefusalMessage(RunOutcome outcome) {
    switch (outcome) {
        case RunOutcome::NegativeStart:
            return texts::kNegativeStart;
        case RunOutcome::LastNumberTooLarge:
            return texts::kLastTooLarge;
        default:
            return {};
    }
}

RunOutcome ReportEngine::Run() {
    // A nested run would go on from the state the inner one left behind.
    if (running_) {
        return RunOutcome::AlreadyRunning;
    }
    const Range range = ReadRange(host_);
    if (range.refusal != RunOutcome::Completed) {
        return range.refusal;
    }
    FlagGuard running(running_);
    host_.SetIndicatorText(texts::kRunning);
    host_.SetIndicatorVisible(true);
    const RunOutcome outcome = RunRange(range.start, range.last);
    out_.Flush();
    listing_.reset();
    if (outcome == RunOutcome::Completed) {
        host_.SetIndicatorVisible(false);
    }
    return outcome;
}

RunOutcome ReportEngine::RunRange(double start, double last) {
    loop_.n = start;
    if (loop_.n > last) {
        return RunOutcome::Completed;
    }
    const std::optional<std::int64_t> first = FirstForWorkers(start, last, options_.workers);
    if (!first) {
        return RunOnThisThread(start, last);
    }
    if (start < static_cast<double>(*first)) {
        const RunOutcome outcome = RunOnThisThread(start, static_cast<double>(*first - 1));
        listing_.reset();
        if (outcome != RunOutcome::Completed) {
            return outcome;
        }
    }
    out_.Flush();  // the workers' texts are handed on past this buffer
    const std::optional<RunOutcome> outcome =
        workers_.List(host_, *first, LargestWholeReached(last), options_);
    // Without room for workers the range goes on here.
    return outcome ? *outcome : RunOnThisThread(static_cast<double>(*first), last);
}

RunOutcome ReportEngine::RunOnThisThread(double start, double last) {
    loop_.n = start;
    const std::int64_t largestWhole = LargestWholeReached(last);
    listing_.emplace(SquareSumListing::ChooseMethod(std::floor(last - start) + 1, largestWhole),
                     largestWhole);
    NumberSchedule schedule(host_, [this] { out_.Flush(); });
    do {
        loop_.lastTermCount = kNoLineYet;
        if (!schedule.Begin()) {
            return RunOutcome::Interrupted;
        }
        schedule.Name(loop_.n);
        AppendNumberHead(loop_.n, out_);
        if (!AppendSquareSumListing(schedule)) {
            return RunOutcome::Interrupted;
        }
        AppendNumberEnd(out_);
        loop_.n += 1;
    } while (loop_.n <= last);
    return RunOutcome::Completed;
}

// A fractional n matches nothing, so for it only the pumps and the
// checkpoints remain.
bool ReportEngine::AppendSquareSumListing(NumberSchedule& schedule) {
    const double n = loop_.n;
    const bool whole = n == std::floor(n);
    for (loop_.a = 0; schedule.Covers(loop_.a); ++loop_.a) {
        switch (schedule.Enter(loop_.a)) {
            case NumberSchedule::Step::Stop:
                return false;
            case NumberSchedule::Step::NoLines:
                break;
            case NumberSchedule::Step::Lines:
                if (whole) {
                    listing_->AppendLines(static_cast<std::int64_t>(n), loop_.a,
                                          loop_.lastTermCount, out_);
                }
                break;
        }
    }
    return true;
}

}  // namespace velgor
