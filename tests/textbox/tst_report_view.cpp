// The report's text box: what keys and mouse actions do to the caret, the
// selection and the text; paging, dragging beyond the view, the clipboard,
// the input method, the size limit and how the box presents itself to
// screen readers.
#include <QAccessible>
#include <QAccessibleTextInterface>
#include <QApplication>
#include <QClipboard>
#include <QDrag>
#include <QInputMethodEvent>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QPointer>
#include <QScrollBar>
#include <QSet>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "accessibility/report_accessible.h"
#include "document/block_file.h"
#include "textbox_test_support.h"
#include "view/selection_mime_data.h"

using velgor::test::ProgramView;

namespace {

// A shown text box with the report box's font and size, holding `text`.
struct Box {
    explicit Box(const QString& text) {
        box.setFont(velgor::test::ReportBoxFont());
        box.resize(609, 505);
        box.show();
        QApplication::setActiveWindow(&box);
        box.setFocus();
        box.Append(text.toStdString());
        // The caret at the start, as after setting a text box's text: the
        // program's writes took it along to the end.
        box.SetSelection(0, 0);
    }
    ProgramView box;
};

// The viewport point at which the caret stands at `position`.
QPoint PointOf(ProgramView& box, std::size_t position) {
    return box.RectAt(position).center();
}

Qt::KeyboardModifiers ModifiersOf(const QString& prefix) {
    Qt::KeyboardModifiers modifiers;
    if (prefix.contains(QLatin1Char('C'))) {
        modifiers |= Qt::ControlModifier;
    }
    if (prefix.contains(QLatin1Char('S'))) {
        modifiers |= Qt::ShiftModifier;
    }
    return modifiers;
}

// Performs one action of a script:
//   "Right", "S+Right", "C+End", "CS+Left"  a key with Ctrl and/or Shift
//   "type:text"                            typing, one key per character
//   "key:text", "altgr:text"               one key event that types all of text,
//                                          plain or with Ctrl+Alt
//   "click:N", "shiftclick:N", "dblclick:N", "tripleclick:N"
//                                          the mouse at caret position N
//   "click:below"                          a click below the last line
//   "drag:N-M"                             press at N, move to M, release
//   "worddrag:N-M"                         double-click at N, move to M, release
void Perform(ProgramView& box, const QString& action) {
    QWidget* viewport = box.viewport();
    const QString kind = action.section(QLatin1Char(':'), 0, 0);
    const QString argument = action.section(QLatin1Char(':'), 1);
    if (kind == QStringLiteral("type")) {
        for (const QChar typed : argument) {
            QTest::sendKeyEvent(QTest::Click, &box, static_cast<Qt::Key>(typed.toUpper().unicode()),
                                QString(typed), Qt::NoModifier);
        }
    } else if (kind == QStringLiteral("click") && argument == QStringLiteral("below")) {
        QTest::mouseClick(viewport, Qt::LeftButton, {}, QPoint(10, viewport->height() - 10));
    } else if (kind == QStringLiteral("key") || kind == QStringLiteral("altgr")) {
        const Qt::KeyboardModifiers modifiers = kind == QStringLiteral("altgr")
                                                    ? Qt::ControlModifier | Qt::AltModifier
                                                    : Qt::NoModifier;
        QTest::sendKeyEvent(QTest::Click, &box, Qt::Key_unknown, argument, modifiers);
    } else if (kind == QStringLiteral("click") || kind == QStringLiteral("shiftclick")) {
        const Qt::KeyboardModifiers modifiers =
            kind == QStringLiteral("shiftclick") ? Qt::ShiftModifier : Qt::NoModifier;
        QTest::mouseClick(viewport, Qt::LeftButton, modifiers,
                          PointOf(box, argument.toULongLong()));
    } else if (kind == QStringLiteral("dblclick") || kind == QStringLiteral("tripleclick")) {
        const QPoint at = PointOf(box, argument.toULongLong());
        QTest::mouseDClick(viewport, Qt::LeftButton, {}, at);
        if (kind == QStringLiteral("tripleclick")) {
            QTest::mouseClick(viewport, Qt::LeftButton, {}, at);
        }
    } else if (kind == QStringLiteral("drag") || kind == QStringLiteral("worddrag")) {
        const QPoint from = PointOf(box, argument.section(QLatin1Char('-'), 0, 0).toULongLong());
        const QPoint to = PointOf(box, argument.section(QLatin1Char('-'), 1).toULongLong());
        if (kind == QStringLiteral("worddrag")) {
            QTest::mouseClick(viewport, Qt::LeftButton, {}, from);
            QMouseEvent second(QEvent::MouseButtonDblClick, from, viewport->mapToGlobal(from),
                               Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
            QCoreApplication::sendEvent(viewport, &second);
        } else {
            QTest::mousePress(viewport, Qt::LeftButton, {}, from);
        }
        QMouseEvent move(QEvent::MouseMove, to, viewport->mapToGlobal(to), Qt::NoButton,
                         Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(viewport, &move);
        QTest::mouseRelease(viewport, Qt::LeftButton, {}, to);
    } else {
        const bool modified = action.contains(QLatin1Char('+'));
        const QString key = modified ? action.section(QLatin1Char('+'), 1) : action;
        QTest::keyClick(
            &box, velgor::test::KeyOf(key),
            modified ? ModifiersOf(action.section(QLatin1Char('+'), 0, 0)) : Qt::NoModifier);
    }
}

QString Text(ProgramView& box) {
    return velgor::test::ViewText(box);
}

}  // namespace

class ReportViewTest : public QObject {
    Q_OBJECT

  private slots:
    void initTestCase() { velgor::ReportAccessible::Install(); }
    void behaviour_data();
    void behaviour();
    void pagesMoveCaretAndView();
    void pagesNearTheEndMoveAsFarAsTheView();
    void upAndDownKeepTheColumn();
    void draggingBelowTheViewScrolls();
    void pasteGetsReportLineBreaks();
    void selectionPastTheClipboardLimitStays();
    void inputMethodComposes();
    void hugeDeletionIsUndone();
    void hugeSelectionIsDraggedWithoutACopy();
    void hugeDeletionAndUndoTouchOnlyBlocks();
    void replacementWithoutRoomForItsUndoIsRefused();
    void copyOnDiskIsMadeTextWhenPasted();
    void hugeLineIsShownAndEditedWhereTheCaretIs();
    void horizontalRangeFitsTheText();
    void textDroppedInGoesToTheDropPoint_data();
    void textDroppedInGoesToTheDropPoint();
    void typingPastTheLimitIsRefused();
    void readsAsEditableTextToScreenReaders();
};

// The editing itself (steps, erasing, undo grouping) is tested against the
// editor without a widget; these rows check that each key and mouse action
// reaches its command, and what the view adds to it.
void ReportViewTest::behaviour_data() {
    velgor::test::AddEditColumns();

    const QString two = QStringLiteral(" 12 =  2 * 2 * 3\r\n        = Summe von");
    // Positions: line 0 is 0..16, its CR LF 16..18, line 1 is 18..37.
    const auto row = velgor::test::AddEditRow;
    row("Right", two, 0, 0, {"Right"}, two, 1, 1);
    row("Left collapses a selection", two, 3, 9, {"Left"}, two, 3, 3);
    row("Shift+Right selects", two, 1, 1, {"S+Right", "S+Right"}, two, 1, 3);
    row("Home and End", two, 20, 20, {"Home"}, two, 18, 18);
    row("End", two, 3, 3, {"End"}, two, 16, 16);
    row("Shift+End selects to the line end", two, 3, 3, {"S+End"}, two, 3, 16);
    row("Ctrl+End", two, 0, 0, {"C+End"}, two, 37, 37);
    row("Ctrl+Home", two, 30, 30, {"C+Home"}, two, 0, 0);
    row("Ctrl+Shift+Home selects to the start", two, 30, 30, {"CS+Home"}, two, 30, 0);
    row("Ctrl+Right by word", two, 1, 1, {"C+Right", "C+Right"}, two, 7, 7);
    row("Ctrl+Left by word", two, 9, 9, {"C+Left"}, two, 7, 7);
    row("Ctrl+Shift+Right selects a word", two, 1, 1, {"CS+Right"}, two, 1, 4);
    row("Down to the next line", two, 0, 0, {"Down"}, two, 18, 18);
    row("Up on the first line stays", two, 5, 5, {"Up"}, two, 5, 5);
    row("Shift+Up on the first line selects to the start", two, 5, 5, {"S+Up"}, two, 5, 0);
    row("Shift+Down selects a line", two, 0, 0, {"S+Down"}, two, 0, 18);
    row("Ctrl+A", two, 3, 3, {"C+A"}, two, 0, 37);
    row("typing", two, 0, 0, {"type:ab"}, "ab" + two, 2, 2);
    row("typing an umlaut", two, 0, 0, {"type:\u00e4"}, "\u00e4" + two, 2, 2);
    row("typing replaces the selection", two, 1, 3, {"type:x"},
        QStringLiteral(" x =  2 * 2 * 3\r\n        = Summe von"), 2, 2);
    row("Return breaks the line with CR LF", QStringLiteral("ab"), 1, 1, {"Return"},
        QStringLiteral("a\r\nb"), 3, 3);
    row("Ctrl+Return is not the box's key", QStringLiteral("ab"), 1, 1, {"C+Return"},
        QStringLiteral("ab"), 1, 1);
    row("Shift+Return breaks the line", QStringLiteral("ab"), 1, 1, {"S+Return"},
        QStringLiteral("a\r\nb"), 3, 3);
    row("Backspace", QStringLiteral("abc"), 2, 2, {"Backspace"}, QStringLiteral("ac"), 1, 1);
    row("Backspace joins lines", QStringLiteral("ab\r\ncd"), 4, 4, {"Backspace"},
        QStringLiteral("abcd"), 2, 2);
    row("Delete", QStringLiteral("abc"), 1, 1, {"Delete"}, QStringLiteral("ac"), 1, 1);
    row("Ctrl+Backspace deletes back to the word start", two, 4, 4, {"C+Backspace"},
        QStringLiteral(" =  2 * 2 * 3\r\n        = Summe von"), 1, 1);
    row("Ctrl+Delete deletes to the next word", two, 1, 1, {"C+Delete"},
        QStringLiteral(" =  2 * 2 * 3\r\n        = Summe von"), 1, 1);
    row("undo typing", QStringLiteral("ab"), 2, 2, {"type:xyz", "C+Z"}, QStringLiteral("ab"), 2, 2);
    row("undo and redo", QStringLiteral("ab"), 2, 2, {"type:xyz", "C+Z", "C+Y"},
        QStringLiteral("abxyz"), 5, 5);
    row("undo a deletion", QStringLiteral("abc"), 0, 3, {"Delete", "C+Z"}, QStringLiteral("abc"), 3,
        3);
    row("typing after a paste is undone with it", QStringLiteral("abc"), 0, 1,
        {"C+C", "End", "C+V", "type:xy", "C+Z"}, QStringLiteral("abc"), 3, 3);
    row("cut and paste", QStringLiteral("abc"), 0, 1, {"C+X", "End", "C+V"}, QStringLiteral("bca"),
        3, 3);
    row("copy and paste", QStringLiteral("abc"), 0, 2, {"C+C", "End", "C+V"},
        QStringLiteral("abcab"), 5, 5);
    // Word keys at an indent stop at its line's start, as in a QPlainTextEdit.
    const QString indent = QStringLiteral("abc\r\n        = Summe von");  // line 1 from 5
    row("Ctrl+Backspace after an indent keeps the line break", indent, 13, 13, {"C+Backspace"},
        QStringLiteral("abc\r\n= Summe von"), 5, 5);
    row("Ctrl+Left after an indent", indent, 13, 13, {"C+Left"}, indent, 5, 5);
    row("Ctrl+Left from inside an indent", indent, 9, 9, {"C+Left"}, indent, 5, 5);
    row("Ctrl+Shift+Left after an indent", indent, 13, 13, {"CS+Left"}, indent, 13, 5);
    row("Ctrl+Left from the line's start", indent, 5, 5, {"C+Left"}, indent, 3, 3);
    const QString spaces = QStringLiteral("1\u00a0234\u2009567");  // 1, C2 A0, 234, E2 80 89, 567
    row("Ctrl+Right stops after a no-break space", spaces, 0, 0, {"C+Right"}, spaces, 3, 3);
    row("Ctrl+Delete stops at a thin space", spaces, 3, 3, {"C+Delete"},
        QStringLiteral("1\u00a0567"), 3, 3);
    row("Ctrl+Backspace stops at a no-break space", spaces, 6, 6, {"C+Backspace"},
        QStringLiteral("1\u00a0\u2009567"), 3, 3);
    row("double-click selects a word between a no-break and a thin space", spaces, 0, 0,
        {"dblclick:4"}, spaces, 3, 6);
    // Characters as key events, as Qt's text boxes take them.
    row("typing a character beyond the BMP", QStringLiteral("ab"), 1, 1, {"key:\U0001F600"},
        QStringLiteral("a\U0001F600b"), 5, 5);
    row("typing a private-use character", QStringLiteral("ab"), 1, 1, {"key:\ue000"},
        QStringLiteral("a\ue000b"), 4, 4);
    row("typing a zero-width non-joiner", QStringLiteral("ab"), 1, 1, {"key:\u200c"},
        QStringLiteral("a\u200cb"), 4, 4);
    row("typing with AltGr", QStringLiteral("ab"), 1, 1, {"altgr:@"}, QStringLiteral("a@b"), 2, 2);
    row("Up on the first line keeps the selection", two, 9, 3, {"Up"}, two, 9, 3);
    row("click puts the caret", two, 0, 0, {"click:9"}, two, 9, 9);
    row("click on the second line", two, 0, 0, {"click:27"}, two, 27, 27);
    row("shift-click selects", two, 2, 2, {"shiftclick:27"}, two, 2, 27);
    row("drag selects", two, 0, 0, {"drag:1-27"}, two, 1, 27);
    row("drag backwards", two, 0, 0, {"drag:27-1"}, two, 27, 1);
    row("double-click selects a word", two, 0, 0, {"dblclick:29"}, two, 28, 33);
    row("double-click on a number", two, 0, 0, {"dblclick:2"}, two, 1, 3);
    row("triple-click selects the line", two, 0, 0, {"tripleclick:5"}, two, 0, 18);
    row("triple-click on the last line", two, 0, 0, {"tripleclick:29"}, two, 18, 37);
    row("double-click and drag on by words", two, 0, 0, {"worddrag:29-36"}, two, 28, 37);
    row("double-click and drag to the nearer edge of a word", two, 0, 0, {"worddrag:29-35"}, two,
        28, 34);
    row("double-click and drag back by words", two, 0, 0, {"worddrag:29-2"}, two, 33, 1);
    row("Shift+click after a double-click extends by words", two, 0, 0,
        {"dblclick:29", "shiftclick:36"}, two, 28, 37);
    row("Shift+click after a double-click goes to the nearer edge of a word", two, 0, 0,
        {"dblclick:29", "shiftclick:35"}, two, 28, 34);
    row("a click below the last line puts the caret at the end", two, 5, 5, {"click:below"}, two,
        37, 37);
    row("Shift+click after a triple-click extends by lines", two, 0, 0,
        {"tripleclick:5", "shiftclick:29"}, two, 0, 37);
    row("Shift+click after a plain click extends by characters", two, 0, 0,
        {"dblclick:29", "click:2", "shiftclick:35"}, two, 2, 35);
    row("a click into the selection puts the caret there", two, 0, 9, {"click:4"}, two, 4, 4);
}

void ReportViewTest::behaviour() {
    QFETCH(QString, text);
    QFETCH(int, anchor);
    QFETCH(int, caret);
    QFETCH(QStringList, actions);
    QFETCH(QString, textAfter);
    QFETCH(int, anchorAfter);
    QFETCH(int, caretAfter);

    Box fixture(text);
    ProgramView& box = fixture.box;
    box.SetSelection(anchor, caret);
    for (const QString& action : actions) {
        Perform(box, action);
    }
    QCOMPARE(Text(box), textAfter);
    QCOMPARE(static_cast<int>(box.Anchor()), anchorAfter);
    QCOMPARE(static_cast<int>(box.CaretPosition()), caretAfter);
}

void ReportViewTest::pagesMoveCaretAndView() {
    QString text;
    for (int i = 0; i < 500; ++i) {
        text += QStringLiteral("Zeile %1\r\n").arg(i);
    }
    Box fixture(text);
    ProgramView& box = fixture.box;
    const std::size_t page = static_cast<std::size_t>(box.verticalScrollBar()->pageStep());
    QVERIFY(page > 5);
    // Scrolled down, the top line loses the margin above it, so the caret,
    // which keeps its height in the view, lands one row lower.
    QTest::keyClick(&box, Qt::Key_PageDown);
    QCOMPARE(box.Document().LineOf(box.CaretPosition()), page + 1);
    QCOMPARE(box.TopLine(), page);
    QTest::keyClick(&box, Qt::Key_PageDown, Qt::ShiftModifier);
    QCOMPARE(box.Document().LineOf(box.CaretPosition()), 2 * page + 1);
    QCOMPARE(box.Anchor(), box.Document().LineStart(page + 1));  // Shift keeps the anchor
    QTest::keyClick(&box, Qt::Key_PageUp);
    QCOMPARE(box.Document().LineOf(box.CaretPosition()), page);
    QVERIFY(!box.HasSelection());
    QTest::keyClick(&box, Qt::Key_End, Qt::ControlModifier);
    QCOMPARE(box.Document().LineOf(box.CaretPosition()), std::size_t{500});
    QVERIFY(box.TopLine() + page >= 500);  // the caret is in view
}

void ReportViewTest::pagesNearTheEndMoveAsFarAsTheView() {
    // Page Down near the end moves the caret only as far as the view can
    // scroll; at the end it goes to the last line, keeping its column, and
    // Page Up at the top to the first.
    QString text;
    for (int i = 0; i < 100; ++i) {
        text += QStringLiteral("Zeile %1\r\n").arg(i, 2, 10, QLatin1Char('0'));
    }
    text.chop(2);
    Box fixture(text);
    ProgramView& box = fixture.box;
    const auto page = static_cast<std::size_t>(box.verticalScrollBar()->pageStep());
    const auto maxTop = static_cast<std::size_t>(box.verticalScrollBar()->maximum());
    QCOMPARE(maxTop, 100 - page);
    const velgor::ReportDocument& document = box.Document();
    const std::size_t start = document.LineStart(maxTop - 5) + 3;
    box.SetSelection(start, start);
    box.verticalScrollBar()->setValue(static_cast<int>(maxTop - 5));
    QTest::keyClick(&box, Qt::Key_PageDown);
    QCOMPARE(box.TopLine(), maxTop);
    QCOMPARE(box.CaretPosition(), document.LineStart(maxTop) + 3);  // five lines on, like the view
    QTest::keyClick(&box, Qt::Key_PageDown);
    QCOMPARE(box.CaretPosition(), document.LineStart(99) + 3);
    QTest::keyClick(&box, Qt::Key_PageDown);
    QCOMPARE(box.CaretPosition(), document.LineStart(99) + 3);  // not on to the text's end
    box.SetSelection(document.LineStart(3) + 3, document.LineStart(3) + 3);
    box.verticalScrollBar()->setValue(0);
    QTest::keyClick(&box, Qt::Key_PageUp);
    QCOMPARE(box.CaretPosition(), std::size_t{3});
}

void ReportViewTest::upAndDownKeepTheColumn() {
    // Down through a short line and back to a long one: the caret returns
    // to where it started across the page.
    Box fixture(QStringLiteral("abcdefghij\r\nab\r\nabcdefghij"));
    ProgramView& box = fixture.box;
    box.SetSelection(8, 8);
    QTest::keyClick(&box, Qt::Key_Down);
    QCOMPARE(box.CaretPosition(), std::size_t{14});  // the end of the short line
    QTest::keyClick(&box, Qt::Key_Down);
    QCOMPARE(box.CaretPosition(), std::size_t{24});
}

void ReportViewTest::draggingBelowTheViewScrolls() {
    // The pointer held below the view: each tick of the timer scrolls a line
    // and takes the selection along, and the ticks come sooner the farther
    // out the pointer is. The test ticks the timer itself.
    QString text;
    for (int i = 0; i < 300; ++i) {
        text += QStringLiteral("Zeile %1\r\n").arg(i);
    }
    Box fixture(text);
    ProgramView& box = fixture.box;
    QWidget* viewport = box.viewport();
    auto* timer = box.findChild<QTimer*>(QStringLiteral("autoScroll"));
    QVERIFY(timer != nullptr);
    QTest::mousePress(viewport, Qt::LeftButton, {}, QPoint(1, 10));
    const QPoint below(20, viewport->height() + 96);
    QMouseEvent move(QEvent::MouseMove, below, viewport->mapToGlobal(below), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(viewport, &move);
    QCOMPARE(box.TopLine(), std::size_t{0});  // the move alone does not scroll
    QVERIFY(timer->isActive());
    const std::size_t inView = static_cast<std::size_t>(box.verticalScrollBar()->pageStep());
    for (int tick = 0; tick < 3; ++tick) {
        QMetaObject::invokeMethod(timer, "timeout");
    }
    QCOMPARE(box.TopLine(), std::size_t{3});
    QCOMPARE(timer->interval(), 0);  // 96 px out: as fast as events come
    QCOMPARE(box.Anchor(), std::size_t{0});
    QCOMPARE(box.Document().LineOf(box.CaretPosition()), 3 + inView - 1);
    const QPoint justBelow(20, viewport->height() + 2);
    QMouseEvent closer(QEvent::MouseMove, justBelow, viewport->mapToGlobal(justBelow), Qt::NoButton,
                       Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(viewport, &closer);
    QMetaObject::invokeMethod(timer, "timeout");
    QCOMPARE(box.TopLine(), std::size_t{4});
    QCOMPARE(timer->interval(), 100);  // just outside: ten lines a second
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, below);
    QVERIFY(!timer->isActive());
}

void ReportViewTest::pasteGetsReportLineBreaks() {
    Box fixture(QStringLiteral("ab"));
    ProgramView& box = fixture.box;
    QGuiApplication::clipboard()->setText(QStringLiteral("x\ny\r\nz\r"));
    box.SetSelection(1, 1);
    box.paste();
    QCOMPARE(Text(box), QStringLiteral("ax\r\ny\r\nz\r\nb"));
    box.SetSelection(0, 5);  // "ax", its line break and "y"
    box.copy();
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("ax\ny"));  // LF, as Qt's
}

void ReportViewTest::selectionPastTheClipboardLimitStays() {
    Box fixture(QStringLiteral("0123456789"));
    ProgramView& box = fixture.box;
    box.SetClipboardLimit(4);
    QGuiApplication::clipboard()->setText(QStringLiteral("before"));
    QString told;
    const auto answer =
        velgor::test::AnswerModalBox([&](QWidget* modal) { told = modal->windowTitle(); });
    box.SetSelection(2, 7);
    box.cut();
    QCOMPARE(told, QStringLiteral("Velgor"));
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("before"));
    QCOMPARE(Text(box), QStringLiteral("0123456789"));  // not cut either
    box.SetSelection(2, 6);                             // at the limit it is copied
    box.cut();
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("2345"));
    QCOMPARE(Text(box), QStringLiteral("016789"));
}

