#include "text/number_slots.h"

#include <algorithm>
#include <charconv>

#include "text/report_texts.h"

namespace velgor {

namespace {

// The number text of a value that is not negative: a blank, then the
// digits. Written in place: a run up to 2^31 makes close to 200,000 slots
// before its first pump.
NumberSlot MakeSlot(std::int64_t value) {
    NumberSlot slot;
    char* const begin = slot.text.data();
    *begin = ' ';
    const char* end = std::to_chars(begin + 1, begin + slot.text.size(), value).ptr;
    slot.size = static_cast<std::uint8_t>(end - begin);
    return slot;
}

NumberSlot WithTail(NumberSlot slot, std::string_view tail) {
    std::copy(tail.begin(), tail.end(), slot.text.begin() + slot.size);
    slot.size = static_cast<std::uint8_t>(slot.size + tail.size());
    return slot;
}

}  // namespace

NumberSlots::NumberSlots(std::int64_t maxRoot) {
    static_assert(texts::kPlusTight.size() == kPlusSize &&
                  texts::kRootSeparator.size() == kCommaSize);
    records_.reserve(static_cast<std::size_t>(maxRoot + 1));
    for (std::int64_t k = 0; k <= maxRoot; ++k) {
        records_.push_back({WithTail(MakeSlot(k * k), texts::kPlusTight),
                            WithTail(MakeSlot(k), texts::kRootSeparator)});
    }
}

}  // namespace velgor
