/*
 * Writes the sums of four squares that make n, for consecutive values of a, by three searches. One
 * hands each a to a listing built once per call; another walks b and has a solver find the pairs
 * c, d; the last walks b and c and tests whether the rest is a square. All lines of a call share
 * one lastTermCount. The last two searches use only FlushIfFull, so the caller makes the final
 * flush.
 */
#include "outer_root_listings.h"

#include "listing/gaussian_ways.h"
#include "listing/listing_line.h"
#include "listing/square_sum_listing.h"
#include "listing/two_square_table.h"
#include "text/number_slots.h"
#include "two_squares_of_prime.h"

namespace velgor::bench {

namespace {

// The solver's one question: every c² + d² = t with c >= minC, from t's
// factors found by trial division.
class TwoSquareSolver {
  public:
    template <class Visit>
    void Solve(std::int64_t t, std::int64_t minC, Visit&& visit) {
        int twos = 0;
        // Zero stays even however often it is halved, so without t > 0 this loop would never end.
        while (t > 0 && t % 2 == 0) {
            t /= 2;
            ++twos;
        }
        ways_.Start(t == 0 ? 0 : 1, twos);
        std::int64_t real = 1;
        for (std::int64_t p = 3; p * p <= t; p += 2) {
            int exponent = 0;
            while (t % p == 0) {
                t /= p;
                ++exponent;
            }
            if (exponent == 0) {
                continue;
            }
            // A prime 3 mod 4 divides both c and d, so an odd power rules out every pair, and an
            // even one moves its root into real: 90 = 2 · 3² · 5 gives real = 3, and 10 = 1² + 3²
            // becomes 3² + 9².
            if (p % 4 == 3) {
                if (exponent % 2 != 0) {
                    return;
                }
                for (int k = 0; k < exponent / 2; ++k) {
                    real *= p;
                }
            } else {
                ways_.MultiplyByPrime(TwoSquaresOfPrime(static_cast<std::uint32_t>(p)), exponent);
            }
        }
        // What is left here is 1 or a single prime.
        if (t % 4 == 3) {
            return;
        }
        if (t > 1) {
            ways_.MultiplyByPrime(TwoSquaresOfPrime(static_cast<std::uint32_t>(t)), 1);
        }
        // The real factor scales every way alike.
        for (const TwoSquareWay& way : ways_.Ways(0)) {
            if (way.c * real >= minC) {
                visit(way.c * real, way.d * real);
            }
        }
    }

  private:
    GaussianWays ways_;
};

}  // namespace

void SieveLines(std::int64_t n, std::int64_t aFrom, std::int64_t count, ReportBuffer& out) {
    SquareSumListing listing(SquareSumListing::Method::Sieve, n);
    std::int32_t lastTermCount = 10;
    for (std::int64_t a = aFrom; a < aFrom + count; ++a) {
        listing.AppendLines(n, a, lastTermCount, out);
    }
}

void SolverLines(std::int64_t n, std::int64_t aFrom, std::int64_t count, ReportBuffer& out) {
    const NumberSlots slots(TwoSquareTable::IntegerSqrt(n));
    TwoSquareSolver solver;
    std::int32_t lastTermCount = 10;
    for (std::int64_t a = aFrom; a < aFrom + count; ++a) {
        const std::int64_t m = n - a * a;
        // With b <= c <= d the three squares need at least 3b², and the solver's t stays at 2b² or
        // more.
        for (std::int64_t b = a; 3 * b * b <= m; ++b) {
            solver.Solve(m - b * b, b, [&](std::int64_t c, std::int64_t d) {
                AppendListingLine({a, b, c, d}, lastTermCount, out, slots);
                out.FlushIfFull();
            });
        }
    }
}

void ThreeLoopLines(std::int64_t n, std::int64_t aFrom, std::int64_t count, ReportBuffer& out) {
    const NumberSlots slots(TwoSquareTable::IntegerSqrt(n));
    std::int32_t lastTermCount = 10;
    for (std::int64_t a = aFrom; a < aFrom + count; ++a) {
        for (std::int64_t b = a; a * a + 3 * b * b <= n; ++b) {
            // Stopping at 2c² leaves rest >= c², so d >= c needs no test: for n = 10 and a = b =
            // 0, c = 1 gives d = 3, and c = 3 ends the loop.
            for (std::int64_t c = b; a * a + b * b + 2 * c * c <= n; ++c) {
                const std::int64_t rest = n - a * a - b * b - c * c;
                const std::int64_t d = TwoSquareTable::IntegerSqrt(rest);
                if (d * d == rest) {
                    AppendListingLine({a, b, c, d}, lastTermCount, out, slots);
                    out.FlushIfFull();
                }
            }
        }
    }
}

}  // namespace velgor::bench
