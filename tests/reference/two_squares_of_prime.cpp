#include "two_squares_of_prime.h"

namespace velgor {

SquarePair TwoSquaresOfPrime(std::uint32_t p) {
    if (p == 2) {
        return {1, 1};
    }
    // A non-square to the power (p-1)/4 is a square root of -1.
    const OddModulus modulus(p);
    return SplitWithRootOfMinusOne(p, modulus.Power(QuickNonResidue(p), (p - 1) / 4));
}

}  // namespace velgor
