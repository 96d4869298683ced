#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <vector>

namespace velgor {

// A number text in a fixed 16-byte slot, so that the hot path copies it with
// one fixed-size memcpy and then advances by its real size.
struct NumberSlot {
    std::array<char, 15> text{};
    std::uint8_t size = 0;
};
static_assert(sizeof(NumberSlot) == 16);

// Copies a slot to `out`, which must have 16 bytes of room; returns the end.
inline char* PutSlot(char* out, const NumberSlot& slot) {
    std::memcpy(out, slot.text.data(), sizeof(NumberSlot));
    return out + slot.size;
}

// The number texts of every root 0..maxRoot and of its square, made once per
// run: a listing line is then built from ready-made pieces.
class NumberSlots {
  public:
    explicit NumberSlots(std::int64_t maxRoot);

    const NumberSlot& Root(std::int64_t k) const { return roots_[static_cast<std::size_t>(k)]; }
    const NumberSlot& Square(std::int64_t k) const { return squares_[static_cast<std::size_t>(k)]; }
    // The square followed by the " +" that separates it from the next one,
    // as in lines of three and four squares.
    const NumberSlot& SquarePlus(std::int64_t k) const {
        return squarePluses_[static_cast<std::size_t>(k)];
    }
    // The root followed by the "," that separates it from the next one.
    const NumberSlot& RootComma(std::int64_t k) const {
        return rootCommas_[static_cast<std::size_t>(k)];
    }

  private:
    std::vector<NumberSlot> roots_;
    std::vector<NumberSlot> squares_;
    std::vector<NumberSlot> squarePluses_;
    std::vector<NumberSlot> rootCommas_;
};

}  // namespace velgor
