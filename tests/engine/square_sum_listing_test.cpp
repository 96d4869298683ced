/*
 * Holds the listing of numbers as sums of four squares against slower searches that serve as the
 * reference. Small numbers go through three methods as finished report text, compared with an
 * exhaustive search. Large ones go straight to the sieve, one outer root a at a time, and the
 * roots it yields are compared with those of a two-pointer search. The choice between the methods
 * is checked apart from any listing.
 */
#include "listing/square_sum_listing.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "exhaustive_report.h"
#include "host/plain_host.h"
#include "listing/lane_powers.h"
#include "two_pointer_lines.h"

namespace velgor {
namespace {

using Method = SquareSumListing::Method;

// The listing of n as the run writes it: every outer root in turn.
std::string ListingText(SquareSumListing& listing, std::int64_t n) {
    StringHost host;
    ReportBuffer out(host);
    std::int32_t lastTermCount = 10;
    // The loop runs on past the last root that has lines: for n = 25 it goes to a = 5, though 4a²
    // <= n already fails at a = 3. For n = 0 it still makes the one call with a = 0.
    for (std::int64_t a = 0; a * a <= n; ++a) {
        listing.AppendLines(n, a, lastTermCount, out);
    }
    // The text is read from the host, so whatever the buffer still holds has to be passed on
    // first.
    out.Flush();
    return host.report;
}

// One listing object per method runs through all the numbers, so anything wrongly carried over
// from one n to the next would show as well. 2000 is both the limit it is made for and the last n
// asked of it.
TEST(EveryMethod, MatchesTheExhaustiveSearchUpTo2000) {
    for (Method method : {Method::ThreeSquareTable, Method::TwoSquareTable, Method::Sieve}) {
        SquareSumListing listing(method, 2000);
        for (std::int64_t n = 0; n <= 2000; ++n) {
            ASSERT_EQ(ListingText(listing, n), reference::ExhaustiveListing(n))
                << "method " << static_cast<int>(method) << ", n = " << n;
        }
    }
}

TEST(ChooseMethod, TablesWherePaidForTheSieveForAFewNumbersFrom2To21) {
    using Method = SquareSumListing::Method;
    struct Case {
        double count;
        std::int64_t last;
        unsigned threads;
        Method method;
    };
    const std::int64_t k21 = std::int64_t{1} << 21;
    const std::int64_t k22 = std::int64_t{1} << 22;
    // The cases sit on either side of each border. For a single number the table is chosen up to
    // 2^21 - 1 and the sieve from 2^21. At 2^22 the table needs three numbers per thread: 2
    // against 3 on one thread, 23 against 24 = 3 * 8 on eight.
    for (const Case& c : {
             Case{1, 2000, 1, Method::TwoSquareTable},
             Case{1, k21 - 1, 1, Method::TwoSquareTable},
             Case{1, k21, 1, Method::Sieve},
             Case{2, k22, 1, Method::Sieve},
             Case{3, k22, 1, Method::TwoSquareTable},
             Case{3, k22, 8, Method::Sieve},
             Case{23, k22, 8, Method::Sieve},
             Case{24, k22, 8, Method::TwoSquareTable},
             Case{2048, k22, 8, Method::TwoSquareTable},
             Case{256, 65536, 1, Method::ThreeSquareTable},
             Case{1, k22 + 1, 1, Method::Sieve},
             Case{1e6, 2147483647, 8, Method::Sieve},
         }) {
        EXPECT_EQ(SquareSumListing::ChooseMethod(c.count, c.last, c.threads), c.method)
            << c.count << " up to " << c.last << " on " << c.threads;
    }
}

TEST(Sieve, SizedForTheLargestNumbersStillListsSmallOnes) {
    // Its primes then reach far beyond the root of the small numbers.
    SquareSumListing listing(Method::Sieve, 2147483647);
    for (std::int64_t n : {0, 1, 2, 3, 4, 5, 25, 50, 100, 325, 1105, 1999}) {
        ASSERT_EQ(ListingText(listing, n), reference::ExhaustiveListing(n)) << "n = " << n;
    }
}

std::vector<Roots> SieveLines(SieveListing& sieve, std::int64_t n, std::int64_t a) {
    std::vector<Roots> lines;
    // The sieve hands over b, c and d only, so a is put in front. Lines stay in the order they
    // arrive, and the comparison with the reference covers that order too.
    sieve.ForEachLine(n, a, [&](std::int64_t b, std::int64_t c, std::int64_t d) {
        lines.push_back({a, b, c, d});
    });
    return lines;
}

// The largest a that has lines: 4a² <= n.
std::int64_t LastOuterRootWithLines(std::int64_t n) {
    // Rounding n / 4 down loses nothing, since a² is whole. For n = 2147483647 it gives 536870911;
    // 23170² = 536848900 fits and 23171² = 536895241 does not, so the result is 23170.
    return TwoSquareTable::IntegerSqrt(n / 4);
}

// Outer roots spread over the upper part of 0..root of n/4, where the
// two-pointer search is quick enough, and the last few.
std::vector<std::int64_t> SampledOuterRoots(std::int64_t n) {
    const std::int64_t last = LastOuterRootWithLines(n);
    std::vector<std::int64_t> roots;
    // For last = 23170 this starts at 18536 and steps by 1007, five roots up to 22564. The step is
    // held to at least 1 because last / 23 is 0 for last below 23, and the loop would never end.
    for (std::int64_t a = last * 4 / 5; a <= last; a += std::max<std::int64_t>(1, last / 23)) {
        roots.push_back(a);
    }
    // last + 1 has no lines, so both searches must come back empty there. last has to be at least
    // 2 to keep a from going negative.
    for (std::int64_t a = last - 2; a <= last + 1; ++a) {
        roots.push_back(a);
    }
    return roots;
}

TEST(Sieve, MatchesTheTwoPointerSearchForSampledOuterRootsOfLargeNumbers) {
    SieveListing sieve(2147483647);
    struct Case {
        std::int64_t n;
        const char* what;
    };
    for (const Case& c : {
             Case{2147483647, "largest, prime, 7 mod 8"},
             Case{2147483646, "2 * 3^2 * 7 * 11 * 31 * 151 * 331"},
             Case{2147483645, "5 mod 8"},
             Case{2147483629, "prime 1 mod 4"},
             Case{2147395600, "the largest square, 46340^2"},
             Case{1215306625, "5^3 * 13 * 17 * 29 * 37 * 41: many primes 1 mod 4"},
             Case{1073741824, "2^30"},
             Case{1879048192, "7 * 2^28: 4^k (8m + 7)"},
             Case{1000000007, "prime 3 mod 4"},
             Case{999999999, "7 mod 8"},
             Case{100000001, "17 * 5882353"},
             Case{10000001, "11 * 909091"},
         }) {
        for (std::int64_t a : SampledOuterRoots(c.n)) {
            ASSERT_EQ(SieveLines(sieve, c.n, a), reference::TwoPointerLines(c.n, a))
                << c.n << " (" << c.what << "), a = " << a;
        }
    }
}

TEST(Sieve, MatchesTheTwoPointerSearchForTheFirstOuterRootsInEveryKindOfLanes) {
    // The longest blocks of b, with every sieve prime walking them; the
    // square roots in each kind of lanes this processor has. High powers
    // of small primes in the t of the first b (t = n - 2a²) or the last
    // (the largest b with 3b² <= n for a = 0) take the walks' general path.
    std::vector<SieveListing> sieves;
    const std::vector<PowerLanes> lanes = PowerLanesHere();
    sieves.reserve(lanes.size());
    for (const PowerLanes kind : lanes) {
        // sieves[k] belongs to lanes[k]; the failure message below relies on the shared index to
        // name the kind of lanes.
        sieves.emplace_back(100000001, kind);
    }
    struct Case {
        std::int64_t n;
        const char* what;
    };
    // Traced for 73241606 with a = 0: 3 * 4941² = 73240443 fits and 3 * 4942² = 73270092 does not,
    // so the last b is 4941 and t = 73241606 - 24413481 = 48828125 = 5^11.
    for (const Case& c : {
             Case{100000001, "17 * 5882353"},
             Case{99999999, "3^2 * 11 * 73 * 101 * 137"},
             Case{98010000, "a square, 9900^2"},
             Case{4194305, "5 * 397 * 2113"},
             Case{75015625, "5^6 * 4801: t = 5^6 * 4801 at the first b of a = 0"},
             Case{73241606, "4941^2 + 5^11: t = 5^11 at the last b of a = 0"},
             Case{60522688, "4491^2 + 7^9: t = 7^9 at the last b of a = 0"},
             Case{8644610, "1697^2 + 7^8: t = 7^8 at the last b of a = 0"},
             Case{21520591, "2678^2 + 3^15: t = 3^15 at the last b of a = 0"},
             Case{94119718, "5601^2 + 13^7: t = 13^7 at the last b of a = 0"},
             Case{43046721, "3^16: t = 3^16 at the first b of a = 0"},
             Case{9765627, "t = 5^10 at the first b of a = 1"},
             Case{4782977, "t = 3^14 at the first b of a = 2"},
         }) {
        for (std::int64_t a : {0, 1, 2}) {
            // The expected lines do not depend on the lanes, so one slow search serves every
            // sieve.
            const std::vector<Roots> expected = reference::TwoPointerLines(c.n, a);
            for (std::size_t k = 0; k < sieves.size(); ++k) {
                ASSERT_EQ(SieveLines(sieves[k], c.n, a), expected)
                    << c.n << " (" << c.what << "), a = " << a << ", lanes "
                    << static_cast<int>(lanes[k]);
            }
        }
    }
}

}  // namespace
}  // namespace velgor
