/*
 * Prepares the texts of roots and their squares once, with and without their separators, so that
 * writing a line needs no number formatting.
 */
#include "number_slots.h"

#include "number_text.h"
#include "report_texts.h"

namespace velgor {

namespace {

// The text must fit the slot's fixed array and its length one byte.
NumberSlot MakeSlot(const std::string& text) {
    NumberSlot slot;
    std::memcpy(slot.text.data(), text.data(), text.size());
    slot.size = static_cast<std::uint8_t>(text.size());
    return slot;
}

}  // namespace

NumberSlots::NumberSlots(std::int64_t maxRoot) {
    const auto count = static_cast<std::size_t>(maxRoot + 1);
    roots_.reserve(count);
    squares_.reserve(count);
    squarePluses_.reserve(count);
    rootCommas_.reserve(count);
    // Starting at 0 keeps index equal to root: entry 12 holds the texts for 12 and 144.
    for (std::int64_t k = 0; k <= maxRoot; ++k) {
        roots_.push_back(MakeSlot(NumberText(k)));
        squares_.push_back(MakeSlot(NumberText(k * k)));
        squarePluses_.push_back(MakeSlot(NumberText(k * k) + std::string(texts::kPlusTight)));
        rootCommas_.push_back(MakeSlot(NumberText(k) + std::string(texts::kRootSeparator)));
    }
}

}  // namespace velgor
