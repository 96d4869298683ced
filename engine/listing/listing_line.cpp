#include "listing/listing_line.h"

#include <array>

#include "text/report_texts.h"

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

// CR LF or LF as a fixed-size copy of two bytes, the second past an LF's
// end then written over; a copy of the break's own length, read anew after
// each store through char*, made the lines 15 % slower.
class LineBreak {
  public:
    explicit LineBreak(std::string_view text)
        : bytes_{text[0], text.size() > 1 ? text[1] : '\0'}, size_(text.size()) {}
    char* PutAt(char* out) const {
        std::memcpy(out, bytes_.data(), bytes_.size());
        return out + size_;
    }

  private:
    std::array<char, 2> bytes_;
    std::size_t size_;
};

char* Put(char* out, const Prefix& prefix) {
    std::memcpy(out, prefix.text.data(), prefix.text.size());
    return out + prefix.size;
}

// Most lines have four non-zero squares and follow another such line: the
// filler, then the squares and the roots, with nothing to choose.
void AppendFollowingFourSquareLine(const Roots& roots, ReportBuffer& out,
                                   const NumberSlots& slots) {
    const LineBreak lineBreak(out.LineBreak());
    char* const begin = out.Cursor();
    char* p = Put(begin, kFiller);
    p = slots.PutSquarePlus(p, roots[0]);
    p = slots.PutSquarePlus(p, roots[1]);
    p = slots.PutSquarePlus(p, roots[2]);
    p = slots.PutSquare(p, roots[3]);
    p = Put(p, texts::kOpener);
    p = slots.PutRootComma(p, roots[0]);
    p = slots.PutRootComma(p, roots[1]);
    p = slots.PutRootComma(p, roots[2]);
    p = slots.PutRoot(p, roots[3]);
    p = Put(p, texts::kCloser);
    p = lineBreak.PutAt(p);
    out.Advance(static_cast<std::size_t>(p - begin));
}

}  // namespace

void AppendListingLine(const Roots& roots, std::int32_t& lastTermCount, ReportBuffer& out,
                       const NumberSlots& slots) {
    out.Reserve(kLongestLine);
    if (lastTermCount == kFourSquareLine && roots[0] != 0) {
        AppendFollowingFourSquareLine(roots, out, slots);
        return;
    }
    const LineBreak lineBreak(out.LineBreak());
    char* const begin = out.Cursor();
    char* p = begin;
    // The line is written from its first non-zero root on; the all-zero sum
    // of n = 0 has neither prefix nor roots.
    std::size_t first = 0;
    while (first < roots.size() && roots[first] == 0) {
        ++first;
    }
    const std::size_t terms = roots.size() - first;
    const std::int32_t termCount = -static_cast<std::int32_t>(terms);

    // The line starts a group when its number of terms differs from the
    // previous line's.
    const bool opensGroup = lastTermCount != termCount;
    if (opensGroup) {
        p = lineBreak.PutAt(p);
    }
    if (terms != 0) {
        // The single square has no filler form: its group has one line.
        p = Put(p, opensGroup || terms == 1 ? kLabels[terms] : kFiller);
        for (std::size_t k = first; k + 1 < roots.size(); ++k) {
            // Two squares are parted by a wider plus than three or four.
            p = terms == 2 ? Put(slots.PutSquare(p, roots[k]), texts::kPlusWide)
                           : slots.PutSquarePlus(p, roots[k]);
        }
        p = slots.PutSquare(p, roots.back());
        p = Put(p, texts::kOpener);
        for (std::size_t k = first; k + 1 < roots.size(); ++k) {
            p = slots.PutRootComma(p, roots[k]);
        }
        p = slots.PutRoot(p, roots.back());
    }
    p = Put(p, texts::kCloser);
    p = lineBreak.PutAt(p);

    out.Advance(static_cast<std::size_t>(p - begin));
    lastTermCount = termCount;
}

void AppendOpeningFourSquares(std::string_view lines, std::string_view lineBreak,
                              std::vector<std::string_view>& pieces) {
    pieces.push_back(lineBreak);
    pieces.push_back(texts::kLabel4);
    pieces.push_back(lines.substr(texts::kFiller.size()));
}

}  // namespace velgor
