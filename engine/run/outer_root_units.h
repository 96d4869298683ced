#pragma once

#include <cstdint>

namespace velgor {

// One span of outer roots of one number.
struct Unit {
    std::int64_t n = 0;
    std::int64_t from = 0;
    std::int64_t to = 0;
    bool lastOfNumber = false;
    bool lastOfRun = false;
};

// The work of a run cut into units: spans of outer roots of one number,
// each a from 0 while 4a² <= n (a <= b <= c <= d), of about a given number
// of values of b.
class Units {
  public:
    // A value of a costs a square root per sieve prime besides its b.
    static constexpr std::int64_t kValuesPerOuterRoot = 256;

    Units(std::int64_t first, std::int64_t last) : n_(first), last_(last) {}

    bool Done() const { return n_ > last_; }

    // The next span, of about `values` values of b; not when Done().
    Unit Take(std::int64_t values);

  private:
    std::int64_t n_;
    std::int64_t from_ = 0;
    std::int64_t last_;
};

}  // namespace velgor
