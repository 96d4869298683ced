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

// The number texts of every root 0..maxRoot and of its square, made once per
// run: a listing line is then built from ready-made pieces. Each writer
// needs 16 bytes of room at `out` and returns the end of what it wrote.
//
// Each k has one 32-byte record: its square followed by " +" and its root
// followed by ",". A square or root without its tail is the same copy with
// the tail left out of the size, for the next piece to write over. One
// record, half a cache line, holds all a listing line needs of k, and the
// records of a run up to 2^31 take 1.5 MB, not the 3 MB of four separate
// tables, which crowded the sieve out of the level-2 cache.
class NumberSlots {
  public:
    explicit NumberSlots(std::int64_t maxRoot);

    char* PutRoot(char* out, std::int64_t k) const { return Put(out, At(k).rootComma, kCommaSize); }
    // The root followed by the "," that separates it from the next one.
    char* PutRootComma(char* out, std::int64_t k) const { return Put(out, At(k).rootComma, 0); }
    char* PutSquare(char* out, std::int64_t k) const {
        return Put(out, At(k).squarePlus, kPlusSize);
    }
    // The square followed by the " +" that separates it from the next one,
    // as in lines of three and four squares.
    char* PutSquarePlus(char* out, std::int64_t k) const { return Put(out, At(k).squarePlus, 0); }

    // Asks for k's record ahead of its use: the records of the listing's c
    // and d are spread over the whole table.
    void Prefetch(std::int64_t k) const { __builtin_prefetch(&At(k)); }

  private:
    static constexpr std::uint8_t kPlusSize = 2;   // " +"
    static constexpr std::uint8_t kCommaSize = 1;  // ","
    struct alignas(32) Record {
        NumberSlot squarePlus;
        NumberSlot rootComma;
    };
    const Record& At(std::int64_t k) const { return records_[static_cast<std::size_t>(k)]; }
    static char* Put(char* out, const NumberSlot& slot, std::uint8_t tail) {
        std::memcpy(out, slot.text.data(), sizeof(NumberSlot));
        return out + (slot.size - tail);
    }

    std::vector<Record> records_;
};

}  // namespace velgor
