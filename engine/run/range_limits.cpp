#include "run/range_limits.h"

#include <algorithm>
#include <cmath>

#include "text/number_text.h"

namespace velgor {

// A binade at a time instead of a step at a time: for 1 <= n < 2^31 every
// n + j with j whole that stays below the next power of two is a double (a
// multiple of n's last place, which is at most 1), so those steps add
// exactly, and only the step into the next binade rounds. The differences
// taken are exact too, their operands lying within a factor of two of each
// other. So at most one pass per binade, each ending as the run would.
double LastNumberReached(double start, double last) {
    constexpr double kTwoTo31 = 2147483648.0;
    double n = start;
    while (n < kTwoTo31) {
        if (n >= 1) {
            const double nextPower = std::ldexp(1.0, std::ilogb(n) + 1);
            const double steps = std::ceil(nextPower - n) - 1;
            if (last < nextPower) {
                return n + std::min(steps, std::floor(last - n));
            }
            n += steps;  // the last n below nextPower, and still below `last`
        }
        if (n + 1 > last) {  // rounded as the run rounds it
            return n;
        }
        n += 1;
    }
    return n;
}

bool ReachesBeyondWholeLimit(double start, double last) {
    // n only grows, so the last number reached decides.
    return !WholeNumber(LastNumberReached(start, last));
}

}  // namespace velgor
