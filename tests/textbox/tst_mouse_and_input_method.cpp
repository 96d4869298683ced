// The mouse and the input method on the report view and on a QPlainTextEdit
// set up as the standard text box is (no wrapping, both scroll bars, the
// report's serif font, the same size), side by side: each row runs the same
// events on both and the two must end with the same text, selection and
// answers to the input method. Positions and offsets are compared as Qt
// counts them, a line break as one character.
#include <QApplication>
#include <QInputMethodEvent>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <memory>

#include "textbox_test_support.h"
#include "view/report_view.h"

using velgor::ReportView;

namespace {

// The standard text box.
std::unique_ptr<QPlainTextEdit> StandardBox(const QString& text) {
    auto box = std::make_unique<QPlainTextEdit>();
    velgor::test::SetUpAsStandardBox(*box);
    box->setPlainText(text);
    box->show();
    return box;
}

std::unique_ptr<ReportView> ReportBox(const QString& text) {
    auto box = std::make_unique<ReportView>(nullptr);
    box->setFont(velgor::test::ReportBoxFont());
    box->resize(609, 505);
    box->show();
    if (!box->ReplaceWithText(text)) {
        qFatal("the text does not fit");
    }
    box->SetSelection(0, 0);
    return box;
}

// A position of the report view counted as Qt counts it.
int QtPosition(const ReportView& box, std::size_t position) {
    const std::string bytes = box.Document().Slice(0, position);
    return static_cast<int>(QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size()))
                                .remove(QLatin1Char('\r'))
                                .size());
}

std::size_t ReportPosition(const ReportView& box, int qtPosition) {
    std::size_t position = 0;
    while (position < box.Document().Size() && QtPosition(box, position) < qtPosition) {
        ++position;
    }
    return position;
}

// Where an action's pointer goes (see Script::Run), in the standard box's
// layout as it stands before the action.
QPoint PointFor(const QPlainTextEdit& standard, const QString& action) {
    const QStringList parts = action.split(QLatin1Char(':'));
    const auto number = [&](int index) {
        return parts.size() > index ? parts.at(index).toInt() : 0;
    };
    if (parts.at(0) == QStringLiteral("below")) {
        return {number(1), standard.viewport()->height() - 20};
    }
    if (parts.at(0) == QStringLiteral("margin")) {
        return {number(1), 2};
    }
    QTextCursor cursor(standard.document());
    cursor.setPosition(number(1));
    const QRect rect = standard.cursorRect(cursor);
    return {rect.left() + number(2), rect.center().y()};
}

// Sends the same events to either box.
class Script {
  public:
    explicit Script(QAbstractScrollArea& box) : box_(box) {}

    // Actions, with N a position as Qt counts it and DX pixels right of the
    // caret's place there:
    //   press:N:DX, shiftpress:N:DX, move:N:DX, release:N:DX, click:N:DX
    //   dblclick:N:DX   press, release, press and the double-click, held
    //   below:X         a click below the last line, X pixels from the left
    //   margin:X        a click into the margin above the first line
    //   preedit:TEXT:C  a composition with its cursor at C (its end if absent)
    //   commit:TEXT:S:L the input method's text in place of L characters
    //                   from S (relative to the caret)
    //   imselect:S:L    the composition's Selection attribute: S, L in the line
    //   refocus         the focus goes away and comes back
    void Run(const QString& action, QPoint at) {
        const QStringList parts = action.split(QLatin1Char(':'));
        const QString& kind = parts.at(0);
        const auto number = [&](int index) {
            return parts.size() > index ? parts.at(index).toInt() : 0;
        };
        if (kind == QStringLiteral("preedit")) {
            QList<QInputMethodEvent::Attribute> attributes;
            if (parts.size() > 2) {
                attributes.append({QInputMethodEvent::Cursor, number(2), 1, {}});
            }
            QInputMethodEvent event(parts.at(1), attributes);
            Send(event);
        } else if (kind == QStringLiteral("commit")) {
            QInputMethodEvent event;
            event.setCommitString(parts.at(1), number(2), number(3));
            Send(event);
        } else if (kind == QStringLiteral("imselect")) {
            QInputMethodEvent event({}, {{QInputMethodEvent::Selection, number(1), number(2), {}}});
            Send(event);
        } else if (kind == QStringLiteral("refocus")) {
            box_.clearFocus();
            box_.setFocus();
        } else if (kind == QStringLiteral("below") || kind == QStringLiteral("margin")) {
            Pointer(QStringLiteral("click"), at);
        } else {
            Pointer(kind, at);
        }
    }

