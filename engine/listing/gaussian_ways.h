#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "listing/modular_arithmetic.h"

namespace velgor {

struct TwoSquareWay {
    std::int64_t c;
    std::int64_t d;
};

// Every way of writing a number as c² + d² with 0 <= c <= d, built from its
// factorisation. The number must be a sum of two squares: each prime
// 3 mod 4 to an even power.
//
// Method. In the Gaussian integers c² + d² = t says t = z * conj(z) with
// z = c + di. Each prime p = x² + y² (1 mod 4) splits as (x+yi)(x-yi), 2 is
// (1+i) times a unit, and a prime 3 mod 4 stays prime, so z must hold half
// the power of each prime 3 mod 4 and of 2 at once, and p^k as
// (x+yi)^s (x-yi)^(k-s) for some s in 0..k. Every choice of the s gives a
// z, every z up to a unit is one of them, and the unit only swaps c and d
// or changes signs: the pairs (|re z|, |im z|) put in order, sorted and
// with repeats dropped, are all the ways.
class GaussianWays {
  public:
    // Begins a number with `realFactor` the product of the halved powers
    // of its primes 3 mod 4 and `twos` the power of 2 it holds.
    void Start(std::int64_t realFactor, int twos);
    // Takes in the prime x² + y² to the power `exponent`, as
    // (x+yi)^s (x-yi)^(exponent-s) for s from fromS on. The choices with
    // s = exponent - s' are the conjugates of those with s', which give
    // the same ways: for one prime of odd power, fromS = (exponent + 1) / 2
    // halves the work.
    void MultiplyByPrime(SquarePair prime, int exponent, int fromS = 0);
    // The same for a prime held once, with s = 1 alone.
    void MultiplyByPrimeOnce(SquarePair prime);
    // The ways with c >= minC, in ascending order of c.
    std::span<const TwoSquareWay> Ways(std::int64_t minC);

  private:
    struct Gaussian {
        std::int64_t re;
        std::int64_t im;
    };
    std::vector<Gaussian> products_;
    std::vector<Gaussian> next_;
    std::vector<Gaussian> powers_;
    std::vector<TwoSquareWay> ways_;
};

}  // namespace velgor
