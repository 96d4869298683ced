#include "listing_line.h"

#include "report_texts.h"

namespace velgor {

namespace {

// Longer than any line: a 48-blank filler, four squares and four roots of at
// most 11 characters, separators, opener, closer and two line breaks.
constexpr std::size_t kLongestLine = 256;

char* Put(char* out, std::string_view text) {
    std::memcpy(out, text.data(), text.size());
    return out + text.size();
}

std::string_view Label(int termCount, bool opensGroup) {
    if (!opensGroup) {
        return texts::kFiller;
    }
    return termCount == -4 ? texts::kLabel4 : termCount == -3 ? texts::kLabel3 : texts::kLabel2;
}

}  // namespace

void AppendListingLine(RunState& state, ReportBuffer& out, const NumberSlots& slots) {
    out.Reserve(kLongestLine);
    char* const begin = out.Cursor();
    char* p = begin;

    state.prefixWritten = 0;
    state.termCount = 0;
    for (const std::int64_t root : {state.a, state.b, state.c, state.d}) {
        if (root != 0) {
            --state.termCount;
        }
    }
    // The line starts a group when its number of terms differs from the
    // previous line's; the test is the same for the whole line.
    const bool opensGroup = state.lastTermCount != state.termCount;
    if (opensGroup) {
        p = Put(p, texts::kLineBreak);
    }
    const std::string_view label = Label(state.termCount, opensGroup);

    if (state.a != 0) {
        state.prefixWritten = 1;
        p = Put(p, label);
        p = PutSlot(p, slots.Square(state.a));
        p = Put(p, texts::kPlusTight);
        p = PutSlot(p, slots.Square(state.b));
        p = Put(p, texts::kPlusTight);
        p = PutSlot(p, slots.Square(state.c));
        p = Put(p, texts::kPlusTight);
        p = PutSlot(p, slots.Square(state.d));
        p = Put(p, texts::kOpener);
        p = PutSlot(p, slots.Root(state.a));
        p = Put(p, texts::kRootSeparator);
    }
    if (state.b != 0) {
        if (state.prefixWritten == 0) {
            p = Put(p, label);
            p = PutSlot(p, slots.Square(state.b));
            p = Put(p, texts::kPlusTight);
            p = PutSlot(p, slots.Square(state.c));
            p = Put(p, texts::kPlusTight);
            p = PutSlot(p, slots.Square(state.d));
            p = Put(p, texts::kOpener);
            state.prefixWritten = 1;
        }
        p = PutSlot(p, slots.Root(state.b));
        p = Put(p, texts::kRootSeparator);
    }
    if (state.c != 0) {
        if (state.prefixWritten == 0) {
            p = Put(p, label);
            p = PutSlot(p, slots.Square(state.c));
            p = Put(p, texts::kPlusWide);
            p = PutSlot(p, slots.Square(state.d));
            p = Put(p, texts::kOpener);
            state.prefixWritten = 1;
        }
        p = PutSlot(p, slots.Root(state.c));
        p = Put(p, texts::kRootSeparator);
    }
    if (state.d != 0) {
        if (state.prefixWritten == 0) {
            // The single square has no filler form: its group has one line.
            p = Put(p, texts::kLabel1);
            p = PutSlot(p, slots.Square(state.d));
            p = Put(p, texts::kOpener);
            state.prefixWritten = 1;
        }
        p = PutSlot(p, slots.Root(state.d));
    }
    p = Put(p, texts::kCloser);
    p = Put(p, texts::kLineBreak);

    out.Advance(static_cast<std::size_t>(p - begin));
    state.lastTermCount = state.termCount;
}

}  // namespace velgor
