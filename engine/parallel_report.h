#pragma once

#include <cstdint>

#include "plain_host.h"
#include "report_engine.h"

namespace velgor {

// The run of a host without a window, the same bytes as ReportEngine::Run
// appends, with the outer roots of large numbers listed ahead on `workers`
// threads. The lines of one outer root a depend only on n and a, so each
// worker lists whole values of a into their own text, and the calling
// thread appends those texts in order, at most a few per worker ahead of
// it. Only the label of the group of four squares needs joining: a worker
// writes the lines of an a >= 1, all of four squares, as if the group
// were open, and the join opens it when no earlier a of the number has.
// Refused and fractional ranges, small numbers and a single worker take
// the ordinary run. A host without a window has no user to click, so the
// pumps and checkpoints are kept only as places where the host may hand
// on its output or ask to stop (as after a failed write): once per span,
// and the run then ends there with RunOutcome::Interrupted.
// valuesPerUnit: about how many values of b one span of outer roots holds.
inline constexpr std::int64_t kValuesPerUnit = std::int64_t{1} << 13;
RunOutcome RunWithWorkers(PlainHost& host, unsigned workers,
                          std::int64_t valuesPerUnit = kValuesPerUnit);

}  // namespace velgor
