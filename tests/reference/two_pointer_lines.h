#pragma once

#include <cstdint>
#include <vector>

#include "listing/listing_line.h"

namespace velgor::reference {

// The lines of n with outer root a, (a, b, c, d) in the listing's order,
// found by the two-pointer search for c and d under every b: slow for large
// n, but it uses no factoring at all.
std::vector<Roots> TwoPointerLines(std::int64_t n, std::int64_t a);

}  // namespace velgor::reference
