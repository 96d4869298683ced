#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "run/range_limits.h"

namespace velgor {
namespace {

// The run's own loop, one step at a time, up to the first number from 2^31.
double LiteralLastNumber(double start, double last) {
    double reached = start;
    double n = start;
    while (n <= last && reached < 2147483648.0) {
        reached = n;
        n += 1;
    }
    return reached;
}

// Starts whose low bits are lost at the crossing of a power of two, and
// last numbers just around the numbers the run reaches, in low binades,
// around 2^30 and around the limit.
TEST(LastNumberReached, AsTheRunStepsAcrossPowersOfTwo) {
    const double fine = std::ldexp(1.0, -40);
    const std::vector<double> lowStarts = {0,           0.1,      1.0 / 3,    0.5,
                                           0.75 + fine, 1 - fine, 1.5 + fine, 3 + 3 * fine,
                                           7.999999999, 1023.0625};
    const std::vector<double> lowLasts = {1, 2.5, 15.9999999, 100, 100.1, 4096.75, 70000.3};
    // Each group's ranges stay short enough to count literally.
    const std::vector<std::vector<double>> highStarts = {
        {1073740823.1234567, 1073741823.9999999, 1073741000.5},
        {2147482647.1234567, 2147482647.5, 2147483000}};
    const std::vector<std::vector<double>> highLasts = {
        {1073741824.0000002, 1073742000.7, 1073743000},
        {2147483647.4, 2147483647.5, 2147483648.1234568, 2147483649}};
    auto check = [](double start, double last) {
        if (start <= last) {
            EXPECT_EQ(LastNumberReached(start, last), LiteralLastNumber(start, last))
                << std::hexfloat << start << " .. " << last;
        }
    };
    for (const double start : lowStarts) {
        for (const double last : lowLasts) {
            check(start, last);
            check(start, LiteralLastNumber(start, last));  // a last number that is reached
        }
    }
    for (std::size_t group = 0; group < highStarts.size(); ++group) {
        for (const double start : highStarts[group]) {
            for (const double last : highLasts[group]) {
                check(start, last);
                check(start, LiteralLastNumber(start, last));
            }
        }
    }
}

struct LimitCase {
    double start;
    double last;
    bool beyond;
};

TEST(ReachesBeyondWholeLimit, OnlyTheNumbersReachedCount) {
    const LimitCase cases[] = {
        {2147483647, 2147483647.5, false},
        {2147483647, 2147483647.9999, false},
        {2147483647, 2147483648, true},
        {2147483646.5, 2147483647.5, true},  // 2147483647.5 rounds to 2147483648
        {2147483646.25, 2147483648.2, false},
        {2147483646.75, 2147483648.2, true},
        {0, 2147483647.75, false},
        {0, 2147483648, true},
        {0.25, 2147483648.2, false},
        {0.5, 2147483648, true},
        {0, HUGE_VAL, true},
        {2147483648.0, 2147483648.0, true},
        {1e300, HUGE_VAL, true},
        {0, 0, false},
        {0.5, 0.5, false},
    };
    for (const LimitCase& c : cases) {
        EXPECT_EQ(ReachesBeyondWholeLimit(c.start, c.last), c.beyond)
            << std::hexfloat << c.start << " .. " << c.last;
    }
}

}  // namespace
}  // namespace velgor
