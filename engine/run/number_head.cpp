#include "run/number_head.h"

#include "listing/prime_factors.h"
#include "text/number_text.h"
#include "text/report_texts.h"

namespace velgor {

namespace {

void AppendHead(const std::string& number, double n, ReportBuffer& out) {
    out.Put(number);
    out.Put(texts::kEquals);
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

}  // namespace

void AppendNumberHead(double n, ReportHost& host, ReportBuffer& out) {
    const std::string number = NumberText(n);
    host.SetIndicatorText(std::string(texts::kRunningAt) + number);
    AppendHead(number, n, out);
}

void AppendNumberHeadText(double n, ReportBuffer& out) {
    AppendHead(NumberText(n), n, out);
}

}  // namespace velgor
