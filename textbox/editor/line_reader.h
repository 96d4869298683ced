#pragma once

#include <cstddef>
#include <string>

namespace velgor {

class ReportDocument;

// The characters of one line of a report document, decoded from its UTF-8
// as a step needs them: the line is read in slices around where the step
// is, so a step costs the stretch it passes over, however long the line,
// and never reaches past the line.
class LineReader {
  public:
    // The line that holds `position`.
    LineReader(const ReportDocument& document, std::size_t position);

    std::size_t Start() const { return start_; }
    std::size_t End() const { return end_; }

    // The character that begins at `at` (before End()), with where the next
    // one begins; the character that ends at `at` (after Start()), with
    // where it begins. A character is a lead byte and the continuation
    // bytes after it, as the caret steps take it.
    char32_t After(std::size_t at, std::size_t& next);
    char32_t Before(std::size_t at, std::size_t& previous);

  private:
    char ByteAt(std::size_t at);
    char32_t Decode(std::size_t from, std::size_t to);

    static constexpr std::size_t kSlice = 4096;

    const ReportDocument& document_;
    std::size_t start_;
    std::size_t end_;
    std::string slice_;  // the bytes from sliceStart_ on
    std::size_t sliceStart_ = 0;
};

}  // namespace velgor
