#pragma once

#include <cstdint>

#include "host/report_host.h"

namespace velgor::bench {

// The report of start..last with the listing found by three loops over
// a <= b <= c and d taken as the integer square root of what is left; the
// text is written with the engine's own line writer, so that only the
// search differs from the engine's.
void ThreeLoopReport(std::int64_t start, std::int64_t last, ReportHost& host);

}  // namespace velgor::bench
