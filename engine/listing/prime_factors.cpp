#include "listing/prime_factors.h"

#include "text/number_text.h"
#include "text/report_texts.h"

namespace velgor {

// Trial division by 2 and then by the odd numbers, each divisor tried again
// at once after it divided. Every divisor that divides is prime, since all
// smaller primes are already divided out. Once divisor² exceeds the
// cofactor, the cofactor has no factor left below its square root and so is
// itself prime: it is written as the last factor, which makes 2147483647
// cost about 23,000 divisions instead of two billion.
void AppendFactorText(std::int32_t& cofactor, std::int64_t& divisor, ReportBuffer& out) {
    divisor = 2;
    if (cofactor < 2) {
        return;
    }
    int factorWritten = 0;
    while (true) {
        if (divisor * divisor > cofactor) {
            divisor = cofactor;
        }
        // 32-bit division: several times faster than 64-bit on common CPUs.
        if (static_cast<std::uint32_t>(cofactor) % static_cast<std::uint32_t>(divisor) != 0) {
            divisor += divisor == 2 ? 1 : 2;
            continue;
        }
        if (factorWritten == 1) {
            out.Put(texts::kTimes);
        }
        out.Put(NumberText(divisor));
        cofactor = static_cast<std::int32_t>(cofactor / divisor);
        factorWritten = 1;
        if (cofactor == 1) {
            return;
        }
    }
}

}  // namespace velgor
