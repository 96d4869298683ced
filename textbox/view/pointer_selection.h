#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>

namespace velgor {

class LineMeasure;
class ReportDocument;

// What the left button does to the selection, apart from the widget: a
// click puts the caret, a drag selects, a double-click selects a word and a
// third click soon after it the line; a drag or Shift+click after those
// grows by words or whole lines, and a press on the selection may start
// dragging the text away. The view finds the positions under the pointer
// and carries out the results.
class PointerSelection {
  public:
    // Words are measured by the view's layout.
    explicit PointerSelection(const LineMeasure& measure) : measure_(measure) {}

    struct Point {
        int x = 0;
        int y = 0;
    };
    // The caret position nearest to the pointer, and the pointer's x in the
    // coordinates of the line's layout.
    struct Hit {
        std::size_t position = 0;
        double x = 0;
    };
    // The desktop's settings: how soon a third click must follow a
    // double-click, and how far a press moves before it is a drag.
    struct Limits {
        std::uint64_t doubleClickMs = 400;
        int dragDistance = 10;
    };
    // What the view does with the caret after an event.
    struct Result {
        enum class Kind {
            kNone,
            kSelect,     // a new selection from anchor to caret
            kExtend,     // the selection grown to anchor and caret
            kMoveCaret,  // the caret to caret, holding the anchor when keepAnchor
        };
        Kind kind = Kind::kNone;
        std::size_t anchor = 0;
        std::size_t caret = 0;
        bool keepAnchor = false;
    };

    // A press of the left button on `position` at `at`; the selection runs
    // from selectionStart to selectionEnd. The events' own times decide
    // whether it is a third click, not a timer.
    Result Press(const ReportDocument& document, Hit hit, Point at, std::uint64_t time, bool shift,
                 std::pair<std::size_t, std::size_t> selection, const Limits& limits);
    // A double-click selects the word; the drag it holds starts with
    // HoldDrag, once the view has shown the word, so that the word alone is
    // offered as the primary selection.
    Result DoubleClick(const ReportDocument& document, std::size_t position, Point at,
                       std::uint64_t time);
    void HoldDrag() { dragging_ = true; }
    // Pressed on the selection and not yet moved away: the moves decide
    // whether the text is dragged, and no selection is made meanwhile.
    bool MayDragText() const { return mayDragText_; }
    // The pointer moved to `at` with the button held. True when that starts
    // dragging the selected text away.
    bool DragsText(Point at, const Limits& limits);
    // Where a drag is held now; the view extends to the position there.
    void DragTo(Point at) { dragAt_ = at; }
    Result ExtendTo(const ReportDocument& document, Hit hit) const;
    // The release. A press on the selection that never moved was a click
    // there: then the point of the press, where the caret goes.
    bool Release(Point& clickedAt);

    // A selection is being made by dragging.
    bool Dragging() const { return dragging_; }
    Point DragPoint() const { return dragAt_; }

  private:
    enum class Unit { kCharacter, kWord, kLine };
    Result SelectUnit(Unit unit, std::pair<std::size_t, std::size_t> span);
    Result ExtendByWords(const ReportDocument& document, Hit hit) const;
    Result ExtendByLines(const ReportDocument& document, std::size_t position) const;

    const LineMeasure& measure_;

    bool dragging_ = false;
    Point dragAt_;
    // What a drag or Shift+click extends by, and the first one clicked.
    Unit unit_ = Unit::kCharacter;
    std::size_t unitStart_ = 0;
    std::size_t unitEnd_ = 0;
    bool mayDragText_ = false;  // pressed on the selection, not yet moved
    Point pressAt_;
    bool tripleArmed_ = false;  // a double-click was the last click
    std::uint64_t tripleTime_ = 0;
    Point tripleAt_;
};

}  // namespace velgor
