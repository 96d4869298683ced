// The report view beside a QPlainTextEdit set up as the window's box once was
// (no wrapping, both scroll bars, the window's font and size): the same keys,
// clicks and wheel steps on the same text must leave both with the same
// scroll values, the caret on the same line and column and at the same x.
#include <QClipboard>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>
#include <QWheelEvent>
#include <cmath>

#include "textbox_test_support.h"
#include "view/report_view.h"

namespace {

// The view with the program's appends within reach.
class View : public velgor::test::ProgramView {
  public:
    // Adds to what is there, so it sets the whole text only in a view that is still empty. The
    // caret of an empty view is also at its end, where an append can carry it along, hence the
    // explicit move back to 0.
    void Load(const std::string& text) {
        Append(text);
        SetSelection(0, 0);  // where setPlainText leaves the caret
    }
};

// Expects bare \n: a \r\n in the input would become \r\r\n. The extra byte per break shifts
// offsets between the boxes. In "ab\ncd" the second line starts at 3 in the standard box and at 4
// in the report view, which is why the tests compare lines and columns instead of positions.
std::string WithCrLf(QString text) {
    return text.replace(QLatin1Char('\n'), QStringLiteral("\r\n")).toStdString();
}

// Owns both boxes, so a test row starts with new ones that carry no scroll position, selection or
// undo history from the row before.
struct Boxes {
    explicit Boxes(const QString& text) {
        velgor::test::SetUpAsStandardBox(standard);
        // The casts give the list one element type, the common base class. Font and size must be
        // the same for both, since the scroll values and the caret's x and y are compared as plain
        // numbers.
        for (QAbstractScrollArea* box : {static_cast<QAbstractScrollArea*>(&standard),
                                         static_cast<QAbstractScrollArea*>(&report)}) {
            box->setFont(velgor::test::ReportBoxFont());
            box->resize(609, 505);
            box->show();
            QVERIFY(QTest::qWaitForWindowExposed(box));
        }
        standard.setPlainText(text);
        report.Load(WithCrLf(text));
        // Painted, as before the user can act: the report view counts in
        // its scroll range the lines it has laid out.
        QCoreApplication::processEvents();
    }
    QPlainTextEdit standard;
    View report;
};

// Where the caret is: line, column (ASCII text, so bytes and characters
// agree), the scroll values, and the caret rectangle's x and y.
struct State {
    int line = 0;
    int column = 0;
    int vertical = 0;
    int horizontal = 0;
    int x = 0;
    int y = 0;
    // QCOMPARE needs this operator, and a difference in a single field fails the comparison.
    bool operator==(const State&) const = default;
};

// QCOMPARE finds this overload through the argument's namespace and prints its result when a
// comparison fails. It takes ownership of the string and frees it with delete[], which matches the
// new[] in qstrdup.
char* toString(const State& state) {
    return qstrdup(QStringLiteral("line %1 column %2 v %3 h %4 x %5 y %6")
                       .arg(state.line)
                       .arg(state.column)
                       .arg(state.vertical)
                       .arg(state.horizontal)
                       .arg(state.x)
                       .arg(state.y)
                       .toLatin1());
}

State StateOf(QPlainTextEdit& box) {
    const QTextCursor cursor = box.textCursor();
    // The caret's exact place; the report view cuts it to the pixel.
    const QRectF rect = box.inputMethodQuery(Qt::ImCursorRectangle).toRectF();
    // With wrapping off a block is one line, so the block number serves as the line. floor, unlike
    // a plain cast, also rounds down left of or above the viewport: -3.4 becomes -4, where a cast
    // would give -3.
    return {cursor.blockNumber(),
            cursor.positionInBlock(),
            box.verticalScrollBar()->value(),
            box.horizontalScrollBar()->value(),
            static_cast<int>(std::floor(rect.x())),
            static_cast<int>(std::floor(rect.y()))};
}

// The document knows only byte offsets, so the column is the caret's distance from the start of
// its line.
State StateOf(View& box) {
    const velgor::ReportDocument& document = box.Document();
    const std::size_t line = document.LineOf(box.CaretPosition());
    const QRect rect = box.CaretRect();
    return {static_cast<int>(line),
            static_cast<int>(box.CaretPosition() - document.LineStart(line)),
            box.verticalScrollBar()->value(),
            box.horizontalScrollBar()->value(),
            rect.x(),
            rect.y()};
}

// A cursor made from a block stands at the block's start. The column must lie within the line,
// because a larger one would run on into the next.
void PutCaret(QPlainTextEdit& box, int line, int column) {
    QTextCursor cursor(box.document()->findBlockByNumber(line));
    cursor.setPosition(cursor.position() + column);
    box.setTextCursor(cursor);
}

void PutCaret(View& box, int line, int column) {
    // LineStart already counts the \r\n of the lines above, so only the column is added. Equal
    // ends in SetSelection give a caret with nothing selected.
    const std::size_t at =
        box.Document().LineStart(static_cast<std::size_t>(line)) + static_cast<std::size_t>(column);
    box.SetSelection(at, at);
}

// One action of a row:
//   "End", "C+End", "S+PageDown"   a key, with Ctrl and/or Shift
//   "type:text"                    typing, one key per character
//   "click:X,Y"                    a click at a point of the viewport
//   "wheel:DX,DY"                  a wheel turn by angle deltas
void Perform(QAbstractScrollArea& box, const QString& action) {
    // Splits at the first colon only, and the argument keeps further colons and blanks:
    // "type:x\tx" types x, a tab and x. A key name has no colon, so it is its own kind and matches
    // none of the branches before the last.
    const QString kind = action.section(QLatin1Char(':'), 0, 0);
    const QString argument = action.section(QLatin1Char(':'), 1);
    // Worked out for any action, but used only by click and wheel; for the others toInt fails and
    // gives 0.
    const QPoint point(argument.section(QLatin1Char(','), 0, 0).toInt(),
                       argument.section(QLatin1Char(','), 1).toInt());
    if (kind == QStringLiteral("type")) {
        for (const QChar typed : argument) {
            // The character travels as the event's text. The key code alone would not do: x and X
            // share one code, and a tab gets 9, which is not Qt::Key_Tab.
            QTest::sendKeyEvent(QTest::Click, &box, static_cast<Qt::Key>(typed.toUpper().unicode()),
                                QString(typed), Qt::NoModifier);
        }
    } else if (kind == QStringLiteral("click")) {
        // Mouse and wheel events go to the viewport, the child widget that receives them in a
        // scroll area, while keys go to the box itself.
        QTest::mouseClick(box.viewport(), Qt::LeftButton, {}, point);
    } else if (kind == QStringLiteral("wheel")) {
        const QPoint middle = box.viewport()->rect().center();
        // The point is passed as the angle delta and the pixel delta stays empty. A usual wheel
        // notch is 120, so "wheel:0,-240" is two notches down.
        QWheelEvent wheel(middle, box.viewport()->mapToGlobal(middle), {}, point, Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(box.viewport(), &wheel);
    } else {
        // Modifiers are looked for only before the plus sign, so the C in "C+C" counts once as
        // Ctrl and once as the key, and "CS+Right" sets both modifiers.
        const bool modified = action.contains(QLatin1Char('+'));
        const QString key = modified ? action.section(QLatin1Char('+'), 1) : action;
        Qt::KeyboardModifiers modifiers;
        if (modified && action.section(QLatin1Char('+'), 0, 0).contains(QLatin1Char('C'))) {
            modifiers |= Qt::ControlModifier;
        }
        if (modified && action.section(QLatin1Char('+'), 0, 0).contains(QLatin1Char('S'))) {
            modifiers |= Qt::ShiftModifier;
        }
        QTest::keyClick(&box, velgor::test::KeyOf(key), modifiers);
    }
}

QString Lines(int count, const QString& each) {
    QStringList lines;
    for (int i = 0; i < count; ++i) {
        lines << each.arg(i);
    }
    return lines.join(QLatin1Char('\n'));
}

}  // namespace

// No expected numbers are written down: the standard box supplies them at run time, so the rows
// hold whatever the font's widths are. Both boxes get the same text and the same actions, and the
// report view's result is the actual value in the comparisons.
class ViewBesidePlainTextEditTest : public QObject {
    Q_OBJECT

