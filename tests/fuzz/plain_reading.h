#pragma once

// Second, deliberately plain readings of the field value and the nearest
// whole number, written without looking at how the engine does it, so that
// the fuzz targets can hold the engine against them.

#include <cmath>
#include <cstdlib>
#include <string>
#include <string_view>

namespace velgor::fuzz {

inline bool IsDigit(char ch) {
    return ch >= '0' && ch <= '9';
}

// Leading blanks (not tabs), an optional sign, digits, and a "." only when a
// digit follows it; the characters taken are handed to strtod as they stand.
// strtod gives infinity past the largest double and 0 below the smallest
// one, which is what the field reading promises too.
inline double PlainFieldValue(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && text[i] == ' ') {
        ++i;
    }
    std::string taken;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        taken += text[i];
        ++i;
    }
    int digits = 0;
    while (i < text.size() && IsDigit(text[i])) {
        taken += text[i];
        ++i;
        ++digits;
    }
    if (i + 1 < text.size() && text[i] == '.' && IsDigit(text[i + 1])) {
        taken += '.';
        ++i;
        while (i < text.size() && IsDigit(text[i])) {
            taken += text[i];
            ++i;
            ++digits;
        }
    }
    if (digits == 0) {
        return 0;
    }
    char* end = nullptr;
    const double value = std::strtod(taken.c_str(), &end);
    if (end != taken.c_str() + taken.size()) {
        std::abort();  // strtod must take every character handed to it
    }
    if (value == 0) {
        return 0;  // no minus zero
    }
    return value;
}

// The nearest whole number as a double, of two equally near the even one.
// Infinities stay as they are.
inline double PlainNearestWhole(double value) {
    if (std::isinf(value)) {
        return value;
    }
    if (value < 0) {
        return -PlainNearestWhole(-value);  // ties to even is symmetric
    }
    const double below = std::floor(value);
    // Exact for value >= 0: value and below are multiples of the same power of two.
    const double fraction = value - below;
    if (fraction < 0.5) {
        return below;
    }
    if (fraction > 0.5) {
        return below + 1;
    }
    return std::fmod(below, 2) == 0 ? below : below + 1;
}

}  // namespace velgor::fuzz
