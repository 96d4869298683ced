// Reads arbitrary bytes as a range field's text and holds the result against
// a plain reading of the same rule; then checks that the number text of the
// value reads back as the same value, and the nearest whole number of it.
// The first eight bytes are also taken as a double's bit pattern, so that
// the number text and the whole-number conversion see values (huge,
// subnormal, just off a half) that are hard to type.

#include <clocale>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

#include "fuzz_check.h"
#include "plain_reading.h"
#include "text/number_text.h"

namespace velgor::fuzz {
namespace {

bool SameBits(double x, double y) {
    return std::memcmp(&x, &y, sizeof x) == 0;
}

std::string Show(double value) {
    char text[64];
    std::snprintf(text, sizeof text, "%.17g (%a)", value, value);
    return text;
}

// The text of a finite value: sign column, digits with no leading zero, and
// a "." with digits after it exactly when the value is fractional.
void CheckNumberText(double value) {
    const std::string text = NumberText(value);
    const std::string what = "NumberText(" + Show(value) + ") = " + Escaped(text);
    FUZZ_CHECK(text.size() >= 2, what + ": too short");
    FUZZ_CHECK(text[0] == (value < 0 ? '-' : ' '), what + ": wrong sign column");
    std::size_t i = 1;
    const std::size_t wholeStart = i;
    while (i < text.size() && IsDigit(text[i])) {
        ++i;
    }
    const std::size_t wholeDigits = i - wholeStart;
    FUZZ_CHECK(wholeDigits >= 1, what + ": no digits before the point");
    FUZZ_CHECK(wholeDigits == 1 || text[wholeStart] != '0', what + ": leading zero");
    const bool fractional = value != std::trunc(value);
    if (fractional) {
        FUZZ_CHECK(i < text.size() && text[i] == '.', what + ": fractional value without a point");
        ++i;
        const std::size_t fractionStart = i;
        while (i < text.size() && IsDigit(text[i])) {
            ++i;
        }
        FUZZ_CHECK(i > fractionStart, what + ": no digits after the point");
    }
    FUZZ_CHECK(i == text.size(), what + ": unexpected character at " + std::to_string(i));
    if (!fractional && std::fabs(value) < 1e15) {
        char digits[32];
        std::snprintf(digits, sizeof digits, "%.0f", std::fabs(value));
        FUZZ_CHECK(text.substr(1) == digits, what + ": expected digits " + digits);
    }
    // Read back by both readings: the text names exactly this value.
    const double expected = value == 0 ? 0.0 : value;
    const double engineBack = FieldValue(text);
    FUZZ_CHECK(SameBits(engineBack, expected), what + " reads back as " + Show(engineBack));
    const double plainBack = PlainFieldValue(text);
    FUZZ_CHECK(SameBits(plainBack, expected), what + " reads back plainly as " + Show(plainBack));
}

void CheckWholeNumber(double value) {
    const std::optional<std::int32_t> whole = WholeNumber(value);
    const std::string what = "WholeNumber(" + Show(value) + ")";
    if (std::isnan(value)) {
        FUZZ_CHECK(!whole, what + " converted a NaN");
        return;
    }
    const double nearest = PlainNearestWhole(value);
    const bool fits = nearest >= -2147483648.0 && nearest <= 2147483647.0;
    FUZZ_CHECK(whole.has_value() == fits, what + (fits ? " refused " : " accepted ") +
                                              "a value whose nearest whole is " + Show(nearest));
    if (fits) {
        FUZZ_CHECK(*whole == static_cast<std::int32_t>(nearest),
                   what + " = " + std::to_string(*whole) + ", expected " + Show(nearest));
    }
}

}  // namespace
}  // namespace velgor::fuzz

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // The plain reading relies on strtod taking "." as the decimal point.
    std::setlocale(LC_ALL, "C");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace velgor;
    using namespace velgor::fuzz;
    const std::string_view text(reinterpret_cast<const char*>(data), size);

    const double value = FieldValue(text);
    const double plain = PlainFieldValue(text);
    FUZZ_CHECK(SameBits(value, plain), "FieldValue(" + Escaped(text) + ") = " + Show(value) +
                                           ", the plain reading gives " + Show(plain));
    if (std::isfinite(value)) {
        CheckNumberText(value);
    }
    CheckWholeNumber(value);

    if (size >= sizeof(double)) {
        double raw = 0;
        std::memcpy(&raw, data, sizeof raw);
        if (std::isfinite(raw)) {
            CheckNumberText(raw);
        }
        CheckWholeNumber(raw);
    }
    return 0;
}