  private slots:
    void sameScrollingAndCaret_data();
    void sameScrollingAndCaret();
    void sameHorizontalRange_data();
    void sameHorizontalRange();
    void sameEditing_data();
    void sameEditing();
    void sameCopiedText_data();
    void sameCopiedText();
};

void ViewBesidePlainTextEditTest::sameScrollingAndCaret_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("line");  // where the caret is put first
    QTest::addColumn<int>("column");
    QTest::addColumn<QStringList>("actions");

    // The values are matched to the columns by order, so this chain must follow the addColumn
    // calls above.
    auto row = [](const char* name, const QString& text, int line, int column,
                  const QStringList& actions) {
        QTest::newRow(name) << text << line << column << actions;
    };
    const QString wide = QString(300, QLatin1Char('m'));
    const QString hundred = Lines(100, QStringLiteral("line %1"));
    // Tabs.
    row("after a tab", QStringLiteral("a\tb"), 0, 0, {"End"});
    row("after two tabs", QStringLiteral("\t\tx"), 0, 0, {"End"});
    row("a tab at a stop", QStringLiteral("mmmmmmmmmmmm\tx"), 0, 0, {"End"});
    row("before a tab", QStringLiteral("ab\tc\td"), 0, 2, {});
    row("clicked after a tab", QStringLiteral("a\tbcdefgh"), 0, 0, {"click:95,10"});
    // This row and the next differ only in x. Whether the caret lands before or after the tab is
    // for the standard box to say.
    row("clicked on a tab's far half", QStringLiteral("a\tbcdefgh"), 0, 0, {"click:70,10"});
    row("clicked on a tab's near half", QStringLiteral("a\tbcdefgh"), 0, 0, {"click:20,10"});
    row("typed tab", QStringLiteral("ab"), 0, 1, {"type:\t"});
    // Column 3 is behind the b. Down aims for the caret's x and not its column, so the tab's width
    // decides where among the m's it lands.
    row("down below a tab", QStringLiteral("a\tb\nmmmmmmmmmmmmmmmm"), 0, 3, {"Down"});
    row("tabs out of view", QStringLiteral("%1\t\t\tx\n%1").arg(QString(40, QLatin1Char('m'))), 0,
        0, {"End"});
    // A line too long to be laid out whole: placed by the sums of its
    // characters' advances, laid out only where it is in view.
    const QString tabbed = QStringLiteral("mmmm\tab\t\t").repeated(4000);
    // The text is 9 characters 4000 times over, so End has to reach column 36000, and a small
    // error per tab would add up along the way.
    row("End of a long line with tabs", tabbed, 0, 0, {"End"});
    row("clicked in a long line with tabs", tabbed, 0, 0, {"End", "click:300,10"});
    row("clicked on a tab of a long line", tabbed, 0, 0, {"End", "click:213,10"});
    row("Home after End of a long line", tabbed, 0, 0, {"End", "Home"});
    row("Left from the end of a long line", tabbed, 0, 0, {"End", "Left", "Left", "Left"});
    row("tab typed at the end of a long line", tabbed, 0, 0, {"End", "type:x\tx"});
    row("tab typed early in a long line", tabbed, 0, 7, {"type:\t", "End"});
    // Paging.
    row("PageDown from the top", hundred, 0, 0, {"PageDown"});
    row("PageDown twice", hundred, 0, 0, {"PageDown", "PageDown"});
    row("PageDown then PageUp", hundred, 0, 0, {"PageDown", "PageDown", "PageUp"});
    row("PageUp from the end", hundred, 99, 0, {"C+End", "PageUp"});
    row("Shift+PageDown", hundred, 3, 2, {"S+PageDown"});
    row("PageDown to the end", Lines(40, QStringLiteral("line %1")), 0, 0,
        {"PageDown", "PageDown"});
    // Scrolling.
    row("Ctrl+End scrolls flush", hundred, 0, 0, {"C+End"});
    row("Down past the bottom", hundred, 0, 0, {"C+Home", "PageDown", "Down", "Down"});
    row("Up past the top", hundred, 50, 0, {"C+End", "PageUp", "PageUp", "Up", "Up"});
    row("wheel down", hundred, 0, 0, {"wheel:0,-120"});
    row("wheel down and up", hundred, 0, 0, {"wheel:0,-240", "wheel:0,120"});
    row("wheel sideways", wide, 0, 0, {"wheel:-120,0"});
    row("wheel sideways twice", wide, 0, 0, {"wheel:-120,0", "wheel:-120,0"});
    row("End of a wide line", wide, 0, 0, {"End"});
    row("End then Home", wide, 0, 0, {"End", "Home"});
    // The wheel turns four notches sideways while the caret stays at column 0, so the typing
    // begins at a place the view has been scrolled away from.
    row("typing at the right edge", wide, 0, 0,
        {"End", "Home", "wheel:-480,0", "type:abcdefghijklmnop"});
    row("Right across the right edge", wide, 0, 85, {"Right", "Right", "Right", "Right", "Right"});
    row("Left across the left edge", wide, 0, 200,
        {"End", "Left", "Left", "Left", "Home", "wheel:-600,0", "Left"});
    row("Left across the edge after End", wide, 0, 0, {"End", "C+Left"});
    row("Shift+End selects beyond the edge", wide, 0, 3, {"S+End"});
    row("a range back to the start", wide, 0, 0, {"End", "S+Home"});
    // Without actions only the state after PutCaret is compared, that is, how far setting the
    // caret scrolls the view by itself.
    row("caret put below the view", hundred, 80, 3, {});
    row("caret put beyond the right edge", wide, 0, 250, {});
    row("Down into a longer line's far end",
        QStringLiteral("%1\n%2").arg(QString(90, QLatin1Char('m')), wide), 0, 0,
        {"End", "Down", "End"});
    // Down and End lead to column 300 of the second line. Up then finds a line of only two
    // characters and has to settle for its end.
    row("Down into a longer line", QStringLiteral("mm\n%1").arg(wide), 0, 2, {"Down", "End", "Up"});
    row("a click scrolled down", hundred, 0, 0, {"C+End", "click:30,30"});
}

