#pragma once

#include <cstddef>
#include <vector>

namespace velgor {

class ReportDocument;

// The document's byte positions as the UTF-16 offsets that Qt's text
// interfaces count in (screen readers among them): a character of two or
// three UTF-8 bytes is one unit, one of four bytes two. The units before
// every 64 KB of bytes are counted when first asked for and kept until the
// text before them changes, so a reader asking about the caret costs a
// stretch's count, not the whole report's.
class Utf16Index {
  public:
    explicit Utf16Index(const ReportDocument& document) : document_(document) {}

    std::size_t OffsetOf(std::size_t position) const;
    // The position of the character that `offset` units precede (the text's
    // end past it). An offset inside a pair of surrogates falls to the start
    // of its character.
    std::size_t PositionOf(std::size_t offset) const;

    // The text from `position` on has changed; appends need no telling.
    void ChangedFrom(std::size_t position);

  private:
    static constexpr std::size_t kStretchBytes = std::size_t{64} * 1024;

    void CountStretches(std::size_t count) const;
    std::size_t FullStretches() const;

    const ReportDocument& document_;
    // The units before stretch k, for the stretches counted so far.
    mutable std::vector<std::size_t> unitsBefore_{0};
};

}  // namespace velgor
