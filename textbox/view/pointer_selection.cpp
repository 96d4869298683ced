#include "view/pointer_selection.h"

#include <cstdlib>

#include "document/report_document.h"
#include "editor/caret_steps.h"
#include "editor/text_editor.h"

namespace velgor {

namespace {

int Distance(PointerSelection::Point a, PointerSelection::Point b) {
    return std::abs(a.x - b.x) + std::abs(a.y - b.y);
}

// The line at a position with its line break.
std::pair<std::size_t, std::size_t> LineAround(const ReportDocument& document,
                                               std::size_t position) {
    const std::size_t line = document.LineOf(position);
    const std::size_t end =
        line + 1 < document.LineCount() ? document.LineStart(line + 1) : document.LineEnd(line);
    return {document.LineStart(line), end};
}

}  // namespace

PointerSelection::Result PointerSelection::Press(const ReportDocument& document, Hit hit, Point at,
                                                 std::uint64_t time, bool shift,
                                                 std::pair<std::size_t, std::size_t> selection,
                                                 const Limits& limits) {
    const std::size_t position = hit.position;
    const bool third = tripleArmed_ && time - tripleTime_ < limits.doubleClickMs &&
                       Distance(at, tripleAt_) < limits.dragDistance;
    tripleArmed_ = false;
    dragging_ = true;
    dragAt_ = at;
    if (third) {
        // The line with its line break; a drag on goes by whole lines.
        return SelectUnit(Unit::kLine, LineAround(document, position));
    }
    if (shift && unit_ != Unit::kCharacter) {
        // Shift+click after a double- or triple-click extends by its unit.
        return ExtendTo(document, hit);
    }
    unit_ = Unit::kCharacter;
    if (!shift && position >= selection.first && position < selection.second) {
        // Perhaps the start of dragging the selection away: decided by the
        // first moves, or undone by the release.
        dragging_ = false;
        pressAt_ = at;
        mayDragText_ = true;
        return {};
    }
    return {Result::Kind::kMoveCaret, 0, position, shift};
}

PointerSelection::Result PointerSelection::DoubleClick(const ReportDocument& document,
                                                       std::size_t position, Point at,
                                                       std::uint64_t time) {
    mayDragText_ = false;
    tripleAt_ = at;
    tripleTime_ = time;
    tripleArmed_ = true;
    const std::pair<std::size_t, std::size_t> word = ClickedWord(document, position);
    const Result result = SelectUnit(Unit::kWord, word);
    if (word.first == word.second) {
        unit_ = Unit::kCharacter;  // no word there: a drag on goes by characters
    }
    return result;
}

PointerSelection::Result PointerSelection::SelectUnit(Unit unit,
                                                      std::pair<std::size_t, std::size_t> span) {
    unit_ = unit;
    unitStart_ = span.first;
    unitEnd_ = span.second;
    return {Result::Kind::kSelect, span.first, span.second, false};
}

bool PointerSelection::DragsText(Point at, const Limits& limits) {
    if (!mayDragText_ || Distance(at, pressAt_) < limits.dragDistance) {
        return false;
    }
    mayDragText_ = false;
    return true;
}

PointerSelection::Result PointerSelection::ExtendTo(const ReportDocument& document, Hit hit) const {
    switch (unit_) {
        case Unit::kWord:
            return ExtendByWords(document, hit);
        case Unit::kLine:
            return ExtendByLines(document, hit.position);
        case Unit::kCharacter:
            break;
    }
    return {Result::Kind::kMoveCaret, 0, hit.position, true};
}

PointerSelection::Result PointerSelection::ExtendByWords(const ReportDocument& document,
                                                         Hit hit) const {
    // As Qt's text boxes do: the word first clicked stays selected, and the
    // selection reaches to the nearer edge of the word under the pointer.
    // Between words, at a line's start or on nothing like a word it stays
    // as it was.
    const std::size_t position = hit.position;
    if (position >= unitStart_ && position <= unitEnd_) {
        return {Result::Kind::kExtend, unitStart_, unitEnd_, false};
    }
    const std::size_t line = document.LineOf(position);
    const std::size_t lineStart = document.LineStart(line);
    const auto [start, end] = ClickedWord(document, position);
    if (position == lineStart || start == end) {
        return {};
    }
    const double startX = measure_.XOf(line, start - lineStart);
    const double endX = measure_.XOf(line, end - lineStart);
    if (hit.x < startX || hit.x > endX) {
        return {};
    }
    const std::size_t anchor = position < unitStart_ ? unitEnd_ : unitStart_;
    const std::size_t caret = hit.x - startX < endX - hit.x ? start : end;
    return {Result::Kind::kExtend, anchor, caret, false};
}

PointerSelection::Result PointerSelection::ExtendByLines(const ReportDocument& document,
                                                         std::size_t position) const {
    // Whole lines, always holding the one first clicked; the start of the
    // line after it still counts as that line.
    if (position >= unitStart_ && position <= unitEnd_) {
        return {Result::Kind::kExtend, unitStart_, unitEnd_, false};
    }
    const std::pair<std::size_t, std::size_t> line = LineAround(document, position);
    if (position < unitStart_) {
        return {Result::Kind::kExtend, unitEnd_, line.first, false};
    }
    return {Result::Kind::kExtend, unitStart_, line.second, false};
}

bool PointerSelection::Release(Point& clickedAt) {
    dragging_ = false;
    if (!mayDragText_) {
        return false;
    }
    mayDragText_ = false;
    clickedAt = pressAt_;
    return true;
}

}  // namespace velgor
