// The left button's selection without a widget: clicks, drags, double- and
// third clicks with the desktop's limits, growing by words and lines, and a
// press on the selection that may drag the text away.
#include <QTest>
#include <cstdint>
#include <utility>

#include "document/report_document.h"
#include "editor/text_editor.h"
#include "view/pointer_selection.h"

using velgor::PointerSelection;

namespace {

using Kind = PointerSelection::Result::Kind;

// Every character eight pixels wide, from x 0 at each line's start.
class EightPixels final : public velgor::LineMeasure {
  public:
    // The line is ignored, so x counts from the start of whichever line is meant: column 2 is at
    // 16 on each of them.
    double XOf(std::size_t /*line*/, std::size_t column) const override {
        return 8.0 * static_cast<double>(column);
    }
    // Adding half a width before the cut rounds to the nearest column: x 11 gives 1, x 12 gives 2.
    // The line's length is not checked, so a large x gives a column past its end.
    std::size_t ColumnAt(std::size_t /*line*/, double x) const override {
        return static_cast<std::size_t>((x + 4) / 8);
    }
};

// The pointer at position P, `dx` pixels right of the caret's place there.
PointerSelection::Hit HitAt(const velgor::ReportDocument& document, std::size_t position, int dx) {
    // LineStart of LineOf turns the position into a column: position 14 on the line starting at 12
    // is column 2, so x is 16 before dx.
    const std::size_t column = position - document.LineStart(document.LineOf(position));
    return {position, 8.0 * static_cast<double>(column) + dx};
}

// Eight pixels per position on one row, and a drag distance of eight: a
// move to the next position is just far enough to drag, none at all is not.
PointerSelection::Point PointAt(std::size_t position) {
    // Unlike a hit's x, this one does not restart at each line: position 14 is at x 112 here.
    // Distances therefore depend on positions alone, even across a line break.
    return {static_cast<int>(position) * 8, 0};
}

// Undoes PointAt, so a click reported on release leads back to the position that was pressed.
std::size_t PositionAt(PointerSelection::Point point) {
    return static_cast<std::size_t>(point.x / 8);
}

// The selection as the view keeps it, and whether the text was dragged away.
struct Outcome {
    // The end that stays put; it lies above the caret after a drag backwards, as in 17, 0.
    std::size_t anchor = 0;
    std::size_t caret = 0;
    bool textDragged = false;
};

// A result of another kind leaves the outcome as it was. A moved caret takes the anchor along
// unless keepAnchor is set, so the selection collapses to 3, 3 after a click at 3.
void Apply(const PointerSelection::Result& result, Outcome& outcome) {
    if (result.kind == Kind::kSelect || result.kind == Kind::kExtend) {
        outcome.anchor = result.anchor;
        outcome.caret = result.caret;
    } else if (result.kind == Kind::kMoveCaret) {
        outcome.anchor = result.keepAnchor ? outcome.anchor : result.caret;
        outcome.caret = result.caret;
    }
}

// Runs a script of events, as the view passes them on:
//   press:P:T, shiftpress:P:T, dblclick:P:T   at position P, time T in ms
//   move:P, move:P:DX                         the button held, DX pixels right
//                                             of the caret's place at P
//   release
Outcome Run(const velgor::ReportDocument& document, const QStringList& events) {
    // Both limits are exclusive for a third click: 290 ms after the double-click still counts, 400
    // ms does not, and neither does a press 8 pixels away.
    const PointerSelection::Limits limits{400, 8};
    const EightPixels measure;
    PointerSelection pointer(measure);
    Outcome outcome;
    for (const QString& event : events) {
        const QStringList parts = event.split(QLatin1Char(':'));
        const QString& kind = parts.at(0);
        // Missing parts become 0, so "release" needs none. For a move the third part is DX, and
        // the time read from it goes unused.
        const std::size_t position = parts.size() > 1 ? parts.at(1).toULongLong() : 0;
        const std::uint64_t time = parts.size() > 2 ? parts.at(2).toULongLong() : 0;
        // Sorted, since the anchor may be the larger end. The spelled-out type copies the values:
        // std::minmax returns references, here to the members that Apply overwrites.
        const std::pair<std::size_t, std::size_t> selection =
            std::minmax(outcome.anchor, outcome.caret);
        if (kind == QStringLiteral("press") || kind == QStringLiteral("shiftpress")) {
            Apply(pointer.Press(document, HitAt(document, position, 0), PointAt(position), time,
                                kind == QStringLiteral("shiftpress"), selection, limits),
                  outcome);
        } else if (kind == QStringLiteral("dblclick")) {
            Apply(pointer.DoubleClick(document, position, PointAt(position), time), outcome);
            pointer.HoldDrag();
        } else if (kind == QStringLiteral("move") && pointer.MayDragText()) {
            // Once true it stays true, whatever later moves do. Nothing is applied here, so the
            // selection being dragged keeps its ends.
            outcome.textDragged =
                outcome.textDragged || pointer.DragsText(PointAt(position), limits);
        } else if (kind == QStringLiteral("move") && pointer.Dragging()) {
            // The pointer's place is passed on before the selection is extended to the hit, at
            // every move.
            pointer.DragTo(PointAt(position));
            const int dx = parts.size() > 2 ? parts.at(2).toInt() : 0;
            Apply(pointer.ExtendTo(document, HitAt(document, position, dx)), outcome);
        } else if (kind == QStringLiteral("release")) {
            PointerSelection::Point clickedAt;
            // True for a press on the selection that never became a drag: pressing 15 inside
            // 12..17 and letting go gives 15, 15. After a drag the selection stays 12, 17.
            if (pointer.Release(clickedAt)) {
                Apply({Kind::kMoveCaret, 0, PositionAt(clickedAt), false}, outcome);
            }
        } else if (kind != QStringLiteral("move")) {
            // A move with nothing to drag or extend is skipped quietly; a misspelt event stops the
            // whole run instead of passing unnoticed.
            qFatal("unknown event %s", qPrintable(event));
        }
    }
    return outcome;
}

}  // namespace

