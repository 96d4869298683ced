#include "pointer_selection.h"

#include <algorithm>
#include <cstdlib>

#include "caret_steps.h"
#include "report_document.h"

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

PointerSelection::Result PointerSelection::Press(const ReportDocument& document,
                                                 std::size_t position, Point at, std::uint64_t time,
                                                 bool shift,
                                                 std::pair<std::size_t, std::size_t> selection,
                                                 const Limits& limits) {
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
        return ExtendTo(document, position);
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
    return SelectUnit(Unit::kWord, ClickedWord(document, position));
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

PointerSelection::Result PointerSelection::ExtendTo(const ReportDocument& document,
                                                    std::size_t position) const {
    if (unit_ == Unit::kCharacter) {
        return {Result::Kind::kMoveCaret, 0, position, true};
    }
    // After a double- or triple-click the selection grows by whole words or
    // lines, always holding the one first clicked.
    const std::pair<std::size_t, std::size_t> unit =
        unit_ == Unit::kWord ? ClickedWord(document, position) : LineAround(document, position);
    const bool back = unit.first < unitStart_;
    const std::size_t anchor = back ? unitEnd_ : unitStart_;
    const std::size_t caret = back ? unit.first : std::max(unit.second, unitEnd_);
    return {Result::Kind::kExtend, anchor, caret, false};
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
