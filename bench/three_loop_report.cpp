/*
 * Writes each number of the range with its factors and then its sums of four squares through one
 * buffer, flushed as it fills and once more at the end.
 */
#include "three_loop_report.h"

#include "listing/listing_line.h"
#include "listing/prime_factors.h"
#include "listing/two_square_table.h"
#include "text/number_text.h"
#include "text/report_texts.h"

namespace velgor::bench {

void ThreeLoopReport(std::int64_t start, std::int64_t last, ReportHost& host) {
    ReportBuffer out(host);
    std::int64_t divisor = 0;
    std::int32_t lastTermCount = 10;
    // No root exceeds that of last, so one set of slots serves the whole range.
    const NumberSlots slots(TwoSquareTable::IntegerSqrt(last));
    for (std::int64_t n = start; n <= last; ++n) {
        out.Put(NumberText(n));
        out.Put(texts::kEquals);
        if (n > 1) {
            auto cofactor = static_cast<std::int32_t>(n);
            AppendFactorText(cofactor, divisor, out);
        }
        out.Put(texts::kLineBreak);
        out.Put(texts::kSumOf);
        out.Put(texts::kLineBreak);
        lastTermCount = 10;
        for (std::int64_t a = 0; a * a <= n; ++a) {
            for (std::int64_t b = a; a * a + b * b <= n; ++b) {
                for (std::int64_t c = b; a * a + b * b + c * c <= n; ++c) {
                    const std::int64_t rest = n - a * a - b * b - c * c;
                    const std::int64_t d = TwoSquareTable::IntegerSqrt(rest);
                    // c runs on past d, so this drops sums met in another order: for 5 with a = b
                    // = 0, c = 1 gives d = 2 and is kept, c = 2 gives d = 1 and is not.
                    if (d >= c && d * d == rest) {
                        AppendListingLine({a, b, c, d}, lastTermCount, out, slots);
                        out.FlushIfFull();
                    }
                }
            }
        }
        out.Put(texts::kLineBreak);
    }
    out.Flush();
}

}  // namespace velgor::bench