void ReportViewTest::inputMethodComposes() {
    Box fixture(QStringLiteral("ab"));
    ProgramView& box = fixture.box;
    box.SetSelection(1, 1);
    const QImage plain = box.viewport()->grab().toImage();
    QInputMethodEvent composing(QStringLiteral("\u00b4"), {});
    QCoreApplication::sendEvent(&box, &composing);
    QCOMPARE(Text(box), QStringLiteral("ab"));           // a composition is not text yet
    QVERIFY(box.viewport()->grab().toImage() != plain);  // but it is shown
    QInputMethodEvent done;
    done.setCommitString(QStringLiteral("\u00e9"));
    QCoreApplication::sendEvent(&box, &done);
    QCOMPARE(Text(box), QStringLiteral("a\u00e9b"));
    QCOMPARE(box.CaretPosition(), std::size_t{3});
    QCOMPARE(box.inputMethodQuery(Qt::ImSurroundingText).toString(), QStringLiteral("a\u00e9b"));
    QCOMPARE(box.inputMethodQuery(Qt::ImCursorPosition).toInt(), 2);  // in characters
    QVERIFY(box.inputMethodQuery(Qt::ImEnabled).toBool());
}

void ReportViewTest::hugeDeletionIsUndone() {
    // A deletion larger than the history's memory is undone whole, and the
    // edit before it too: its blocks are kept as they were, not copied.
    Box fixture{QString()};
    ProgramView& box = fixture.box;
    const std::string line = std::string(98, 'x') + "\r\n";
    for (std::size_t bytes = 0; bytes <= velgor::EditHistory::kMaxBytes; bytes += line.size()) {
        box.Append(line);
    }
    box.SetSelection(0, 0);
    const std::size_t size = box.Document().Size();
    QTest::keyClicks(&box, QStringLiteral("ab"));
    box.selectAll();
    QTest::keyClick(&box, Qt::Key_Delete);
    QVERIFY(box.Document().IsEmpty());
    box.undo();
    QCOMPARE(box.Document().Size(), size + 2);
    QCOMPARE(box.Document().Slice(0, 4), std::string("abxx"));
    QCOMPARE(box.Document().Slice(size - 2, 4), std::string("xx\r\n"));
    box.undo();
    QCOMPARE(box.Document().Size(), size);
    box.redo();
    box.redo();
    QVERIFY(box.Document().IsEmpty());
}