  private:
    void Pointer(const QString& kind, QPoint at) {
        if (kind == QStringLiteral("press") || kind == QStringLiteral("shiftpress")) {
            Mouse(QEvent::MouseButtonPress, at,
                  kind == QStringLiteral("shiftpress") ? Qt::ShiftModifier : Qt::NoModifier);
        } else if (kind == QStringLiteral("move")) {
            Mouse(QEvent::MouseMove, at, Qt::NoModifier);
        } else if (kind == QStringLiteral("release")) {
            Mouse(QEvent::MouseButtonRelease, at, Qt::NoModifier);
        } else if (kind == QStringLiteral("click")) {
            Mouse(QEvent::MouseButtonPress, at, Qt::NoModifier);
            Mouse(QEvent::MouseButtonRelease, at, Qt::NoModifier);
        } else if (kind == QStringLiteral("dblclick")) {
            Mouse(QEvent::MouseButtonPress, at, Qt::NoModifier);
            Mouse(QEvent::MouseButtonRelease, at, Qt::NoModifier);
            Mouse(QEvent::MouseButtonPress, at, Qt::NoModifier);
            Mouse(QEvent::MouseButtonDblClick, at, Qt::NoModifier);
        } else {
            qFatal("unknown action %s", qPrintable(kind));
        }
    }

    void Mouse(QEvent::Type type, QPoint at, Qt::KeyboardModifiers modifiers) {
        QWidget* viewport = box_.viewport();
        const bool release = type == QEvent::MouseButtonRelease;
        const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
        const Qt::MouseButtons held = release ? Qt::NoButton : Qt::LeftButton;
        QMouseEvent event(type, at, viewport->mapToGlobal(at), button, held, modifiers);
        // A second apart: no click is taken for the third of a triple-click.
        time_ += 1000;
        event.setTimestamp(time_);
        QCoreApplication::sendEvent(viewport, &event);
    }

    void Send(QInputMethodEvent& event) { QCoreApplication::sendEvent(&box_, &event); }

    QAbstractScrollArea& box_;
    quint64 time_ = 0;
};

// What the input method is told, in one line to compare.
QString Answers(const QWidget& box) {
    const auto rect = [&](Qt::InputMethodQuery query) {
        const QRectF r = box.inputMethodQuery(query).toRectF();
        return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
    };
    return QStringLiteral(
               "cursor rect %1 | anchor rect %2 | cursor %3 | anchor %4 | text '%5' | "
               "selection '%6' | before '%7' | after '%8'")
        .arg(rect(Qt::ImCursorRectangle), rect(Qt::ImAnchorRectangle))
        .arg(box.inputMethodQuery(Qt::ImCursorPosition).toInt())
        .arg(box.inputMethodQuery(Qt::ImAnchorPosition).toInt())
        .arg(box.inputMethodQuery(Qt::ImSurroundingText).toString(),
             box.inputMethodQuery(Qt::ImCurrentSelection).toString(),
             box.inputMethodQuery(Qt::ImTextBeforeCursor).toString(),
             box.inputMethodQuery(Qt::ImTextAfterCursor).toString());
}

struct Outcome {
    QString text;
    int anchor = 0;
    int caret = 0;
    QString answers;
};