void ViewBesidePlainTextEditTest::sameScrollingAndCaret() {
    QFETCH(QString, text);
    QFETCH(int, line);
    QFETCH(int, column);
    QFETCH(QStringList, actions);

    Boxes boxes(text);
    PutCaret(boxes.standard, line, column);
    PutCaret(boxes.report, line, column);
    // Lets pending layout and painting finish, since the scroll values compared next can depend on
    // it.
    QCoreApplication::processEvents();
    QCOMPARE(StateOf(boxes.report), StateOf(boxes.standard));
    for (const QString& action : actions) {
        Perform(boxes.standard, action);
        Perform(boxes.report, action);
        QCoreApplication::processEvents();
        // Comparing after each action makes a row fail at the first one that parts the boxes,
        // before later actions can hide or spread the difference.
        QCOMPARE(StateOf(boxes.report), StateOf(boxes.standard));
    }
    QCOMPARE(StateOf(boxes.report), StateOf(boxes.standard));
}

void ViewBesidePlainTextEditTest::sameHorizontalRange_data() {
    QTest::addColumn<QString>("text");
    QTest::newRow("no tabs") << QString(300, QLatin1Char('m'));
    QTest::newRow("tabs") << QStringLiteral("a\tb\t\tc") + QString(60, QLatin1Char('m'));
    QTest::newRow("tabs after wide text")
        << QString(61, QLatin1Char('m')) + QStringLiteral("\ta\t\tb");
}

