#pragma once

#include <cstdint>

namespace velgor {

// The variables a run works on. They outlive a run and are not cleared
// between runs; nothing outside a run reads them.
struct RunState {
    double n = 0;  // the current number
    // Roots of the current candidate sum, 0 <= a <= b <= c <= d; d doubles as
    // the trial divisor of the prime factor line.
    std::int64_t a = 0;
    std::int64_t b = 0;
    std::int64_t c = 0;
    std::int64_t d = 0;
    int prefixWritten = 0;            // 1 once the current line has its prefix
    int termCount = 0;                // minus the number of non-zero roots of the line
    std::int32_t lastTermCount = 10;  // termCount of the previous line; 10 opens a group
};

}  // namespace velgor