namespace {

// Numbered lines, "Zeile 1" on, of at least `bytes` in all.
std::string NumberedLines(std::size_t bytes) {
    std::string text;
    for (int n = 1; text.size() < bytes; ++n) {
        text += "Zeile " + std::to_string(n) + "\r\n";
    }
    return text;
}

// Puts `text` into the box on a block file in `directory`, a block at a
// time as a run writes it, then writes the file out, so that no write is
// left on its way. False when a piece or the write-out is refused.
bool FillOnDisk(ProgramView& box, const QTemporaryDir& directory, const std::string& text) {
    box.UseFile(velgor::OpenBlockFile({directory.path().toStdString()}));
    constexpr std::size_t kChunk = velgor::ReportDocument::kBlockBytes;
    for (std::size_t at = 0; at < text.size(); at += kChunk) {
        if (!box.Append(std::string_view(text).substr(at, kChunk))) {
            return false;
        }
    }
    return !box.Document().Persist().empty();
}

// The text another program gets: LF line breaks, as from Qt's text boxes.
std::string HandedOver(const std::string& text) {
    std::string lf;
    for (const char byte : text) {
        if (byte != '\r') {
            lf += byte;
        }
    }
    return lf;
}

}  // namespace

namespace {

// A text box whose drags run on events sent to it rather than through the
// window system, which the offscreen platform leaves out: the drag enters
// at `target`, moves there and is dropped there as a move.
class DraggingBox : public ProgramView {
  public:
    DraggingBox() {
        setFont(velgor::test::ReportBoxFont());
        resize(609, 505);
        show();
    }
    QPoint target;
    QPointer<velgor::SelectionMimeData> dragged;