void ViewBesidePlainTextEditTest::sameHorizontalRange() {
    QFETCH(QString, text);
    Boxes boxes(text);
    // repaint draws at once instead of queueing an update. The range depends on the widths of
    // lines that have been laid out, so it is read only after both boxes have drawn.
    boxes.standard.viewport()->repaint();
    boxes.report.viewport()->repaint();
    QCOMPARE(boxes.report.horizontalScrollBar()->maximum(),
             boxes.standard.horizontalScrollBar()->maximum());
}

namespace {

// A place in the text as line and column (ASCII, so bytes and characters
// agree), the same in both boxes whatever their line breaks.
struct Place {
    int line = 0;
    int column = 0;
    bool operator==(const Place&) const = default;
};

// Same contract as the overload for State: QCOMPARE frees the returned string.
char* toString(const Place& place) {
    return qstrdup(
        QStringLiteral("line %1 column %2").arg(place.line).arg(place.column).toLatin1());
}

// Also takes the position at the very end of the text, which belongs to the last block.
Place PlaceOf(QPlainTextEdit& box, int position) {
    const QTextBlock block = box.document()->findBlock(position);
    return {block.blockNumber(), position - block.position()};
}

Place PlaceOf(View& box, std::size_t position) {
    const std::size_t line = box.Document().LineOf(position);
    return {static_cast<int>(line), static_cast<int>(position - box.Document().LineStart(line))};
}

int PositionOf(QPlainTextEdit& box, Place place) {
    return box.document()->findBlockByNumber(place.line).position() + place.column;
}

std::size_t PositionOf(View& box, Place place) {
    return box.Document().LineStart(static_cast<std::size_t>(place.line)) +
           static_cast<std::size_t>(place.column);
}

// Turns the breaks back into \n, the form toPlainText returns, so the two texts can be compared
// directly.
QString TextOf(View& box) {
    const std::string text = box.Document().Text();
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()))
        .replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
}