Outcome Of(const QPlainTextEdit& box) {
    const QTextCursor cursor = box.textCursor();
    // As it holds it: toPlainText() would make a no-break space a blank.
    QString text = box.document()->toRawText();
    text.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
    return {text, cursor.anchor(), cursor.position(), Answers(box)};
}

Outcome Of(const ReportView& box) {
    const std::string bytes = box.Document().Text();
    QString text = QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size()));
    return {text.remove(QLatin1Char('\r')), QtPosition(box, box.Anchor()),
            QtPosition(box, box.CaretPosition()), Answers(box)};
}

const QString kReport = QStringLiteral(
    " 100 =  2 * 2 * 5 * 5\n"
    "        = Summe von\n"
    "Quadratzahl:   100 = 10\u00b2\n"
    "\n"
    "Zwei Quadrate: 100 = 6\u00b2 + 8\u00b2");

}  // namespace

class MouseAndInputMethodTest : public QObject {
    Q_OBJECT

  private slots:
    void initTestCase();
    void likeTheStandardBox_data();
    void likeTheStandardBox();
    void inputMethodFollowsTheCaret();
    void inputMethodCursorWithoutLengthHidesTheCaret();
};

void MouseAndInputMethodTest::initTestCase() {
    // Both boxes place lines and characters alike, or no row could compare.
    const auto standard = StandardBox(kReport);
    const auto report = ReportBox(kReport);
    for (const int position : {0, 5, 21, 30, 41, 53, 62, 67}) {
        QTextCursor cursor(standard->document());
        cursor.setPosition(position);
        // The standard box rounds where the view cuts off.
        const QRect expected = standard->cursorRect(cursor);
        const QRect actual = report->RectAt(ReportPosition(*report, position));
        QCOMPARE(actual.top(), expected.top());
        QVERIFY2(std::abs(actual.left() - expected.left()) <= 1,
                 qPrintable(QString::number(position)));
    }
}