  protected:
    Qt::DropAction ExecDrag(QDrag& drag) override {
        dragged = qobject_cast<velgor::SelectionMimeData*>(drag.mimeData());
        const Qt::DropActions actions = Qt::CopyAction | Qt::MoveAction;
        QDragEnterEvent enter(target, actions, drag.mimeData(), Qt::LeftButton, {});
        QCoreApplication::sendEvent(viewport(), &enter);
        QDragMoveEvent move(target, actions, drag.mimeData(), Qt::LeftButton, {});
        QCoreApplication::sendEvent(viewport(), &move);
        QDropEvent drop(target, actions, drag.mimeData(), Qt::LeftButton, {});
        drop.setDropAction(Qt::MoveAction);
        QCoreApplication::sendEvent(viewport(), &drop);
        return drop.isAccepted() ? drop.dropAction() : Qt::IgnoreAction;
    }
};

}  // namespace

void ReportViewTest::hugeSelectionIsDraggedWithoutACopy() {
    // A selection of megabytes dragged by the mouse inside the box (issue:
    // the drag copied the whole selection into UTF-16 at its start and again
    // at every move, and ended the program under an address-space limit).
    // The drop moves its blocks; its text is copied out for nobody, though
    // it would be handed in full to a program that asked.
    DraggingBox box;
    const std::string text = NumberedLines(std::size_t{3} << 20);
    box.Append(text);
    const velgor::ReportDocument& document = box.Document();
    const std::size_t second = document.LineStart(1);
    const std::size_t fourth = document.LineStart(3);
    box.SetSelection(document.Size(), fourth);  // the caret, and the view, at the top
    QWidget* viewport = box.viewport();
    box.target = PointOf(box, second);
    QTest::mousePress(viewport, Qt::LeftButton, {}, PointOf(box, document.LineStart(5) + 2));
    QMouseEvent move(QEvent::MouseMove, box.target, viewport->mapToGlobal(box.target), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(viewport, &move);
    QVERIFY(!box.dragged.isNull());
    QVERIFY(!box.dragged->Handed());
    const std::string moved = text.substr(fourth);
    const std::string expected =
        text.substr(0, second) + moved + text.substr(second, fourth - second);
    QVERIFY(document.Text() == expected);
    QCOMPARE(box.CaretPosition(), second + moved.size());
    box.undo();  // one step, the caret where the text was dropped
    QVERIFY(document.Text() == text);
    QCOMPARE(box.Anchor(), second);
    QCOMPARE(box.CaretPosition(), second);
    // Asked for, the text is handed over: what the box holds there now.
    box.SetSelection(0, 0);
    QCOMPARE(box.dragged->text().toStdString(), HandedOver(text.substr(fourth)));
    QVERIFY(box.dragged->Handed());
}

void ReportViewTest::hugeDeletionAndUndoTouchOnlyBlocks() {
    // Ctrl+A, Delete and Ctrl+Z on a report on disk larger than the box's
    // cache (issue: the window froze for seconds, reading the report and
    // writing it again for undo, and undo read it back). Each key is one
    // event that leaves the text done; what the process reads and writes
    // meanwhile, counted by the kernel, is a few blocks for the lines in
    // view, whatever the report's size.
    QTemporaryDir directory;
    Box fixture{QString()};
    ProgramView& box = fixture.box;
    const std::string text = NumberedLines(std::size_t{24} << 20);
    constexpr std::size_t kChunk = velgor::ReportDocument::kBlockBytes;
    QVERIFY(FillOnDisk(box, directory, text));
    box.viewport()->repaint();
    const auto io = [] {
        return velgor::test::ProcessIoBytes("rchar") + velgor::test::ProcessIoBytes("wchar");
    };
    const std::uint64_t before = io();
    QTest::keyClick(&box, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(&box, Qt::Key_Delete);
    QVERIFY(box.Document().IsEmpty());
    box.viewport()->repaint();
    QTest::keyClick(&box, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(box.Document().Size(), text.size());
    box.viewport()->repaint();
    QVERIFY(io() - before <= 16 * kChunk);
    QVERIFY(box.Document().Text() == text);
}

void ReportViewTest::replacementWithoutRoomForItsUndoIsRefused() {
    // At the limit, a paste over a large selection would leave no room to
    // keep the selection for undo: it is refused with a message, the text
    // as it was, rather than made without undo. Deleting first makes room,
    // and the deletion's undo gives way to the paste after it.
    const std::string text = NumberedLines(std::size_t{3} << 20);
    Box fixture(QString::fromStdString(text));
    ProgramView& box = fixture.box;
    box.SetLimit(text.size());
    const std::size_t selected = std::size_t{2} << 20;
    box.SetSelection(0, selected);
    const QString pasted(3 << 19, QLatin1Char('x'));
    QGuiApplication::clipboard()->setText(pasted);
    QString told;
    const auto answer = velgor::test::AnswerModalBox([&](QWidget* modal) {
        auto* message = qobject_cast<QMessageBox*>(modal);
        told = message != nullptr ? message->text() : QStringLiteral("<no message box>");
    });
    box.paste();
    QCOMPARE(told, QStringLiteral("Das Berichtsfeld ist zu voll, um den ersetzten Text f\u00fcr "
                                  "\u201eR\u00fcckg\u00e4ngig\u201c aufzubewahren; die "
                                  "\u00c4nderung wurde nicht ausgef\u00fchrt."));
    QVERIFY(box.Document().Text() == text);
    QTest::keyClick(&box, Qt::Key_Delete);
    box.paste();
    const std::string rest = text.substr(selected);
    QVERIFY(box.Document().Text() == pasted.toStdString() + rest);
    box.undo();
    QVERIFY(box.Document().Text() == rest);
    box.undo();  // the deletion's step was dropped
    QVERIFY(box.Document().Text() == rest);
}

void ReportViewTest::copyOnDiskIsMadeTextWhenPasted() {
    // Ctrl+C of megabytes of a report on disk reads nothing: the clipboard
    // keeps where the block file holds the selection, and the text is made
    // when it is pasted. Edits, and even emptying the box, leave it as it
    // was copied.
    QTemporaryDir directory;
    Box fixture{QString()};
    ProgramView& box = fixture.box;
    const std::string text = NumberedLines(std::size_t{6} << 20);
    constexpr std::size_t kChunk = velgor::ReportDocument::kBlockBytes;
    QVERIFY(FillOnDisk(box, directory, text));
    const std::size_t from = 1000;
    const std::size_t to = text.size() - 1000;
    box.SetSelection(from, to);
    const std::uint64_t read = velgor::test::ProcessIoBytes("rchar");
    QVERIFY(box.copy());
    QVERIFY(velgor::test::ProcessIoBytes("rchar") - read <= 4 * kChunk);
    QTest::keyClick(&box, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(&box, Qt::Key_Delete);
    box.Clear();
    QVERIFY(box.Append("neu\r\n"));
    QVERIFY(QGuiApplication::clipboard()->text().toStdString() ==
            HandedOver(text.substr(from, to - from)));
}

namespace {

// Whether any pixel of a row of the viewport, between x `from` and `to`, is
// drawn in the text's colour rather than the background's.
bool HasTextBetween(ProgramView& box, int top, int from, int to) {
    const QImage image = box.viewport()->grab().toImage();
    const QColor base = box.palette().color(QPalette::Base);
    for (int y = top; y < top + box.CaretRect().height() && y < image.height(); ++y) {
        for (int x = std::max(0, from); x < std::min(to, image.width()); ++x) {
            if (QColor(image.pixel(x, y)).lightness() < base.lightness() - 100) {
                return true;
            }
        }
    }
    return false;
}

}  // namespace

void ReportViewTest::hugeLineIsShownAndEditedWhereTheCaretIs() {
    // A line of 4 MB (pasted, say) is drawn wherever it is scrolled to, the
    // caret stands where typing goes, and a click finds the caret's place.
    std::string huge;
    while (huge.size() < (std::size_t{4} << 20)) {
        huge += "1234567890 ";
    }
    Box fixture{QString()};
    ProgramView& box = fixture.box;
    box.Append(huge + "\r\nnext");
    box.SetSelection(0, 0);
    QTest::keyClick(&box, Qt::Key_End);
    QCOMPARE(box.CaretPosition(), huge.size());
    const QRect caret = box.CaretRect();
    QVERIFY(caret.x() > 0 && caret.x() < box.viewport()->width());  // scrolled to the caret
    QVERIFY(HasTextBetween(box, caret.y(), 0, caret.x()));
    QTest::keyClicks(&box, QStringLiteral("xy"));
    QCOMPARE(box.CaretPosition(), huge.size() + 2);
    QCOMPARE(box.Document().LineText(0).substr(huge.size()), std::string("xy"));
    QCOMPARE(box.PositionAt(box.CaretRect().center()), huge.size() + 2);
    // The thumb dragged to the right end shows the line's end, not blank.
    QScrollBar* horizontal = box.horizontalScrollBar();
    horizontal->setValue(horizontal->maximum());
    const QRect end = box.RectAt(huge.size() + 2);
    QVERIFY(end.x() > 0 && end.x() <= box.viewport()->width());
    QVERIFY(HasTextBetween(box, end.y(), 0, end.x()));
    // And halfway, the middle of the line.
    horizontal->setValue(horizontal->maximum() / 2);
    const std::size_t middle = box.PositionAt(QPoint(100, end.center().y()));
    QVERIFY(middle > huge.size() / 3 && middle < huge.size() * 2 / 3);
    QVERIFY(HasTextBetween(box, end.y(), 0, box.viewport()->width()));
    // Typing at the line's start moves all that follows by its width.
    const int endBefore = box.RectAt(huge.size() + 2).x() + horizontal->value();
    QTest::keyClick(&box, Qt::Key_Home);
    QTest::keyClicks(&box, QStringLiteral("WWWW"));
    QTest::keyClick(&box, Qt::Key_End);
    QCOMPARE(box.CaretPosition(), huge.size() + 6);
    const int endAfter = box.CaretRect().x() + horizontal->value();
    const int typed = QFontMetrics(box.font()).horizontalAdvance(QStringLiteral("WWWW"));
    QVERIFY2(std::abs(endAfter - endBefore - typed) <= 1, qPrintable(QString::number(endAfter)));
    QCOMPARE(box.PositionAt(box.CaretRect().center()), huge.size() + 6);
    QTest::keyClick(&box, Qt::Key_Right);
    QCOMPARE(box.CaretPosition(), huge.size() + 8);
}

void ReportViewTest::horizontalRangeFitsTheText() {
    // No blank page to scroll into: the range ends where the widest line
    // does, and shrinks again when that line is undone.
    Box fixture(QStringLiteral(" 12 =  2 * 2 * 3\r\n        = Summe von"));
    ProgramView& box = fixture.box;
    QScrollBar* horizontal = box.horizontalScrollBar();
    QCOMPARE(horizontal->maximum(), 0);
    box.SetSelection(box.Document().Size(), box.Document().Size());
    QGuiApplication::clipboard()->setText(QStringLiteral("\n") + QString(3000, QLatin1Char('8')));
    box.paste();
    QVERIFY(horizontal->maximum() > 0);
    horizontal->setValue(horizontal->maximum());
    const int end = box.RectAt(box.Document().Size()).x();
    const int width = box.viewport()->width();
    QVERIFY2(end > width - 20 && end < width, qPrintable(QString::number(end)));
    QTest::keyClick(&box, Qt::Key_Z, Qt::ControlModifier);
    box.viewport()->repaint();
    QCOMPARE(horizontal->maximum(), 0);
}

namespace {

// Drags `data` from another program over the box and drops it at `at`.
// Whether the box took it.
bool DropOn(ProgramView& box, QMimeData& data, QPoint at) {
    QWidget* viewport = box.viewport();
    QDragEnterEvent enter(at, Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, {});
    QCoreApplication::sendEvent(viewport, &enter);
    if (!enter.isAccepted()) {
        return false;
    }
    QDropEvent drop(at, Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, {});
    QCoreApplication::sendEvent(viewport, &drop);
    return drop.isAccepted();
}

}  // namespace

void ReportViewTest::textDroppedInGoesToTheDropPoint_data() {
    QTest::addColumn<QString>("dropped");
    QTest::addColumn<bool>("withFile");
    QTest::addColumn<int>("limit");
    QTest::addColumn<bool>("taken");
    QTest::addColumn<QString>("textAfter");
    QTest::newRow("text") << "xy\nz" << false << 100 << true << "abxy\r\nzcd";
    QTest::newRow("a file") << "/tmp/report.txt" << true << 100 << false << "abcd";
    QTest::newRow("past the limit") << "xyz" << false << 6 << true << "abcd";
}

void ReportViewTest::textDroppedInGoesToTheDropPoint() {
    QFETCH(QString, dropped);
    QFETCH(bool, withFile);
    QFETCH(int, limit);
    QFETCH(bool, taken);
    QFETCH(QString, textAfter);
    Box fixture(QStringLiteral("abcd"));
    ProgramView& box = fixture.box;
    box.SetLimit(static_cast<std::size_t>(limit));
    QMimeData data;
    data.setText(dropped);
    if (withFile) {
        data.setUrls({QUrl::fromLocalFile(dropped)});
    }
    QCOMPARE(DropOn(box, data, PointOf(box, 2)), taken);
    QCOMPARE(Text(box), textAfter);
    if (Text(box) != QStringLiteral("abcd")) {
        QTest::keyClick(&box, Qt::Key_Z, Qt::ControlModifier);  // one step
        QCOMPARE(Text(box), QStringLiteral("abcd"));
    }
}

void ReportViewTest::typingPastTheLimitIsRefused() {
    Box fixture(QStringLiteral("abcd"));
    ProgramView& box = fixture.box;
    box.SetLimit(6);
    box.SetSelection(4, 4);
    QTest::keyClicks(&box, QStringLiteral("xyz"));
    QCOMPARE(Text(box), QStringLiteral("abcdxy"));
    QTest::keyClick(&box, Qt::Key_Return);  // two bytes: no room
    QCOMPARE(Text(box), QStringLiteral("abcdxy"));
    QGuiApplication::clipboard()->setText(QStringLiteral("long paste"));
    box.paste();
    QCOMPARE(Text(box), QStringLiteral("abcdxy"));
    box.SetSelection(0, 4);  // replacing four bytes by ten is still too much
    box.paste();
    QCOMPARE(Text(box), QStringLiteral("abcdxy"));
    QGuiApplication::clipboard()->setText(QStringLiteral("0123"));
    box.paste();  // four for four fits
    QCOMPARE(Text(box), QStringLiteral("0123xy"));
}

void ReportViewTest::readsAsEditableTextToScreenReaders() {
    Box fixture(QStringLiteral(" 5 =  5\r\n        = Summe von\r\n"));
    ProgramView& box = fixture.box;
    box.SetSelection(10, 10);
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(&box);
    QVERIFY(accessible != nullptr);
    QCOMPARE(accessible->role(), QAccessible::EditableText);
    QVERIFY(accessible->state().editable);
    QVERIFY(accessible->state().multiLine);
    QAccessibleTextInterface* text = accessible->textInterface();
    QVERIFY(text != nullptr);
    QCOMPARE(text->characterCount(), 30);
    QCOMPARE(text->cursorPosition(), 10);
    int start = -1;
    int end = -1;
    QCOMPARE(text->textAtOffset(12, QAccessible::LineBoundary, &start, &end),
             QStringLiteral("        = Summe von\r\n"));
    QCOMPARE(start, 9);
    QCOMPARE(end, 30);
    QCOMPARE(text->text(1, 2), QStringLiteral("5"));
    text->setSelection(0, 1, 3);
    QCOMPARE(box.Anchor(), std::size_t{1});
    QCOMPARE(box.CaretPosition(), std::size_t{3});
    // The second line's "=" lies right of its blanks, a line below the first.
    const QRect first = text->characterRect(0);
    const QRect equals = text->characterRect(17);
    QVERIFY(equals.left() > first.left() && equals.top() > first.top());
    QCOMPARE(text->offsetAtPoint(equals.center()), 17);
    QCOMPARE(box.CaretPosition(), std::size_t{3});  // measuring moves nothing
}

QTEST_MAIN(ReportViewTest)
#include "tst_report_view.moc"
