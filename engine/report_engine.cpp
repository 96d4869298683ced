#include "report_engine.h"

#include <cmath>

#include "number_text.h"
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
    // Square roots of n and the 32-bit factor argument bound a range; an
    // empty range touches neither.
    if (start <= last) {
        if (start < 0) {
            return RunOutcome::NegativeStart;
        }
        if (!WholeNumber(last)) {
            return RunOutcome::LastNumberTooLarge;
        }
    }
    FlagGuard running(running_);
    host_.SetIndicatorText(texts::kRunning);
    host_.SetIndicatorVisible(true);
    const RunOutcome outcome = RunRange(start, last);
    out_.Flush();
    twoSquares_.reset();
    threeSquares_.reset();
    slots_.reset();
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
    const auto largestWhole = static_cast<std::int64_t>(std::floor(last));
    if (ThreeSquareTable::PaysFor(std::floor(last - start) + 1, largestWhole)) {
        threeSquares_.emplace(largestWhole);
    } else {
        twoSquares_.emplace(largestWhole);
    }
    slots_.emplace(TwoSquareTable::IntegerSqrt(largestWhole));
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
