#include "text/number_text.h"

#include <array>
#include <charconv>
#include <cmath>
#include <system_error>

namespace velgor {

namespace {

constexpr double kTwoTo63 = 9223372036854775808.0;

std::string WithSignColumn(std::string digits) {
    if (digits.front() != '-') {
        digits.insert(digits.begin(), ' ');
    }
    return digits;
}

}  // namespace

std::string NumberText(std::int64_t value) {
    std::array<char, 24> buffer{};
    auto [end, ec] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
    return WithSignColumn(std::string(buffer.data(), end));
}

std::string NumberText(double value) {
    if (value == 0) {
        return " 0";  // -0 too
    }
    if (value == std::trunc(value) && std::fabs(value) < kTwoTo63) {
        return NumberText(static_cast<std::int64_t>(value));
    }
    // Fixed notation, so that the field reading (which knows no exponent)
    // reads the text back as the same value; 330 characters hold any double.
    std::array<char, 400> buffer{};
    auto [end, ec] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value,
                                   std::chars_format::fixed);
    return WithSignColumn(std::string(buffer.data(), end));
}

double FieldValue(std::string_view text) {
    std::size_t pos = 0;
    while (pos < text.size() && text[pos] == ' ') {
        ++pos;
    }
    bool negative = false;
    if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) {
        negative = text[pos] == '-';
        ++pos;
    }
    const std::size_t digitsStart = pos;
    auto isDigit = [&](std::size_t i) {
        return i < text.size() && text[i] >= '0' && text[i] <= '9';
    };
    bool nonZeroWhole = false;
    while (isDigit(pos)) {
        nonZeroWhole = nonZeroWhole || text[pos] != '0';
        ++pos;
    }
    bool anyDigit = pos > digitsStart;
    if (pos < text.size() && text[pos] == '.' && isDigit(pos + 1)) {
        ++pos;
        while (isDigit(pos)) {
            ++pos;
        }
        anyDigit = true;
    }
    if (!anyDigit) {
        return 0;
    }
    // from_chars takes no "+" and rounds correctly however long the digit row.
    double magnitude = 0;
    auto [end, ec] = std::from_chars(text.data() + digitsStart, text.data() + pos, magnitude);
    if (ec == std::errc::result_out_of_range) {
        magnitude = nonZeroWhole ? HUGE_VAL : 0.0;
    }
    (void)end;
    const double value = negative ? -magnitude : magnitude;
    return value == 0 ? 0.0 : value;  // -0 reads as zero
}

std::optional<std::int32_t> WholeNumber(double value) {
    // Checked before rounding so that NaN and huge values never reach the cast.
    if (!(value >= -2147483648.5 && value < 2147483647.5)) {
        return std::nullopt;
    }
    const double nearest = std::nearbyint(value);  // the default rounding: ties to even
    return static_cast<std::int32_t>(nearest);
}

}  // namespace velgor
