/*
 * Builds the expected text as plain strings, from single lines up to a whole report. The search
 * hands each hit to the line formatter, along with the term count of the line before, which
 * decides whether the new line opens a group or continues one. That count starts afresh with each
 * listing, so listings don't depend on one another and the report can simply join them number by
 * number.
 */
#include "exhaustive_report.h"

#include <cmath>

namespace velgor::reference {

namespace {

const std::string kBreak = "\r\n";

// The leading blank stands where a minus sign would: 5 gives " 5", -5 gives "-5".
std::string Text(std::int64_t value) {
    return (value < 0 ? "" : " ") + std::to_string(value);
}

struct Line {
    std::int64_t a, b, c, d;
};

// The term count is minus the number of nonzero roots, 0 to -4. Because the roots ascend, the
// zeros come first and the first nonzero root picks the label; the later branches then only add
// their root. Roots 0, 0, 3, 4 give -2 and, in an open group, filler, " 9 +  16    (Quadrate von
// 3, 4)".
std::string FormatLine(const Line& x, int& lastTermCount) {
    std::string s;
    int termCount = 0;
    for (std::int64_t root : {x.a, x.b, x.c, x.d}) {
        termCount -= root != 0 ? 1 : 0;
    }
    const bool opens = termCount != lastTermCount;
    if (opens) {
        s += kBreak;
    }
    const std::string filler(48, ' ');
    const std::string indent(24, ' ');
    bool prefix = false;
    if (x.a != 0) {
        s += opens ? indent + "4 Quadratzahlen: " : filler;
        s += Text(x.a * x.a) + " +" + Text(x.b * x.b) + " +" + Text(x.c * x.c) + " +" +
             Text(x.d * x.d) + "    (Quadrate von  ";
        prefix = true;
        s += Text(x.a) + ",";
    }
    if (x.b != 0) {
        if (!prefix) {
            s += opens ? indent + "3 Quadratzahlen: " : filler;
            s += Text(x.b * x.b) + " +" + Text(x.c * x.c) + " +" + Text(x.d * x.d) +
                 "    (Quadrate von  ";
            prefix = true;
        }
        s += Text(x.b) + ",";
    }
    if (x.c != 0) {
        if (!prefix) {
            s += opens ? indent + "2 Quadratzahlen: " : filler;
            s += Text(x.c * x.c) + " + " + Text(x.d * x.d) + "    (Quadrate von  ";
            prefix = true;
        }
        s += Text(x.c) + ",";
    }
    // A single nonzero root means d * d = n, which at most one d solves, so this line has no
    // filler form. For n = 0 no branch runs and only ")" is left.
    if (x.d != 0) {
        if (!prefix) {
            s += indent + "1 Quadratzahl:  " + Text(x.d * x.d) + "    (Quadrate von  ";
        }
        s += Text(x.d);
    }
    s += ")" + kBreak;
    lastTermCount = termCount;
    return s;
}

std::string Factors(std::int64_t value) {
    std::string s;
    // The divisor stays after a hit so that repeated factors are found: 12 gives " 2 * 2 * 3".
    for (std::int64_t divisor = 2; value > 1;) {
        if (value % divisor == 0) {
            s += (s.empty() ? "" : " *") + Text(divisor);
            value /= divisor;
        } else {
            ++divisor;
        }
    }
    return s;
}

}  // namespace

std::string ExhaustiveListing(std::int64_t whole) {
    const auto n = static_cast<double>(whole);
    std::string s;
    // No term count equals 10, so the first line found opens a group.
    int lastTermCount = 10;
    // Ascending loops reach the zero roots first, so the groups come in the order 1, 2, 3, 4
    // squares and each opens at most once. A negative n makes the root NaN, the condition fails at
    // once and the listing is empty.
    for (double a = 0, aEnd = std::sqrt(n); a <= aEnd; ++a) {
        for (double b = a, bEnd = std::sqrt(n - a * a); b <= bEnd; ++b) {
            for (double c = b, cEnd = std::sqrt(n - a * a - b * b); c <= cEnd; ++c) {
                for (double d = c, dEnd = std::sqrt(n - a * a - b * b - c * c); d <= dEnd; ++d) {
                    if (n == a * a + b * b + c * c + d * d) {
                        s +=
                            FormatLine({static_cast<std::int64_t>(a), static_cast<std::int64_t>(b),
                                        static_cast<std::int64_t>(c), static_cast<std::int64_t>(d)},
                                       lastTermCount);
                    }
                }
            }
        }
    }
    return s;
}

std::string ExhaustiveReport(std::int64_t start, std::int64_t last) {
    std::string s;
    for (std::int64_t n = start; n <= last; ++n) {
        s += Text(n) + " = " + (n > 1 ? Factors(n) : "") + kBreak;
        s += "        = Summe von" + kBreak;
        s += ExhaustiveListing(n) + kBreak;
    }
    return s;
}

}  // namespace velgor::reference
