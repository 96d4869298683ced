#include "listing_line.h"

#include <array>

#include "report_texts.h"

namespace velgor {

namespace {

// Longer than any line: a 48-blank filler, four squares and four roots of at
// most 11 characters, separators, opener, closer and two line breaks, plus
// the overshoot of the fixed-size copies.
constexpr std::size_t kLongestLine = 256;

// A label or the filler, padded to the filler's 48 bytes so that every
// prefix is one fixed-size copy.
struct Prefix {
    std::array<char, 48> text{};
    std::size_t size = 0;
};

constexpr Prefix MakePrefix(std::string_view text) {
    Prefix prefix;
    for (std::size_t i = 0; i < text.size(); ++i) {
        prefix.text[i] = text[i];
    }
    prefix.size = text.size();
    return prefix;
}

constexpr Prefix kFiller = MakePrefix(texts::kFiller);
// Indexed by the number of non-zero squares.
constexpr std::array<Prefix, 5> kLabels = {Prefix{}, MakePrefix(texts::kLabel1),
                                           MakePrefix(texts::kLabel2), MakePrefix(texts::kLabel3),
                                           MakePrefix(texts::kLabel4)};

char* Put(char* out, std::string_view text) {
    std::memcpy(out, text.data(), text.size());
    return out + text.size();
}

char* Put(char* out, const Prefix& prefix) {
    std::memcpy(out, prefix.text.data(), prefix.text.size());
    return out + prefix.size;
}

}  // namespace

void AppendListingLine(RunState& state, ReportBuffer& out, const NumberSlots& slots) {
    out.Reserve(kLongestLine);
    char* const begin = out.Cursor();
    char* p = begin;
    // Local copies keep the line in registers; the run state gets the same
    // values at the end.
    const std::int64_t a = state.a;
    const std::int64_t b = state.b;
    const std::int64_t c = state.c;
    const std::int64_t d = state.d;
    int prefixWritten = 0;
    const int termCount = -((a != 0) + (b != 0) + (c != 0) + (d != 0));

    // The line starts a group when its number of terms differs from the
    // previous line's; the test is the same for the whole line.
    const bool opensGroup = state.lastTermCount != termCount;
    if (opensGroup) {
        p = Put(p, texts::kLineBreak);
    }
    const Prefix& label = opensGroup ? kLabels[static_cast<std::size_t>(-termCount)] : kFiller;

    if (a != 0) {
        prefixWritten = 1;
        p = Put(p, label);
        p = PutSlot(p, slots.SquarePlus(a));
        p = PutSlot(p, slots.SquarePlus(b));
        p = PutSlot(p, slots.SquarePlus(c));
        p = PutSlot(p, slots.Square(d));
        p = Put(p, texts::kOpener);
        p = PutSlot(p, slots.RootComma(a));
    }
    if (b != 0) {
        if (prefixWritten == 0) {
            p = Put(p, label);
            p = PutSlot(p, slots.SquarePlus(b));
            p = PutSlot(p, slots.SquarePlus(c));
            p = PutSlot(p, slots.Square(d));
            p = Put(p, texts::kOpener);
            prefixWritten = 1;
        }
        p = PutSlot(p, slots.RootComma(b));
    }
    if (c != 0) {
        if (prefixWritten == 0) {
            p = Put(p, label);
            p = PutSlot(p, slots.Square(c));
            p = Put(p, texts::kPlusWide);
            p = PutSlot(p, slots.Square(d));
            p = Put(p, texts::kOpener);
            prefixWritten = 1;
        }
        p = PutSlot(p, slots.RootComma(c));
    }
    if (d != 0) {
        if (prefixWritten == 0) {
            // The single square has no filler form: its group has one line.
            p = Put(p, kLabels[1]);
            p = PutSlot(p, slots.Square(d));
            p = Put(p, texts::kOpener);
            prefixWritten = 1;
        }
        p = PutSlot(p, slots.Root(d));
    }
    p = Put(p, texts::kCloser);
    p = Put(p, texts::kLineBreak);

    out.Advance(static_cast<std::size_t>(p - begin));
    state.prefixWritten = prefixWritten;
    state.termCount = termCount;
    state.lastTermCount = termCount;
}

}  // namespace velgor
