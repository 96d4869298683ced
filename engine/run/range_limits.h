#pragma once

#include <cstdint>
#include <limits>

namespace velgor {

// The largest number that has a factor step: the factor argument is 32-bit.
inline constexpr std::int64_t kLargestWhole = std::numeric_limits<std::int32_t>::max();

// The last number a run from `start` to `last` reaches, stepping n by 1 in
// double precision as the run does, or, should it get there, the first one
// it reaches from 2^31 on. Needs 0 <= start <= last.
double LastNumberReached(double start, double last);

// Whether a run from `start` to `last` reaches a number whose nearest whole
// number lies above kLargestWhole. Only the numbers the run reaches count:
// 2147483647 to 2147483647.5 holds the one number 2147483647.
// Needs 0 <= start <= last.
bool ReachesBeyondWholeLimit(double start, double last);

}  // namespace velgor
