#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace velgor {

// The text the system writes for a number: a leading blank for zero and
// positive values, a minus sign for negative ones, then the digits. Whole
// values have no decimal point; fractional ones use "." and the shortest
// digits that read back as the same value. -0 is written " 0".
std::string NumberText(double value);
std::string NumberText(std::int64_t value);

// The number a range field's text reads as: leading blanks skipped (only
// blanks: "\t7" reads as 0), then an optional sign, digits and an optional
// "." with further digits; reading stops at the first character that cannot
// continue the number. No number at the start reads as 0, and -0 reads as 0.
double FieldValue(std::string_view text);

// The nearest 32-bit whole number, of two equally near the even one; empty
// when the value lies outside the 32-bit range (or is not a number).
std::optional<std::int32_t> WholeNumber(double value);

}  // namespace velgor
