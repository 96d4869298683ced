#pragma once

#include <cstdint>

#include "text/report_buffer.h"

namespace velgor::bench {

// The lines of n for the outer roots aFrom .. aFrom + count - 1, written
// with the engine's line writer, found three ways so that only the search
// differs: the engine's sieve, a sum-of-two-squares solver called per
// (a, b) that factors n - a² - b² by trial division, and three loops with d
// as an integer square root.
void SieveLines(std::int64_t n, std::int64_t aFrom, std::int64_t count, ReportBuffer& out);
void SolverLines(std::int64_t n, std::int64_t aFrom, std::int64_t count, ReportBuffer& out);
void ThreeLoopLines(std::int64_t n, std::int64_t aFrom, std::int64_t count, ReportBuffer& out);

}  // namespace velgor::bench
