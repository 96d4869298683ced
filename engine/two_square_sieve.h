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
    // The inverse of the prime modulo 2^32.
    std::uint32_t Inverse(std::size_t j) const { return inverses_[j]; }
    // An element of order 2^s modulo the prime, 2^s the part of p - 1.
    std::uint32_t RootOfUnity(std::size_t j) const { return rootsOfUnity_[j]; }

  private:
    std::vector<std::uint32_t> primes_;
    std::vector<std::uint32_t> inverses_;
    std::vector<std::uint32_t> rootsOfUnity_;
};

// For one n, a square root of n and one of n/2 modulo each prime up to √n,
// or kNoRoot where there is none: the x with p | n - x² or p | n - 2x² lie
// in the classes ±root.
class PolynomialRoots {
  public:
    static constexpr std::uint32_t kNoRoot = ~std::uint32_t{0};

    // Makes room for the primes up to √n and sets nothing.
    void Prepare(const SievePrimes& primes, std::int64_t n);
    // The roots for the primes begin..end - 1, so that threads can share
    // the work.
    void Compute(const SievePrimes& primes, std::size_t begin, std::size_t end);

    std::int64_t Number() const { return n_; }
    std::size_t Count() const { return ofSquares_.size(); }
    // The root for n - k x², k = 1 or 2.
    std::uint32_t Root(int k, std::size_t j) const {
        return k == 1 ? ofSquares_[j] : ofDoubles_[j];
    }

  private:
    std::int64_t n_ = 0;
    std::vector<std::uint32_t> ofSquares_;
    std::vector<std::uint32_t> ofDoubles_;
};

// The sum of W(n - k x²), W(m) = r2(m) / 4, over a span of x, each value
// factored by sieving the polynomial: one worker's tables, reused span
// after span.
class TwoSquareSieve {
  public:
    static constexpr std::int64_t kSpan = std::int64_t{1} << 19;

    // The sum over lo <= x < hi, hi - lo <= kSpan, with n - k x² > 0
    // throughout.
    std::uint64_t Sum(const SievePrimes& primes, const PolynomialRoots& roots, int k,
                      std::int64_t lo, std::int64_t hi);

  private:
    std::vector<std::uint64_t> rest_;  // what is left of each value
    std::vector<std::uint32_t> ways_;  // W of what has been divided out
};

}  // namespace velgor
