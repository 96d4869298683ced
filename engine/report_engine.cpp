#include "report_engine.h"

#include <algorithm>
#include <cmath>

#include "number_text.h"
#include "range_limits.h"
#include "report_texts.h"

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
    const double last = FieldValue(host_.EndText());
    const double start = FieldValue(host_.StartText());
    // Square roots of n and the 32-bit factor argument bound the numbers a
    // run reaches; an empty range reaches none.
    if (start <= last) {
        if (start < 0) {
            return RunOutcome::NegativeStart;
        }
        if (ReachesBeyondWholeLimit(start, last)) {
            return RunOutcome::LastNumberTooLarge;
        }
    }
    FlagGuard running(running_);
    host_.SetIndicatorText(texts::kRunning);
    host_.SetIndicatorVisible(true);
    const RunOutcome outcome = RunRange(start, last);
    out_.Flush();
    listing_.reset();
    if (outcome == RunOutcome::Completed) {
        host_.SetIndicatorVisible(false);
    }
    return outcome;
}

RunOutcome ReportEngine::RunRange(double start, double last) {
    state_.n = start;
    if (state_.n > last) {
        return RunOutcome::Completed;
    }
    // Run() has checked that no number reached lies beyond the 32-bit range,
    // though `last` itself may (2147483647 to 2147483647.5).
    const auto largestWhole =
        static_cast<std::int64_t>(std::floor(std::min(last, static_cast<double>(kLargestWhole))));
    listing_.emplace(SquareSumListing::ChooseMethod(std::floor(last - start) + 1, largestWhole),
                     largestWhole);
    do {
        state_.lastTermCount = 10;
        PumpEvents();
        if (!Checkpoint()) {
            return RunOutcome::Interrupted;
        }
        AppendNumberBlockHead();
        if (!AppendSquareSumListing()) {
            return RunOutcome::Interrupted;
        }
        out_.Put(texts::kLineBreak);
        state_.n += 1;
    } while (state_.n <= last);
    return RunOutcome::Completed;
}

void ReportEngine::AppendNumberBlockHead() {
    const std::string number = NumberText(state_.n);
    host_.SetIndicatorText(std::string(texts::kRunningAt) + number);
    out_.Put(number);
    out_.Put(texts::kEquals);
    if (state_.n > 1) {
        // Run() has checked that every n of the range converts.
        std::int32_t factorArgument = *WholeNumber(state_.n);
        AppendPrimeFactors(factorArgument);
    }
    out_.Put(texts::kLineBreak);
    out_.Put(texts::kSumOf);
    out_.Put(texts::kLineBreak);
}

// Interruption. The event pump runs once per value of the outer root a,
// after that iteration's checkpoint, as in a plain search with a
// checkpoint at the top of every iteration of its four loops. The
// interruption request changes only while the pump runs, so of all those
// checkpoints only the first one after each pump can fire: the first b
// iteration when there is one (a <= root of n - a²), else the top of the
// next a iteration. Those are the checkpoints kept here; the rest could
// never end a run. A fractional n matches nothing, so for it only the
// pumps and those checkpoints remain.
bool ReportEngine::AppendSquareSumListing() {
    const double n = state_.n;
    const bool whole = n == std::floor(n);
    const double aEnd = std::sqrt(n);
    // Whether a pump has run since the last checkpoint: only then can the
    // next checkpoint fire. The number's own checkpoint has just passed.
    bool pumped = false;
    for (state_.a = 0; static_cast<double>(state_.a) <= aEnd; ++state_.a) {
        if (pumped && !Checkpoint()) {
            return false;
        }
        PumpEvents();
        pumped = true;
        const auto a = static_cast<double>(state_.a);
        // A negative difference (n just below a square) has a NaN root, and
        // the comparison with NaN is false: the b loop runs zero times.
        const double bEnd = std::sqrt(n - a * a);
        if (!(a <= bEnd)) {
            continue;
        }
        if (!Checkpoint()) {
            return false;
        }
        pumped = false;
        if (whole) {
            listing_->AppendLines(static_cast<std::int64_t>(n), state_.a, state_.lastTermCount,
                                  out_);
        }
    }
    return true;
}

bool ReportEngine::Checkpoint() {
    const std::string request = host_.InterruptionRequest();
    // "0" is by far the most common answer; anything else is read as a number.
    if (request == "0" || FieldValue(request) != 1) {
        return true;
    }
    host_.SetInterruptionRequest("0");
    host_.SetIndicatorVisible(false);
    return false;
}

void ReportEngine::PumpEvents() {
    // What the handlers run by the pump see must be the whole report so far.
    out_.Flush();
    host_.PumpEvents();
}

}  // namespace velgor
