#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "counts/square_counts.h"

namespace velgor::reference {

// Counts the listing lines of a report in each group, number by number, as
// the report streams past in pieces of any size: a label line opens its
// group and counts as its first line, each filler line counts in the group
// last opened, and a header line (a number text and " = ") starts the next
// number. The ")" of 0 is in no group. CR LF and LF both end a line.
class GroupLineCounter {
  public:
    struct Row {
        std::int64_t n;
        GroupCounts counts;
    };

    void Feed(std::string_view text);
    // The rows of the numbers seen so far; call after the last piece.
    const std::vector<Row>& Rows();

  private:
    void Line(std::string_view line);

    std::string partial_;
    std::vector<Row> rows_;
    std::uint64_t* group_ = nullptr;
};

}  // namespace velgor::reference
