/*
 * Turns the two field texts into a range of whole numbers, or into the message that refuses it.
 * Each text is parsed by itself into flags and a capped value; the flags of both are then checked
 * in a fixed order, so one message is chosen even when several apply.
 */
#include "counts/count_range.h"

#include "counts/square_counts.h"
#include "text/report_texts.h"

namespace velgor {

namespace {

constexpr std::string_view kFractional =
    "Die Z\u00e4hlung (--counts) nimmt nur ganze Zahlen als Startzahl und letzte Zahl.";
constexpr std::string_view kTooLarge =
    "Die Z\u00e4hlung (--counts) nimmt Zahlen bis h\u00f6chstens 9007199254740992 (2^53).";

struct FieldNumber {
    bool negative = false;
    bool fractional = false;  // a non-zero digit after the point
    bool tooLarge = false;    // whole part above kLargestCounted
    std::int64_t whole = 0;
};

// The same characters as FieldValue takes: blanks, a sign, digits, and a
// point only when a digit follows it.
FieldNumber ReadField(std::string_view text) {
    FieldNumber number;
    // Empty or blank text gives npos, which fails every bounds check below, so the field reads as
    // 0.
    std::size_t pos = text.find_first_not_of(' ');
    auto isDigit = [&](std::size_t i) {
        return i < text.size() && text[i] >= '0' && text[i] <= '9';
    };
    if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) {
        number.negative = text[pos] == '-';
        ++pos;
    }
    for (; isDigit(pos); ++pos) {
        number.whole = number.whole * 10 + (text[pos] - '0');
        // Checked after each digit, so the product stays near ten times the limit; once capped, a
        // further digit only caps it again.
        if (number.whole > kLargestCounted) {
            number.tooLarge = true;
            number.whole = kLargestCounted + 1;  // stays put, no overflow
        }
    }
    if (pos < text.size() && text[pos] == '.') {
        for (++pos; isDigit(pos); ++pos) {
            number.fractional = number.fractional || text[pos] != '0';
        }
    }
    // Otherwise a start of -0 would be refused as negative.
    if (number.whole == 0 && !number.fractional) {
        number.negative = false;  // -0 reads as 0
    }
    return number;
}

}  // namespace

CountRange ReadCountRange(std::string_view start, std::string_view last) {
    const FieldNumber first = ReadField(start);
    const FieldNumber end = ReadField(last);
    CountRange range;
    // Tested before the sign, so a start of -0.5 gets this message.
    if (first.fractional || end.fractional) {
        range.refusal = kFractional;
    } else if (first.negative) {
        range.refusal = texts::kNegativeStart;
    } else if (first.tooLarge || end.tooLarge) {
        range.refusal = kTooLarge;
    } else {
        range.first = first.whole;
        // A negative last number is no refusal: 5 and -3 give an empty range, for which
        // WriteCounts writes just the header.
        range.last = end.negative ? -end.whole : end.whole;
    }
    return range;
}

}  // namespace velgor
