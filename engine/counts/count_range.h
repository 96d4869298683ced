#pragma once

#include <cstdint>
#include <string_view>

namespace velgor {

// The range of the counts as read from the two field texts, or the message
// that refuses it. The texts are read as the range fields read them
// (FieldValue), but exactly: the counts take only whole numbers, up to
// kLargestCounted, and a double would round 9007199254740993 or
// 4503599627370496.5 to a whole number silently.
struct CountRange {
    std::int64_t first = 0;
    std::int64_t last = 0;
    std::string_view refusal;  // empty when the range is taken
};

CountRange ReadCountRange(std::string_view start, std::string_view last);

}  // namespace velgor
