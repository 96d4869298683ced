#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "listing/listing_line.h"
#include "listing/sieve_listing.h"
#include "listing/three_square_table.h"
#include "listing/two_square_table.h"
#include "text/number_slots.h"
#include "text/report_buffer.h"

namespace velgor {

// The lines of the square-sum listing, one outer root at a time: the
// tables or the sieve that find them, made once per run, and the writing.
class SquareSumListing {
  public:
    enum class Method {
        ThreeSquareTable,  // long runs of small numbers
        TwoSquareTable,    // numbers up to the two-square table's size
        Sieve,             // larger numbers
    };

    // The method that serves a run over `count` numbers up to `last` best,
    // when they are shared among `threads` threads.
    static Method ChooseMethod(double count, std::int64_t last, unsigned threads = 1);

    // For every whole n from 0 up to `last`.
    SquareSumListing(Method method, std::int64_t last);

    // Appends the lines of the whole number n with outer root a, given
    // lastTermCount as the previous line left it.
    void AppendLines(std::int64_t n, std::int64_t a, std::int32_t& lastTermCount,
                     ReportBuffer& out);

  private:
    void AppendFromThreeSquareTable(std::int64_t rest, std::int64_t a, std::int32_t& lastTermCount,
                                    ReportBuffer& out);
    void AppendFromTwoSquareTable(std::int64_t rest, std::int64_t a, std::int32_t& lastTermCount,
                                  ReportBuffer& out);

    void AppendPendingLines(std::int32_t& lastTermCount, ReportBuffer& out);

    void AppendLine(const Roots& roots, std::int32_t& lastTermCount, ReportBuffer& out) const {
        AppendListingLine(roots, lastTermCount, out, slots_);
        out.FlushIfFull();
    }

    NumberSlots slots_;
    std::optional<ThreeSquareTable> threeSquares_;
    std::optional<TwoSquareTable> twoSquares_;
    std::optional<SieveListing> sieve_;
    std::vector<TwoSquareTable::Table::Span> ways_;  // reused by each outer root
    // The sieve's lines are written a batch at a time, so that the number
    // texts of the lines ahead can be fetched while one is written.
    static constexpr std::size_t kLineBatch = 64;
    static constexpr std::size_t kLinesAhead = 8;
    std::vector<Roots> pending_;
};

}  // namespace velgor
