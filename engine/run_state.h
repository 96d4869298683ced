#pragma once

#include <cstdint>

namespace velgor {

// The variables a run works on. They outlive a run and are not cleared
// between runs; nothing outside a run reads them.
struct RunState {
    double n = 0;        // the current number
    std::int64_t a = 0;  // the outer root of the listing
    std::int64_t d = 0;  // the trial divisor of the prime factor line
    // Minus the number of non-zero squares of the previous listing line;
    // 10 opens a group.
    std::int32_t lastTermCount = 10;
};

}  // namespace velgor