// "append:text" is the program's write at the end: the standard box's by a
// cursor of its own, as the window's run once appended.
void Act(Boxes& boxes, const QString& action) {
    if (action.startsWith(QStringLiteral("append:"))) {
        const QString text = action.mid(7);
        // A separate cursor leaves the box's own caret and selection to Qt, which moves any cursor
        // standing exactly at the insertion point behind the new text. That gives the behaviour
        // expected of the report view's Append.
        QTextCursor end(boxes.standard.document());
        end.movePosition(QTextCursor::End);
        end.insertText(text);
        boxes.report.Append(WithCrLf(text));
    } else {
        Perform(boxes.standard, action);
        Perform(boxes.report, action);
    }
    QCoreApplication::processEvents();
}

}  // namespace

void ViewBesidePlainTextEditTest::sameEditing_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("anchorLine");  // the selection put first
    QTest::addColumn<int>("anchorColumn");
    QTest::addColumn<int>("caretLine");
    QTest::addColumn<int>("caretColumn");
    QTest::addColumn<QStringList>("actions");

    // Spreads the two places over the four int columns, anchor before caret, in the order of the
    // addColumn calls.
    auto row = [](const char* name, const QString& text, Place anchor, Place caret,
                  const QStringList& actions) {
        QTest::newRow(name) << text << anchor.line << anchor.column << caret.line << caret.column
                            << actions;
    };
    const QString hello = QStringLiteral("hello world\nsecond line");
    const QString hundred = Lines(100, QStringLiteral("line %1"));
    // Undo: the caret after the text that comes back, nothing selected.
    row("a word typed over and undone", QStringLiteral("abc def"), {0, 0}, {0, 0},
        {"CS+Right", "type:X", "C+Z", "type:Y"});
    row("a Delete run undone", QStringLiteral("abcdef"), {0, 0}, {0, 0},
        {"Delete", "Delete", "Delete", "C+Z"});
    row("a Backspace run undone", QStringLiteral("abcdef"), {0, 6}, {0, 6},
        {"Backspace", "Backspace", "C+Z"});
    row("Backspace then Delete undone", QStringLiteral("abcdef"), {0, 3}, {0, 3},
        {"Backspace", "Delete", "C+Z"});
    row("typing over a selection undone", hello, {0, 1}, {0, 4}, {"type:XY", "C+Z"});
    row("a selection deleted and undone", hello, {0, 1}, {1, 4}, {"Delete", "C+Z"});
    // The same range as in the row before with its ends swapped. Anchor and caret are compared
    // separately, so a direction left over after the undo would show.
    row("a backward selection deleted and undone", hello, {1, 4}, {0, 1}, {"Delete", "C+Z"});
    row("a selection erased by Backspace, undone", hello, {1, 4}, {0, 1}, {"Backspace", "C+Z"});
    // Copies "hello", widens the selection to "hello w" and pastes over that, so the text is
    // "helloorld" until the undo. Both boxes use the one clipboard.
    row("paste over a selection undone", hello, {0, 0}, {0, 5},
        {"C+C", "S+Right", "S+Right", "C+V", "C+Z"});
    row("cut then undo", hello, {0, 6}, {1, 2}, {"C+X", "C+Z"});
    row("a line with its break replaced by a break, undone", QStringLiteral("line1\nline2"), {0, 0},
        {1, 0}, {"Return", "C+Z"});
    // Three Backspaces take the d, the c and the break. The last must remove \r and \n together in
    // the report view to leave "ab" in both boxes.
    row("a line break deleted and undone", QStringLiteral("ab\ncd"), {1, 2}, {1, 2},
        {"Backspace", "Backspace", "Backspace", "C+Z"});
    row("a, Shift+Return, b are one step", QStringLiteral(""), {0, 0}, {0, 0},
        {"type:a", "S+Return", "type:b", "C+Z"});
    // Return starts a new block in the standard box, while Shift+Return puts a line separator
    // inside the current one. The undo steps of this row and the one before differ accordingly.
    row("a, Return, b are two", QStringLiteral(""), {0, 0}, {0, 0},
        {"type:a", "Return", "type:b", "C+Z"});
    // The program's writes at the end.
    row("a caret at the end follows", QStringLiteral("abc"), {0, 0}, {0, 0},
        {"C+End", "append:\nreport", "type:X"});
    row("a caret before the end stays", QStringLiteral("abc"), {0, 2}, {0, 2},
        {"append:\nreport", "type:X"});
    row("a selection to the end grows", QStringLiteral("abc"), {0, 1}, {0, 3}, {"append:\nreport"});
    row("a selection from the end", QStringLiteral("abc"), {0, 3}, {0, 1},
        {"append:\nreport", "S+Left"});
    // The append carries the caret from column 2 to 4. Up goes by a remembered x, and the row
    // holds the view to the one the standard box uses.
    row("Up after the caret followed", QStringLiteral("abcdefgh\nab"), {1, 2}, {1, 2},
        {"append:cd", "Up"});
    row("the caret at the end of a long text", hundred, {0, 0}, {0, 0},
        {"C+End", "append:\nmore\nmore\nmore", "append:\nmore"});
    row("the view at the bottom", hundred, {0, 0}, {0, 0},
        {"C+End", "C+Home", "PageDown", "PageDown", "PageDown", "append:\nmore\nmore"});
    row("typing after the caret followed far", hundred, {0, 0}, {0, 0},
        {"C+End", "append:\nmore\nmore\nmore\nmore\nmore\nmore", "type:X"});
}

