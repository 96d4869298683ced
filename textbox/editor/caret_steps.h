#pragma once

#include <cstddef>
#include <utility>

namespace velgor {

class ReportDocument;

// Where the caret goes in a report document. Positions are byte offsets;
// steps go by whole UTF-8 characters and take a CR LF as one, so the caret
// never stands inside a character or between the CR and LF of a line break.
std::size_t NextPosition(const ReportDocument& document, std::size_t position);
std::size_t PreviousPosition(const ReportDocument& document, std::size_t position);

// Ctrl+Right: to the start of the next word; Ctrl+Left: to the start of
// this or the previous word, as Qt's text boxes step. They keep to the
// position's line: only from its very end or start do they step over its
// line break, to the next line's start or the last line's end.
std::size_t NextWordStart(const ReportDocument& document, std::size_t position);
std::size_t PreviousWordStart(const ReportDocument& document, std::size_t position);

// The word (or run of blanks or punctuation) at a position, as start and end.
std::pair<std::size_t, std::size_t> WordAround(const ReportDocument& document,
                                               std::size_t position);

// What a double-click with the caret at `position` selects, as Qt's text
// boxes find it: the word or run of punctuation around it, or the one just
// before it when blanks follow; in blanks at a line's start, or after the
// last word when punctuation ends the line, nothing (start == end).
std::pair<std::size_t, std::size_t> ClickedWord(const ReportDocument& document,
                                                std::size_t position);

}  // namespace velgor
