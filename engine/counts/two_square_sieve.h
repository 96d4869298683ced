#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace velgor {

// The odd primes up to the square root of a run's last number, with what
// the sieve needs of each, made once per run and then only read.
class SievePrimes {
  public:
    explicit SievePrimes(std::int64_t last);

    std::size_t Count() const { return primes_.size(); }
    // How many of the primes are at most `limit`.
    std::size_t CountUpTo(std::uint64_t limit) const;
    std::uint32_t Prime(std::size_t j) const { return primes_[j]; }
    // An element of order 2^s modulo the prime, 2^s the part of p - 1.
    std::uint32_t RootOfUnity(std::size_t j) const { return rootsOfUnity_[j]; }

  private:
    std::vector<std::uint32_t> primes_;
    std::vector<std::uint32_t> rootsOfUnity_;
};

// A prime that divides some n - k x², with a root r: it divides the values
// of the x = ±r mod p (x = 0 mod p alone when r = 0).
struct RootedPrime {
    std::uint32_t prime;
    std::uint32_t root;
};

// For one n, the primes up to √n modulo which n (k = 1) or n/2 (k = 2) is
// a square, each with a square root of it, in ascending order: the only
// primes that divide values of the polynomial n - k x².
class PolynomialRoots {
  public:
    // Makes room for the primes up to √n and finds nothing yet.
    void Prepare(const SievePrimes& primes, std::int64_t n);
    // The roots for the primes begin..end - 1, so that threads can share
    // the work; Finish once all are found.
    void Compute(const SievePrimes& primes, std::size_t begin, std::size_t end);
    // Keeps only the primes with a root.
    void Finish();

    std::int64_t Number() const { return n_; }
    std::size_t Count() const { return count_; }
    // The rooted primes of n - k x², k = 1 or 2, once Finish has run.
    const std::vector<RootedPrime>& Rooted(int k) const { return k == 1 ? squares_ : doubles_; }

  private:
    std::int64_t n_ = 0;
    std::size_t count_ = 0;
    std::vector<RootedPrime> squares_;
    std::vector<RootedPrime> doubles_;
};

// The sum of W(n - k x²), W(m) = r2(m) / 4, over a span of x, each value
// factored by sieving the polynomial: one worker's tables, reused span
// after span.
class TwoSquareSieve {
  public:
    static constexpr std::int64_t kSpan = std::int64_t{1} << 19;

    // The sum over lo <= x < hi, hi - lo <= kSpan, with n - k x² > 0
    // throughout.
    std::uint64_t Sum(const PolynomialRoots& roots, int k, std::int64_t lo, std::int64_t hi);

  private:
    std::vector<std::uint64_t> rest_;  // what is left of each value
    std::vector<std::uint32_t> ways_;  // W of what has been divided out
};

}  // namespace velgor
