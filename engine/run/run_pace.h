#pragma once

#include <cmath>
#include <cstdint>

#include "host/report_host.h"

namespace velgor {

// The checkpoint: when the interruption request reads as exactly 1 it is
// consumed, the indicator is hidden and the run is over (false).
bool PassCheckpoint(ReportHost& host);

// The event pumps and checkpoints of one number's listing, in the places
// where a plain search with a checkpoint at the top of every iteration of
// its four loops has them. The event pump runs once per value of the outer
// root a, after that iteration's checkpoint. The interruption request
// changes only while the pump runs, so of all those checkpoints only the
// first one after each pump can fire: the first b iteration when there is
// one (a <= root of n - a²), else the top of the next a iteration. Those
// are the checkpoints kept here; the rest could never end a run. The
// one-thread run and the joining of the workers' texts both pass them
// through this class, so both stop at the same byte.
class OuterRootPace {
  public:
    enum class Step {
        Stop,     // a checkpoint ended the run
        NoLines,  // a has no b iteration: no lines
        Lines,    // a's lines come next
    };

    // The number's own checkpoint has just passed.
    explicit OuterRootPace(ReportHost& host, double n) : host_(host), n_(n), end_(std::sqrt(n)) {}

    // Whether the a loop goes on to a.
    bool Covers(std::int64_t a) const { return static_cast<double>(a) <= end_; }

    // The pump and checkpoints before the lines of outer root a; `pump`
    // hands on what is collected and pumps.
    template <class Pump>
    Step Enter(std::int64_t a, Pump&& pump) {
        if (pumped_ && !PassCheckpoint(host_)) {
            return Step::Stop;
        }
        pump();
        pumped_ = true;
        const auto root = static_cast<double>(a);
        // A negative difference (n just below a square) has a NaN root, and
        // the comparison with NaN is false: the b loop runs zero times.
        if (!(root <= std::sqrt(n_ - root * root))) {
            return Step::NoLines;
        }
        if (!PassCheckpoint(host_)) {
            return Step::Stop;
        }
        pumped_ = false;
        return Step::Lines;
    }

  private:
    ReportHost& host_;
    double n_;
    double end_;
    // Whether a pump has run since the last checkpoint: only then can the
    // next checkpoint fire.
    bool pumped_ = false;
};

}  // namespace velgor
