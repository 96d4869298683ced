/*
 * Pins how numbers turn into text and back, and how doubles become int32. NumberText writes a sign
 * column and plain decimal digits, FieldValue reads the number at the start of a text, and
 * WholeNumber rounds or gives nothing. A round trip ties the first two together, so the written
 * form must stay within what FieldValue reads, which has no exponents.
 */
#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "text/number_text.h"

namespace velgor {
namespace {

struct TextCase {
    double value;
    const char* text;
};

TEST(NumberText, WritesSignColumnThenDigits) {
    const TextCase cases[] = {
        {100, " 100"},
        {0, " 0"},
        {-0.0, " 0"},
        {-7, "-7"},
        {2147483647, " 2147483647"},
        {2.5, " 2.5"},
        {-0.5, "-0.5"},
        {0.1 + 1, " 1.1"},
        {1e-7, " 0.0000001"},
        {1e20, " 100000000000000000000"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(NumberText(c.value), c.text) << c.value;
    }
    EXPECT_EQ(NumberText(std::int64_t{-2147483648LL}), "-2147483648");
    EXPECT_EQ(NumberText(std::int64_t{5}), " 5");
}

TEST(NumberText, FractionalTextReadsBackAsTheSameValue) {
    // 1e-300 must come out as plain decimals with hundreds of zeros, since FieldValue stops at an
    // e and would read 1.
    for (double v : {12.55 + 10, 0.1, 1.0 / 3, 123456.789, 2147483646.5, 1e-300}) {
        EXPECT_EQ(FieldValue(NumberText(v)), v) << NumberText(v);
    }
}

struct FieldCase {
    const char* text;
    double value;
};

TEST(FieldValue, ReadsTheNumberAtTheStart) {
    const FieldCase cases[] = {
        {"100", 100},
        {"  105", 105},
        {" 1015", 1015},
        {"", 0},
        {"abc", 0},
        {"abc5", 0},
        {"12abc", 12},
        {"1,5", 1},
        {"2.5", 2.5},
        {"12.55", 12.55},
        {".5", 0.5},
        {"5.", 5},
        {"-20", -20},
        {"-205", -205},
        {"+7", 7},
        {"- 7", 0},
        {"--7", 0},
        {"1e5", 1},
        {"0x10", 0},
        {"1 2", 1},
        {"\t3", 0},  // only blanks are skipped
        {" \t7", 0},
        {"\t-5", 0},
        {"7\t", 7},
        {"007", 7},
        {"2147483647.5", 2147483647.5},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FieldValue(c.text), c.value) << '"' << c.text << '"';
    }
}

TEST(FieldValue, MinusZeroReadsAsZero) {
    // 0.0 and -0.0 compare equal, so EXPECT_EQ would miss a kept minus; only the sign bit shows
    // it.
    EXPECT_FALSE(std::signbit(FieldValue("-0")));
    EXPECT_FALSE(std::signbit(FieldValue("-0.000")));
}

TEST(FieldValue, LongDigitRowsStayNumbers) {
    EXPECT_EQ(FieldValue(std::string(400, '9')), HUGE_VAL);
    EXPECT_EQ(FieldValue("-" + std::string(400, '9')), -HUGE_VAL);
    // The 1 stands at the 401st decimal, far below the smallest double, so the value underflows to
    // zero.
    EXPECT_EQ(FieldValue("0." + std::string(400, '0') + "1"), 0.0);
    // Correctly rounded however many digits follow.
    EXPECT_EQ(FieldValue("1." + std::string(100, '0') + "1"), 1.0);
    EXPECT_EQ(FieldValue(std::string(300, '0') + "42"), 42.0);
}

// The range counts after rounding: 2147483647.5 goes to the even 2147483648 and gives nothing,
// while -2147483648.5 goes to the even -2147483648 and still fits.
TEST(WholeNumber, RoundsHalfToEvenWithinInt32) {
    EXPECT_EQ(WholeNumber(2.5), 2);
    EXPECT_EQ(WholeNumber(3.5), 4);
    EXPECT_EQ(WholeNumber(2.4), 2);
    EXPECT_EQ(WholeNumber(1.2), 1);
    EXPECT_EQ(WholeNumber(-2.5), -2);
    EXPECT_EQ(WholeNumber(2147483647.0), 2147483647);
    EXPECT_EQ(WholeNumber(2147483647.4), 2147483647);
    EXPECT_EQ(WholeNumber(-2147483648.5), -2147483648);
    EXPECT_FALSE(WholeNumber(2147483647.5));
    EXPECT_FALSE(WholeNumber(-2147483649.0));
    EXPECT_FALSE(WholeNumber(HUGE_VAL));
    EXPECT_FALSE(WholeNumber(std::numeric_limits<double>::quiet_NaN()));
}

}  // namespace
}  // namespace velgor