void ViewBesidePlainTextEditTest::sameEditing() {
    QFETCH(QString, text);
    QFETCH(int, anchorLine);
    QFETCH(int, anchorColumn);
    QFETCH(int, caretLine);
    QFETCH(int, caretColumn);
    QFETCH(QStringList, actions);

    Boxes boxes(text);
    QTextCursor cursor(boxes.standard.document());
    // The first setPosition moves both ends of the cursor; KeepAnchor lets the second move the
    // caret alone. The box takes up the selection only with setTextCursor.
    cursor.setPosition(PositionOf(boxes.standard, {anchorLine, anchorColumn}));
    cursor.setPosition(PositionOf(boxes.standard, {caretLine, caretColumn}),
                       QTextCursor::KeepAnchor);
    boxes.standard.setTextCursor(cursor);
    boxes.report.SetSelection(PositionOf(boxes.report, {anchorLine, anchorColumn}),
                              PositionOf(boxes.report, {caretLine, caretColumn}));
    for (const QString& action : actions) {
        Act(boxes, action);
    }
    // Compared once, after the last action. The text comes first, because places in two different
    // texts would say little.
    QCOMPARE(TextOf(boxes.report), boxes.standard.toPlainText());
    const QTextCursor after = boxes.standard.textCursor();
    // State knows only the caret, so the anchor needs a comparison of its own.
    QCOMPARE(PlaceOf(boxes.report, boxes.report.Anchor()), PlaceOf(boxes.standard, after.anchor()));
    QCOMPARE(PlaceOf(boxes.report, boxes.report.CaretPosition()),
             PlaceOf(boxes.standard, after.position()));
    QCOMPARE(StateOf(boxes.report), StateOf(boxes.standard));
}

void ViewBesidePlainTextEditTest::sameCopiedText_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("key");
    QTest::newRow("line breaks") << QStringLiteral("ab\ncd\n\nef\n") << QStringLiteral("C+C");
    QTest::newRow("a no-break space")
        << QStringLiteral("1\u00a0000 und\u00a0so") << QStringLiteral("C+C");
    QTest::newRow("umlauts and a thin space")
        << QStringLiteral("l\u00e4uft\u2009\u00fcber\nZeile") << QStringLiteral("C+C");
    QTest::newRow("cut") << QStringLiteral("x\u00a0y\nz") << QStringLiteral("C+X");
}

void ViewBesidePlainTextEditTest::sameCopiedText() {
    QFETCH(QString, text);
    QFETCH(QString, key);
    Boxes boxes(text);
    QClipboard* clipboard = QGuiApplication::clipboard();
    Perform(boxes.standard, QStringLiteral("C+A"));
    Perform(boxes.standard, key);
    // Kept as a copy before the clipboard is cleared. Without the clearing, a report view that
    // copied nothing would pass with the standard box's text still there.
    const QString standard = clipboard->text();
    clipboard->clear();
    Perform(boxes.report, QStringLiteral("C+A"));
    Perform(boxes.report, key);
    QCOMPARE(clipboard->text(), standard);
    // Checks the expected text itself: the standard box must have given \n breaks and ordinary
    // spaces, or the comparison above would prove something else.
    QVERIFY(!standard.contains(QLatin1Char('\r')) && !standard.contains(QChar::Nbsp));
}

// Widgets, the clipboard and processEvents need a QApplication, which this main creates.
QTEST_MAIN(ViewBesidePlainTextEditTest)
#include "tst_view_beside_plain_text_edit.moc"
