#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

namespace velgor {

class ReportDocument;

// The document's byte positions as the UTF-16 offsets that Qt's text
// interfaces count in (screen readers among them): a character of two or
// three UTF-8 bytes is one unit, one of four bytes two.
//
// The text is counted in stretches of about 64 KB, each with its bytes and
// units, when first asked about, from the start on. An edit that is told
// with its texts adjusts the one stretch it falls in (or joins those it
// spans), so that typing anywhere leaves the counts of the whole report
// standing; only an edit told without its texts drops the counts from where
// it begins. So a reader asking about the caret or the length costs a walk
// over the stretches and one stretch's count.
class Utf16Index {
  public:
    explicit Utf16Index(const ReportDocument& document) : document_(document) {}

    std::size_t OffsetOf(std::size_t position) const;
    // The position of the character that `offset` units precede (the text's
    // end past it). An offset inside a pair of surrogates falls to the start
    // of its character.
    std::size_t PositionOf(std::size_t offset) const;

    // At `at`, `removed` gave way to `inserted` (told after the change).
    void Replaced(std::size_t at, std::string_view removed, std::string_view inserted);
    // The text from `position` on has changed in ways not told; appends at
    // the end need no telling.
    void ChangedFrom(std::size_t position);

  private:
    static constexpr std::size_t kStretchBytes = std::size_t{64} * 1024;

    struct Stretch {
        std::size_t bytes;
        std::size_t units;
    };
    struct Found {
        std::size_t index;  // the stretch, or stretches_.size() past the end
        std::size_t start;  // its first byte
        std::size_t unitsBefore;
    };

    // Counts on until `position` (or the text's end) is counted.
    void CountTo(std::size_t position) const;
    // Counts on until more than `offset` units are counted, or all of it.
    void CountPastUnits(std::size_t offset) const;
    void CountNextStretch() const;
    // The stretch that holds byte `target`, or unit `target`.
    enum class Count { kBytes, kUnits };
    Found StretchAt(Count count, std::size_t target) const;

    const ReportDocument& document_;
    mutable std::vector<Stretch> stretches_;  // the counted start of the text, in order
    mutable std::size_t countedBytes_ = 0;
    mutable std::size_t countedUnits_ = 0;
};

}  // namespace velgor
