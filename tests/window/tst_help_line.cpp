// The help line: which hint the pointer's movement over a control writes.
#include <QLineEdit>
#include <QScrollBar>
#include <QTest>
#include <QWindow>

#include "form1.h"
#include "report_box.h"
#include "window_test_support.h"

using velgor::Form1;
using namespace velgor::test;

namespace {

// A text that is none of the hints, so finding it unchanged proves that nothing was written to the
// help line.
const QString kBefore = QStringLiteral("vorher");

// Moves the pointer through the window, as the platform reports it, so the
// event goes to whatever control lies under that point.
void MovePointerTo(Form1& form, QWidget* control, QPoint inControl) {
    // windowHandle() is null until the form has a native window, so the form must be shown first.
    // The point is converted from the control's coordinates to the form's.
    QTest::mouseMove(form.windowHandle(), control->mapTo(&form, inControl));
}

}  // namespace

class HelpLineTest : public QObject {
    Q_OBJECT

  private slots:
    void hints_data();
    void hints();
    void hintStaysWhenPointerLeaves_data();
    void hintStaysWhenPointerLeaves();
    void emptyUntilFirstHint();
};

void HelpLineTest::hints_data() {
    QTest::addColumn<QString>("control");
    QTest::addColumn<QPoint>("at");     // in the control; (-1, -1) is its middle
    QTest::addColumn<QString>("hint");  // empty: the help line keeps its text

    // A marker, not a real place: hints() replaces it with the control's centre once the control
    // exists.
    const QPoint middle(-1, -1);
    QTest::newRow("unterbrechen") << "cmdAnhalten" << middle << "Berechnung abbrechen";
    QTest::newRow("Berechnen") << "cmdZerlegung" << middle << "Zerlegung berechnen und anzeigen";
    QTest::newRow("i") << "Command3" << middle << "Info";
    QTest::newRow("X") << "Command4" << middle << "Bildschirm l\u00f6schden";
    // The keys and fields at this height start at x = 20, so x = 5 touches only the frame itself.
    QTest::newRow("frame surface") << "Frame1" << QPoint(5, 100) << "Startzahl eingeben";
    // The line is one pixel high, so y = 0 is its only row. It is a widget of its own, yet must
    // give the frame's hint.
    QTest::newRow("frame line") << "Line1" << QPoint(40, 0) << "Startzahl eingeben";
    // In the window this is (344, 224), above the indicator, which starts at y = 248 and is
    // visible during the test.
    QTest::newRow("report text area")
        << "txtAusgabe" << QPoint(200, 200) << "Bildschirm kann beschrieben und kopiert werden!";

    QTest::newRow("keypad key") << "Command1(5)" << middle << "";
    QTest::newRow("C") << "Command2" << middle << "";
    QTest::newRow("start field") << "txtStart" << middle << "";
    QTest::newRow("last-number field") << "txtEnde" << middle << "";
    QTest::newRow("label Start") << "Label1" << middle << "";
    QTest::newRow("label letzte Zahl") << "Label2" << middle << "";
    QTest::newRow("help line") << "txtHilfe" << middle << "";
    QTest::newRow("running indicator") << "txtRechnung" << middle << "";
    // A free spot: cmdAnhalten ends above y = 393, Command3 starts at 512 and the report box at x
    // = 144.
    QTest::newRow("window background") << "Form1" << QPoint(60, 450) << "";
    // The box is 609 pixels wide, so x = 600 falls on the vertical scroll bar at its right edge,
    // which must not give the hint of the text area.
    QTest::newRow("report scroll bar") << "txtAusgabe" << QPoint(600, 200) << "";
}

