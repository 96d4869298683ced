#pragma once

#include <cstdint>

#include "text/report_buffer.h"

namespace velgor {

// Writes the prime factors of cofactor (at least 2) in ascending order, each
// as its number text, the second and later ones after " *". On return
// cofactor is 1 and divisor holds the largest prime factor. A cofactor below
// 2 has no factors to write and is left as it is.
void AppendFactorText(std::int32_t& cofactor, std::int64_t& divisor, ReportBuffer& out);

}  // namespace velgor