void MouseAndInputMethodTest::likeTheStandardBox_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("anchor");
    QTest::addColumn<int>("caret");
    QTest::addColumn<QStringList>("actions");
    // kReport: "Quadratzahl" is 40..51, its "100" 55..58, the empty line
    // starts at 66, the text ends at 96.
    const auto row = [](const char* name, int anchor, int caret, const QStringList& actions,
                        const QString& text = kReport) {
        QTest::newRow(name) << text << anchor << caret << actions;
    };
    row("a double-click and a drag into the next word's first half", 0, 0,
        {"dblclick:44", "move:56", "release:56"});
    row("a double-click and a drag into the next word's second half", 0, 0,
        {"dblclick:44", "move:57:3", "release:57:3"});
    row("a double-click and a drag back into a word's second half", 0, 0,
        {"dblclick:56", "move:50", "release:50"});
    row("a double-click and a drag back into a word's first half", 0, 0,
        {"dblclick:56", "move:42", "release:42"});
    row("a double-click and a drag onto the blanks between words", 0, 0,
        {"dblclick:44", "move:56", "move:53", "release:53"});
    row("a double-click and a drag to the next line's start", 0, 0,
        {"dblclick:44", "move:66", "release:66"});
    row("a double-click and a drag onto the next line", 0, 0,
        {"dblclick:44", "move:76", "release:76"});
    row("a double-click and a drag onto the line before", 0, 0,
        {"dblclick:44", "move:13:2", "release:13:2"});
    row("a double-click and a drag back into its word", 0, 0,
        {"dblclick:44", "move:57:3", "move:48", "release:48"});
    row("a double-click into blanks and a drag", 0, 0, {"dblclick:23", "move:30", "release:30"});
    row("a double-click on an empty line and a drag", 0, 0,
        {"dblclick:66", "move:72", "release:72"});
    row("Shift+click after a double-click, into a word's first half", 0, 0,
        {"dblclick:44", "release:44", "shiftpress:56", "release:56"});
    row("Shift+click after a double-click, into a word's second half", 0, 0,
        {"dblclick:44", "release:44", "shiftpress:57:3", "release:57:3"});
    row("Shift+click after a double-click and a click", 0, 0,
        {"dblclick:44", "release:44", "click:5", "shiftpress:57:3", "release:57:3"});
    row("a double-click on punctuation and a drag", 0, 0, {"dblclick:51", "move:57", "release:57"});
    row("a double-click past a line's end and a drag back", 0, 0,
        {"dblclick:65:30", "move:42", "release:42"});
    row("a double-click and a drag onto an empty line", 0, 0,
        {"dblclick:76", "move:66", "release:66"});
    row("a double-click and a drag past a line's end", 0, 0,
        {"dblclick:44", "move:65:40", "release:65:40"});
    row("a double-click and Shift+click onto an umlaut's word", 0, 0,
        {"dblclick:44", "release:44", "shiftpress:63", "release:63"});
    const QString spaced = QStringLiteral("Summe\u00a0von 5\u2009und 7");
    row("a double-click and a drag over a no-break and a thin space", 0, 0,
        {"dblclick:2", "move:13", "release:13"}, spaced);
    row("a double-click and a drag back over a thin space", 0, 0,
        {"dblclick:16", "move:9", "release:9"}, spaced);
    row("a drag from the composition", 3, 3,
        {"preedit:xyz", "press:3:-8", "move:30", "release:30"});
    row("a click below the last line", 3, 3, {"below:40"});
    row("a click below the last line, left of its end", 3, 3, {"below:4"});
    row("a drag below the last line", 0, 0, {"press:44", "move:70", "release:70", "below:10"});
    row("a click into the margin above the first line", 30, 30, {"margin:200"});
    row("a click on a line", 0, 0, {"click:45:2"});
    row("a composition", 3, 3, {"preedit:xy"});
    row("a composition with its cursor inside", 3, 3, {"preedit:xyz:1"});
    row("a composition with its cursor at its start", 3, 3, {"preedit:xyz:0"});
    row("a composition over a selection", 2, 9, {"preedit:x"});
    row("a composition committed", 3, 3, {"preedit:xy", "commit:XY"});
    row("a commit replacing the characters before the caret", 5, 5, {"commit:Z:-2:2"});
    row("a commit replacing characters after the caret", 5, 5, {"commit:Z:1:2"});
    row("a click elsewhere drops the composition", 3, 3, {"preedit:xy", "click:30"});
    row("a click on the composition keeps it", 3, 3, {"preedit:xyz", "click:3:-8"});
    row("a click just after the composition", 3, 3, {"preedit:xyz", "click:4"});
    row("a double-click elsewhere drops the composition", 3, 3,
        {"preedit:xy", "dblclick:44", "release:44"});
    row("typing after a dropped composition", 3, 3, {"preedit:xy", "click:30", "commit:q"});
    row("the focus going away and back keeps the composition", 3, 3, {"preedit:xy", "refocus"});
    row("the composition's selection attribute", 44, 44, {"imselect:2:5"});
    row("the composition's selection attribute with a composition", 44, 44,
        {"imselect:2:5", "preedit:ab"});
    row("a selection that began on another line", 5, 44, {});
    row("a selection that ends on a later line", 70, 44, {});
    row("a selection with umlauts and squares on the caret's line", 62, 87, {});
    row("a selection back over a line with squares", 87, 70, {});
    QString lines;
    for (int i = 0; i < 120; ++i) {
        lines +=
            QStringLiteral("Zeile %1: \u00e4 = %2 (Quadrate von %1 und %1)\n").arg(i).arg(i * i);
    }
    // Line 25, in view, has more than the input method's 1024 characters
    // before it, and as many after.
    row("the lines around the caret in a longer text", 1150, 1150, {}, lines);
    row("the lines around a selection in a longer text", 100, 1090, {}, lines);
}

