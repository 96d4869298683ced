#pragma once

#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

#include "text/number_slots.h"
#include "text/report_buffer.h"

namespace velgor {

// lastTermCount before a number's first listing line: no group is open.
inline constexpr std::int32_t kNoLineYet = 10;
// lastTermCount after a line of four non-zero squares.
inline constexpr std::int32_t kFourSquareLine = -4;

// The roots a <= b <= c <= d of one matching sum a² + b² + c² + d² = n.
using Roots = std::array<std::int64_t, 4>;

// Writes the listing line of a matching sum: the blank line and label that
// open a new group (when its number of non-zero squares differs from
// lastTermCount's), or the filler, then the non-zero squares and roots.
// lastTermCount, minus the number of non-zero squares of the previous line
// (kNoLineYet before a number's first line), is set to the line's.
void AppendListingLine(const Roots& roots, std::int32_t& lastTermCount, ReportBuffer& out,
                       const NumberSlots& slots);

// Lines of four squares listed apart from the lines before them are written
// as if their group were open: the first begins with the filler. Appends the
// pieces of `lines` as they read when they open the group instead, with the
// blank line and the label in place of that filler.
void AppendOpeningFourSquares(std::string_view lines, std::string_view lineBreak,
                              std::vector<std::string_view>& pieces);

}  // namespace velgor
