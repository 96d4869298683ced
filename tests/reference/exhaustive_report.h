#pragma once

#include <cstdint>
#include <string>

namespace velgor::reference {

// The listing of n found the slow, obvious way: four nested loops over every
// candidate with a <= b <= c <= d, each compared with n, and every line built
// piece by piece with plain string formatting. Independent of the engine, so
// that the two can be checked against each other.
std::string ExhaustiveListing(std::int64_t n);

// The whole report of the whole numbers start..last: header line with the
// prime factors found by plain trial division, the "Summe von" line, the
// exhaustive listing and the closing blank line of every number.
std::string ExhaustiveReport(std::int64_t start, std::int64_t last);

}  // namespace velgor::reference
