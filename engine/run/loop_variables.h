#pragma once

#include <cstdint>

#include "listing/listing_line.h"

namespace velgor {

// The variables a run works on. They outlive a run and are not cleared
// between runs; nothing outside a run reads them.
struct LoopVariables {
    double n = 0;        // the current number
    std::int64_t a = 0;  // the outer root of the listing
    // Minus the number of non-zero squares of the previous listing line.
    std::int32_t lastTermCount = kNoLineYet;
};

}  // namespace velgor
