#pragma once

#include <cstdint>
#include <optional>
#include <thread>

#include "host/report_host.h"
#include "run/run_options.h"

namespace velgor {

// Lists the whole numbers first..last (each one that is sieved: above the
// two-square table's reach, or in a short range from 2^21 on) on
// options.workers threads, with the same bytes, pumps and checkpoints as
// the run on one thread. The lines of one outer root a depend only on n and
// a, so each worker lists spans of outer roots into a text of its own, a
// number's head with its first span, and the calling thread hands those
// texts on in order, at most a few per worker ahead of it. Only the label
// of the group of four squares needs joining: a worker writes the lines of
// an a >= 1, all of four squares, as if the group were open, and the join
// opens it when no earlier a of the number has.
// A host that handles events gets the pumps and checkpoints of the one-thread
// run, once per number and once per outer root, and nothing past the one
// that stops the run; one that does not gets them once per batch of spans.
// The calling thread lists a unit itself when no worker has taken it, as at
// the start while the workers make their tables, or when no thread could be
// started; a unit whose worker is late is listed a second time by an idle
// one.
// A run that stops returns at once: the units listed ahead of the stop are
// dropped, and the workers still listing leave their units at the next
// outer root. A thread of the run's own waits for them and frees the run's
// memory; it is joined before the next run on workers begins, and when this
// object goes.
class ParallelReport {
  public:
    ParallelReport();
    ~ParallelReport();
    ParallelReport(const ParallelReport&) = delete;
    ParallelReport& operator=(const ParallelReport&) = delete;

    // Empty when the address-space limit leaves room for fewer than two
    // workers: the caller lists the range itself.
    std::optional<RunOutcome> List(ReportHost& host, std::int64_t first, std::int64_t last,
                                   const RunOptions& options);

  private:
    class Crew;
    // Waits for the last run's workers to end.
    void Reap();

    std::thread keeper_;  // starts the workers of a run, and waits for them
};

}  // namespace velgor
