#include "three_loop_report.h"

#include "listing_line.h"
#include "number_text.h"
#include "prime_factors.h"
#include "report_texts.h"
#include "two_square_table.h"

namespace velgor::bench {

void ThreeLoopReport(std::int64_t start, std::int64_t last, ReportHost& host) {
    ReportBuffer out(host);
    RunState s;
    const NumberSlots slots(TwoSquareTable::IntegerSqrt(last));
    for (std::int64_t n = start; n <= last; ++n) {
        out.Put(NumberText(n));
        out.Put(texts::kEquals);
        if (n > 1) {
            auto cofactor = static_cast<std::int32_t>(n);
            AppendFactorText(cofactor, s.d, out);
        }
        out.Put(texts::kLineBreak);
        out.Put(texts::kSumOf);
        out.Put(texts::kLineBreak);
        s.lastTermCount = 10;
        for (s.a = 0; s.a * s.a <= n; ++s.a) {
            for (s.b = s.a; s.a * s.a + s.b * s.b <= n; ++s.b) {
                for (s.c = s.b; s.a * s.a + s.b * s.b + s.c * s.c <= n; ++s.c) {
                    const std::int64_t rest = n - s.a * s.a - s.b * s.b - s.c * s.c;
                    s.d = TwoSquareTable::IntegerSqrt(rest);
                    if (s.d >= s.c && s.d * s.d == rest) {
                        AppendListingLine(s, out, slots);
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
