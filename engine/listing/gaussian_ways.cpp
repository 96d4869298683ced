/*
 * Keeps a list of Gaussian integers whose common norm is the part of the number taken in so far,
 * and multiplies it out prime by prime. Start resets the list and must come first; the primes may
 * then follow in any order, and Ways reads the list without changing it. The span Ways returns
 * views a member buffer that its next call overwrites.
 */
#include "listing/gaussian_ways.h"

#include <algorithm>
#include <cstdlib>

namespace velgor {

// For 72 = 3² * 2³, realFactor 3 and twos 3 give scale 6 and z = 6 + 6i, of norm 72.
void GaussianWays::Start(std::int64_t realFactor, int twos) {
    // (1+i)² = 2i: an even power of 2 is real up to a unit, an odd one
    // leaves one (1+i) over.
    const std::int64_t scale = realFactor << (twos / 2);
    products_.assign(1, (twos % 2 == 0) ? Gaussian{scale, 0} : Gaussian{scale, scale});
}

void GaussianWays::MultiplyByPrime(SquarePair prime, int exponent, int fromS) {
    const auto times = [](Gaussian u, Gaussian v) {
        return Gaussian{u.re * v.re - u.im * v.im, u.re * v.im + u.im * v.re};
    };
    const Gaussian pi{prime.x, prime.y};
    const Gaussian piBar{prime.x, -static_cast<std::int64_t>(prime.y)};
    // powers_ = pi^s * piBar^(exponent - s) for s = fromS .. exponent
    powers_.clear();
    // For 5 = 1² + 2² and exponent 2 the powers are -3-4i, 5 and -3+4i, so 25 yields 0² + 5² once
    // and 3² + 4² twice.
    for (int s = fromS; s <= exponent; ++s) {
        Gaussian power{1, 0};
        for (int k = 0; k < s; ++k) {
            power = times(power, pi);
        }
        for (int k = s; k < exponent; ++k) {
            power = times(power, piBar);
        }
        powers_.push_back(power);
    }
    next_.clear();
    for (const Gaussian& z : products_) {
        for (const Gaussian& power : powers_) {
            next_.push_back(times(z, power));
        }
    }
    products_.swap(next_);
}

// The list does not grow here, as the conjugate choice is left out. That loses nothing for one
// prime of a number, but doing it for both 5 and 13 would find just one of 65 = 1² + 8² = 4² + 7².
void GaussianWays::MultiplyByPrimeOnce(SquarePair prime) {
    const Gaussian pi{prime.x, prime.y};
    for (Gaussian& z : products_) {
        z = Gaussian{z.re * pi.re - z.im * pi.im, z.re * pi.im + z.im * pi.re};
    }
}

std::span<const TwoSquareWay> GaussianWays::Ways(std::int64_t minC) {
    ways_.clear();
    for (const Gaussian& z : products_) {
        const std::int64_t re = std::abs(z.re);
        const std::int64_t im = std::abs(z.im);
        const TwoSquareWay way = re <= im ? TwoSquareWay{re, im} : TwoSquareWay{im, re};
        if (way.c >= minC) {
            ways_.push_back(way);
        }
    }
    // A handful of ways at most: insertion sort beats a general sort.
    for (std::size_t i = 1; i < ways_.size(); ++i) {
        const TwoSquareWay way = ways_[i];
        std::size_t j = i;
        for (; j > 0 && ways_[j - 1].c > way.c; --j) {
            ways_[j] = ways_[j - 1];
        }
        ways_[j] = way;
    }
    // All entries share one norm, so equal c means equal d.
    const auto end = std::unique(ways_.begin(), ways_.end(),
                                 [](const auto& u, const auto& v) { return u.c == v.c; });
    return {ways_.data(), static_cast<std::size_t>(end - ways_.begin())};
}

}  // namespace velgor
