/*
 * Frames one number's listing with its head and closing line break, written to a buffer; only the
 * indicator text goes straight to the host.
 */
#include "run/number_head.h"

#include "listing/prime_factors.h"
#include "text/number_text.h"
#include "text/report_texts.h"

namespace velgor {

void NameNumber(ReportHost& host, double n) {
    host.SetIndicatorText(std::string(texts::kRunningAt) + NumberText(n));
}

void AppendNumberHead(double n, ReportBuffer& out) {
    out.Put(NumberText(n));
    out.Put(texts::kEquals);
    // 0 and 1 have no prime factors, so their line ends right after the equals sign.
    if (n > 1) {
        // The range's reading has checked that every n of it converts.
        std::int32_t factorArgument = *WholeNumber(n);
        std::int64_t divisor = 0;
        AppendFactorText(factorArgument, divisor, out);
    }
    out.Put(out.LineBreak());
    out.Put(texts::kSumOf);
    out.Put(out.LineBreak());
}

void AppendNumberEnd(ReportBuffer& out) {
    out.Put(out.LineBreak());
}

}  // namespace velgor
