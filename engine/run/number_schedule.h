#pragma once

#include <cmath>
#include <cstdint>
#include <functional>
#include <utility>

#include "host/report_host.h"

namespace velgor {

// The checkpoint: when the interruption request reads as exactly 1 it is
// consumed, the indicator is hidden and the run is over (false).
bool PassCheckpoint(ReportHost& host);

// One number's event pumps, checkpoints and name in the running indicator,
// on the thread that hands the report on. The run on one thread and the
// join of the workers' texts both keep them through this class, so both
// pump, name and stop alike, at the same byte.
//
// The pumps and checkpoints are where a plain search with a checkpoint at
// the top of every iteration of its four loops has them. A number begins
// with a pump and a checkpoint; then the event pump runs once per value of
// the outer root a, after that iteration's checkpoint. The interruption
// request changes only while the pump runs, so of all those checkpoints
// only the first one after each pump can fire: the first b iteration when
// there is one (a <= root of n - a²), else the top of the next a iteration.
// Those are the checkpoints kept here; the rest could never end a run.
class NumberSchedule {
  public:
    enum class Step {
        Stop,     // a checkpoint ended the run
        NoLines,  // a has no b iteration: no lines
        Lines,    // a's lines come next
    };

    // `handOn` hands on what the run has collected: it runs before every
    // pump, so that what a handler sees is the whole report so far.
    NumberSchedule(ReportHost& host, std::function<void()> handOn)
        : host_(host), handOn_(std::move(handOn)) {}

    // Hands on what is collected and pumps.
    void Pump() {
        handOn_();
        host_.PumpEvents();
    }

    // The pump and checkpoint that come before anything of a number; false
    // when the checkpoint ends the run.
    bool Begin() {
        Pump();
        pumped_ = false;
        return PassCheckpoint(host_);
    }

    // Names n in the indicator; its outer roots come next.
    void Name(double n);

    // Whether the a loop of the named number goes on to a.
    bool Covers(std::int64_t a) const { return static_cast<double>(a) <= end_; }

    // The pump and checkpoints before the lines of outer root a.
    Step Enter(std::int64_t a) {
        if (pumped_ && !PassCheckpoint(host_)) {
            return Step::Stop;
        }
        Pump();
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

    // The outer roots from a on, known to have no lines; false when one of
    // their checkpoints ends the run.
    bool PassRootsFrom(std::int64_t a) {
        for (; Covers(a); ++a) {
            if (Enter(a) == Step::Stop) {
                return false;
            }
        }
        return true;
    }

  private:
    ReportHost& host_;
    std::function<void()> handOn_;
    double n_ = 0;
    double end_ = -1;
    // Whether a pump has run since the last checkpoint: only then can the
    // next checkpoint fire.
    bool pumped_ = false;
};

}  // namespace velgor