void MouseAndInputMethodTest::likeTheStandardBox() {
    QFETCH(QString, text);
    QFETCH(int, anchor);
    QFETCH(int, caret);
    QFETCH(QStringList, actions);

    const auto standard = StandardBox(text);
    const auto report = ReportBox(text);
    QTextCursor cursor(standard->document());
    cursor.setPosition(anchor);
    cursor.setPosition(caret, QTextCursor::KeepAnchor);
    standard->setTextCursor(cursor);
    report->SetSelection(ReportPosition(*report, anchor), ReportPosition(*report, caret));
    Script standardScript(*standard);
    Script reportScript(*report);
    for (const QString& action : actions) {
        const QPoint at = PointFor(*standard, action);
        standardScript.Run(action, at);
        reportScript.Run(action, at);
    }
    const Outcome expected = Of(*standard);
    const Outcome actual = Of(*report);
    QCOMPARE(actual.text, expected.text);
    QCOMPARE(actual.anchor, expected.anchor);
    QCOMPARE(actual.caret, expected.caret);
    QCOMPARE(actual.answers, expected.answers);
}

void MouseAndInputMethodTest::inputMethodFollowsTheCaret() {
    // Each move of the caret, by key, click or composition, is told to the
    // input method, which asks again where the caret stands: the rectangles
    // it learns are the standard box's.
    const auto standard = StandardBox(kReport);
    const auto report = ReportBox(kReport);
    const QPoint word = PointFor(*standard, "click:44");
    QList<QStringList> learnt;
    for (QAbstractScrollArea* box : {static_cast<QAbstractScrollArea*>(standard.get()),
                                     static_cast<QAbstractScrollArea*>(report.get())}) {
        box->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(box));
        box->setFocus();
        QCOMPARE(QGuiApplication::focusObject(), box);
        // The input method keeps what it was last told.
        QStringList rectangles;
        const auto note = [&rectangles] {
            const QRectF r = QGuiApplication::inputMethod()->cursorRectangle();
            rectangles << QStringLiteral("%1,%2").arg(r.x()).arg(r.y());
        };
        QTest::keyClick(box, Qt::Key_Right);
        note();
        QTest::mouseClick(box->viewport(), Qt::LeftButton, {}, word);
        note();
        QInputMethodEvent composing(QStringLiteral("xy"), {});
        QCoreApplication::sendEvent(box, &composing);
        note();
        learnt << rectangles;
    }
    QCOMPARE(learnt.at(1), learnt.at(0));
}

void MouseAndInputMethodTest::inputMethodCursorWithoutLengthHidesTheCaret() {
    // The composition's Cursor attribute: of length 0 no caret is drawn, in
    // either box, where one of length 1 is.
    const auto standard = StandardBox(kReport);
    const auto report = ReportBox(kReport);
    for (QAbstractScrollArea* box : {static_cast<QAbstractScrollArea*>(standard.get()),
                                     static_cast<QAbstractScrollArea*>(report.get())}) {
        box->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(box));
        box->setFocus();
        const auto grabWithCursor = [box](int length) {
            QInputMethodEvent composing(QStringLiteral("xy"),
                                        {{QInputMethodEvent::Cursor, 1, length, {}}});
            QCoreApplication::sendEvent(box, &composing);
            return box->viewport()->grab().toImage();
        };
        const QImage shown = grabWithCursor(1);
        const QImage hidden = grabWithCursor(0);
        const QImage again = grabWithCursor(1);
        const QString name = QString::fromLatin1(box->metaObject()->className());
        QVERIFY2(shown != hidden, qPrintable(name));
        QVERIFY2(shown == again, qPrintable(name));
    }
}

QTEST_MAIN(MouseAndInputMethodTest)
#include "tst_mouse_and_input_method.moc"