void HelpLineTest::hints() {
    QFETCH(QString, control);
    QFETCH(QPoint, at);
    QFETCH(QString, hint);

    Form1 form;
    // Hidden controls get no pointer events, so the row for the indicator needs it shown.
    Control(form, QStringLiteral("txtRechnung"))->show();  // as during a run
    QVERIFY(ShowAndActivate(form));
    auto* helpLine = ControlAs<QLineEdit>(form, QStringLiteral("txtHilfe"));
    helpLine->setText(kBefore);  // as if typed by the user
    QWidget* target = Control(form, control);
    MovePointerTo(form, target, at == QPoint(-1, -1) ? target->rect().center() : at);
    // An empty hint stands for no change, so the text set before the move is expected.
    QCOMPARE(helpLine->text(), hint.isEmpty() ? kBefore : hint);
}

void HelpLineTest::hintStaysWhenPointerLeaves_data() {
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("to");
    QTest::addColumn<QString>("hint");

    QTest::newRow("X to background") << "Command4"
                                     << "Form1"
                                     << "Bildschirm l\u00f6schden";
    QTest::newRow("frame to key") << "Frame1"
                                  << "Command1(1)"
                                  << "Startzahl eingeben";
    QTest::newRow("frame to C") << "Frame1"
                                << "Command2"
                                << "Startzahl eingeben";
    QTest::newRow("frame to field") << "Frame1"
                                    << "txtStart"
                                    << "Startzahl eingeben";
    QTest::newRow("frame to label") << "Frame1"
                                    << "Label2"
                                    << "Startzahl eingeben";
    QTest::newRow("report to indicator") << "txtAusgabe"
                                         << "txtRechnung"
                                         << "Bildschirm kann beschrieben und kopiert werden!";
}

// Moves onto a control with a hint and then onto one without, and expects the first hint to
// outlast both the leaving and the movement that follows.
void HelpLineTest::hintStaysWhenPointerLeaves() {
    QFETCH(QString, from);
    QFETCH(QString, to);
    QFETCH(QString, hint);

    Form1 form;
    Control(form, QStringLiteral("txtRechnung"))->show();
    QVERIFY(ShowAndActivate(form));
    auto* helpLine = ControlAs<QLineEdit>(form, QStringLiteral("txtHilfe"));
    // The frame's surface left of the keys, the report's text area.
    const QPoint fromPoint = from == QStringLiteral("Frame1")       ? QPoint(5, 100)
                             : from == QStringLiteral("txtAusgabe") ? QPoint(200, 200)
                                                                    : QPoint(5, 5);
    // (5, 5) lies inside each of the target controls, while the form needs a point that no control
    // covers.
    const QPoint toPoint = to == QStringLiteral("Form1") ? QPoint(60, 450) : QPoint(5, 5);
    MovePointerTo(form, Control(form, from), fromPoint);
    // Checked before moving on, so that a hint that was never written is not mistaken for one that
    // was lost.
    QCOMPARE(helpLine->text(), hint);
    MovePointerTo(form, Control(form, to), toPoint);
    // The first move enters the target and this one stays within it, so a hint written only on
    // movement inside the control would be noticed too.
    MovePointerTo(form, Control(form, to), toPoint + QPoint(2, 2));
    QCOMPARE(helpLine->text(), hint);
}

// Unlike the other tests this one runs Load() and sets no text, so it sees the help line as it is
// at the start. A key without a hint must leave it empty, and Command3 then writes the first one.
void HelpLineTest::emptyUntilFirstHint() {
    Form1 form;
    form.Load();
    QVERIFY(ShowAndActivate(form));
    auto* helpLine = ControlAs<QLineEdit>(form, QStringLiteral("txtHilfe"));
    MovePointerTo(form, Control(form, QStringLiteral("Command1(3)")), QPoint(5, 5));
    QCOMPARE(helpLine->text(), QString());
    MovePointerTo(form, Control(form, QStringLiteral("Command3")), QPoint(5, 5));
    QCOMPARE(helpLine->text(), QStringLiteral("Info"));
}

QTEST_MAIN(HelpLineTest)
#include "tst_help_line.moc"