class PointerSelectionTest : public QObject {
    Q_OBJECT

  private slots:
    void Script_data();
    void Script();
};

void PointerSelectionTest::Script_data() {
    // The order of the columns must match the order in which `row` streams its values, and their
    // names those fetched in Script.
    QTest::addColumn<QStringList>("events");
    QTest::addColumn<int>("anchor");
    QTest::addColumn<int>("caret");
    QTest::addColumn<bool>("textDragged");
    // Lines start at 0, 12 and 25; words "alpha" 0..5, "beta" 6..10,
    // "gamma" 12..17, "delta" 18..23, "end" 25..28.
    const auto row = [](const char* name, const QStringList& events, int anchor, int caret,
                        bool dragged = false) {
        QTest::newRow(name) << events << anchor << caret << dragged;
    };
    row("a click puts the caret", {"press:3:0", "release"}, 3, 3);
    row("a drag selects by characters", {"press:3:0", "move:9", "move:7", "release"}, 3, 7);
    row("Shift+click after a click extends by characters",
        {"press:3:0", "release", "shiftpress:7:1000"}, 3, 7);
    row("a double-click selects the word", {"press:2:0", "release", "dblclick:2:10"}, 0, 5);
    row("a third click soon after selects the line with its break",
        {"press:2:0", "release", "dblclick:2:10", "release", "press:2:300"}, 0, 12);
    row("a third click too late is a click into the selection",
        {"press:2:0", "release", "dblclick:2:10", "release", "press:2:410", "release"}, 2, 2);
    row("a third click elsewhere is a click there",
        {"press:2:0", "release", "dblclick:2:10", "release", "press:8:20"}, 8, 8);
    row("a third click the drag distance away is a click into the selection",
        {"press:2:0", "release", "dblclick:2:10", "release", "press:3:100", "release"}, 3, 3);
    // Position 8 is the exact middle of "beta" (6..10), and the middle already counts as the
    // second half.
    row("a drag after a double-click grows by words", {"dblclick:2:0", "move:8"}, 0, 10);
    // The anchor changes over to 17, the far end of "gamma", so the word stays selected while the
    // caret goes to 0.
    row("a drag back before the double-clicked word holds it whole", {"dblclick:14:0", "move:2"},
        17, 0);
    row("a drag into a word's first half reaches its start", {"dblclick:2:0", "move:7"}, 0, 6);
    row("a drag into a word's second half reaches its end", {"dblclick:2:0", "move:9"}, 0, 10);
    row("a drag back into a word's second half reaches its end", {"dblclick:20:0", "move:4"}, 23,
        5);
    // Three pixels left of position 6 is x 45, in the gap between 40 and 48; without them the hit
    // would be the start of "beta".
    row("between two words the selection stays", {"dblclick:2:0", "move:9", "move:6:-3"}, 0, 10);
    row("at a line's start the selection stays", {"dblclick:2:0", "move:12"}, 0, 5);
    row("back into the double-clicked word it is selected alone",
        {"dblclick:8:0", "move:2", "move:7"}, 6, 10);
    row("a double-click past a line's last word selects it", {"dblclick:10:0"}, 6, 10);
    row("a drag after a third click grows by lines",
        {"dblclick:2:0", "release", "press:2:100", "move:14"}, 0, 25);
    // Position 12 is both the end of the first line's selection and the start of the next line;
    // the first meaning wins, so the caret returns from 25 to 12.
    row("the start of the line after a third-clicked one is still that line",
        {"dblclick:2:0", "release", "press:2:100", "move:14", "move:12"}, 0, 12);
    // The last line has no break, so it ends with the text at 28.
    row("Shift+click after a third click extends by lines",
        {"dblclick:14:0", "release", "press:14:100", "release", "shiftpress:26:2000"}, 12, 28);
    row("Shift+click after a double-click extends by words",
        {"dblclick:14:0", "release", "shiftpress:22:2000"}, 12, 23);
    row("Shift+click after a double-click reaches the nearer edge",
        {"dblclick:14:0", "release", "shiftpress:19:2000"}, 12, 18);
    // The press at 20 falls outside 0..5 and goes back to characters, which is why 26 is not
    // widened to the end of "end".
    row("a click ends extending by words",
        {"dblclick:2:0", "release", "press:20:2000", "release", "shiftpress:26:3000"}, 20, 26);
    row("a press on the selection and a release is a click there",
        {"dblclick:14:0", "release", "press:15:2000", "release"}, 15, 15);
    row("a press on the selection moved a little is still a click",
        {"dblclick:14:0", "release", "press:15:2000", "move:15", "release"}, 15, 15);
    // From 15 to 16 is 8 pixels, exactly the limit, which is enough for a drag.
    row("a press on the selection moved by the drag distance drags the text",
        {"dblclick:14:0", "release", "press:15:2000", "move:16", "release"}, 12, 17, true);
    row("a press on the selection moved away drags the text",
        {"dblclick:14:0", "release", "press:15:2000", "move:20", "release"}, 12, 17, true);
    row("Shift+press on the selection extends instead of dragging",
        {"press:12:0", "move:17", "release", "shiftpress:15:2000", "move:20"}, 12, 20);
}

void PointerSelectionTest::Script() {
    QFETCH(QStringList, events);
    QFETCH(int, anchor);
    QFETCH(int, caret);
    QFETCH(bool, textDragged);
    velgor::ReportDocument document;
    // Each CR LF takes two positions: 10 + 2 puts the second line at 12, and 12 + 11 + 2 the third
    // at 25.
    QVERIFY(document.Append("alpha beta\r\ngamma delta\r\nend"));
    const Outcome outcome = Run(document, events);
    QCOMPARE(outcome.anchor, static_cast<std::size_t>(anchor));
    QCOMPARE(outcome.caret, static_cast<std::size_t>(caret));
    QCOMPARE(outcome.textDragged, textDragged);
}

// Runs without a GUI application, since no widget or clipboard is involved.
QTEST_GUILESS_MAIN(PointerSelectionTest)
#include "tst_pointer_selection.moc"
