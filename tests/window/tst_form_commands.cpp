// Start-up and the command buttons, idle and while a run is active.
#include <unistd.h>

#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <cstdlib>

#include "document/block_file.h"
#include "form1.h"
#include "report_box.h"
#include "saving/save_control.h"
#include "window_test_support.h"

using velgor::Form1;
using namespace velgor::test;

namespace {

// The name must be the object name of a QLineEdit in the form, since the result is dereferenced
// with no null check.
QString FieldText(QWidget& form, const char* name) {
    return ControlAs<QLineEdit>(form, QString::fromLatin1(name))->text();
}

// Builds the text that opens the block of n anywhere but at the top of the report. The line break
// and the blank in front pin the match to a whole number: Header(4) finds neither " 40 = " nor "
// 14 = ". As the line break is part of it, a block on the report's very first line is not found.
QString Header(int n) {
    return QStringLiteral("\r\n %1 = ").arg(n);
}

// What an information or warning box showed.
struct BoxSeen {
    QString title;
    QString text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    // Together with ok this shows that OK is the sole button: a count of 1 and OK present.
    int buttons = 0;
    bool ok = false;
};

// Copies the values out while the box is still open, because the tests compare them after it has
// closed. For a widget that is no QMessageBox, or for null, the defaults come back, and their
// empty title and zero buttons fail the comparisons made later.
BoxSeen Inspect(QWidget* modal) {
    BoxSeen seen;
    if (auto* box = qobject_cast<QMessageBox*>(modal)) {
        seen.title = box->windowTitle();
        seen.text = box->text();
        seen.icon = box->icon();
        seen.buttons = static_cast<int>(box->buttons().size());
        seen.ok = box->button(QMessageBox::Ok) != nullptr;
    }
    return seen;
}

}  // namespace

// QTest calls the private slots in the order of their declaration. A slot ending in _data supplies
// rows for the slot of the same name, which then runs once for each row. Each test builds its own
// Form1, so no report, field or request carries over from one to the next.
class FormCommandsTest : public QObject {
    Q_OBJECT

  private slots:
    void startUpRunsThePresetRange();
    void keypad_data();
    void keypad();
    void clearKeyEmptiesTheFieldsOnly();
    void clearReportLeavesFieldsAndRequest();
    void interruptDuringRun_data();
    void interruptDuringRun();
    void interruptBeforeRun_data();
    void interruptBeforeRun();
    void clearReportDuringRun();
    void typingIntoReportDuringRun_data();
    void typingIntoReportDuringRun();
    void infoBox();
    void infoBoxDuringRunHoldsTheRun();
    void calculateDuringRunIsIgnored();
    void closeDuringRunEndsTheProgram();
    void closeWhenIdle();
    void closeDuringSaveWaitsForIt();
    void refusedRange_data();
    void refusedRange();
    void fullReportEndsTheRun();
    void failedDiskWriteEndsTheRun();
    void reportFallsBackToMemoryWithoutADiskPlace();
};

void FormCommandsTest::startUpRunsThePresetRange() {
    QFile fixture(QStringLiteral(VELGOR_WINDOW_TEST_DATA "/startup_report_100_105.txt"));
    // Opened without QIODevice::Text, so the "\r\n" line ends reach the comparison unchanged.
    QVERIFY(fixture.open(QIODevice::ReadOnly));
    const QString expected = QString::fromUtf8(fixture.readAll());
    // Checks the fixture itself first: a file whose line ends were converted fails here, and not
    // in the long comparison below.
    QVERIFY(
        expected.startsWith(QStringLiteral(" 100 =  2 * 2 * 5 * 5\r\n        = Summe von\r\n")));

    Form1 form;
    form.Load();
    QVERIFY(!form.isVisible());  // Load comes before the window is first shown
    // Load has carried out the whole run by the time it returns; no event loop is turned here
    // before the text is compared.
    QCOMPARE(ReportText(form), expected);
    QVERIFY(Control(form, QStringLiteral("txtRechnung"))->isHidden());
    QCOMPARE(FieldText(form, "txtStart"), QStringLiteral("100"));
    QCOMPARE(FieldText(form, "txtEnde"), QStringLiteral("105"));
    QCOMPARE(FieldText(form, "txtHilfe"), QString());
    QCOMPARE(RequestTag(form), QStringLiteral("0"));

    QVERIFY(ShowAndActivate(form));
    QCOMPARE(QApplication::focusWidget(), Report(form));
    // The caret stood at the end of the empty box and went on with the run.
    QCOMPARE(Report(form)->CaretPosition(), Report(form)->Document().Size());
}

// The rows state what both fields hold after the last key. A key appends its digit to the start
// field as text, and the end field becomes the start's value plus 10, with a blank in the sign's
// place when the value is positive: "100" and 5 give "1005" and " 1015".
void FormCommandsTest::keypad_data() {
    QTest::addColumn<QString>("start");
    QTest::addColumn<QString>("keys");  // digits, and C for the "C" key
    QTest::addColumn<QString>("expectedStart");
    QTest::addColumn<QString>("expectedEnd");

    QTest::newRow("preset, 5") << "100"
                               << "5"
                               << "1005"
                               << " 1015";
    QTest::newRow("C, 4") << "100"
                          << "C4"
                          << "4"
                          << " 14";
    // The end follows each key: it would be " 14" after the 4 and is " 52" after the 2. Just the
    // last state is compared.
    QTest::newRow("C, 4, 2") << "100"
                             << "C42"
                             << "42"
                             << " 52";
    QTest::newRow("C, 0") << "100"
                          << "C0"
                          << "0"
                          << " 10";
    // Text that does not begin with a number counts as 0, so the end is 0 + 10, while the start
    // field keeps its letters and still takes the digit.
    QTest::newRow("abc, 5") << "abc"
                            << "5"
                            << "abc5"
                            << " 10";
    QTest::newRow("12.5, 5") << "12.5"
                             << "5"
                             << "12.55"
                             << " 22.55";
    // The digit is appended to the text, not added to the value: "-20" becomes "-205", and -205 +
    // 10 is -195. The minus sign stands where a positive number has its blank.
    QTest::newRow("-20, 5") << "-20"
                            << "5"
                            << "-205"
                            << "-195";
    QTest::newRow("tab, 5") << "\t7"
                            << "5"
                            << "\t75"
                            << " 10";  // only blanks are skipped
    QTest::newRow("every key") << ""
                               << "1234567890"
                               << "1234567890"
                               << " 1234567900";
}

void FormCommandsTest::keypad() {
    QFETCH(QString, start);
    QFETCH(QString, keys);
    QFETCH(QString, expectedStart);
    QFETCH(QString, expectedEnd);

    Form1 form;
    // The end starts as "105", which no row expects, so a key that failed to rewrite that field
    // would be noticed.
    SetRange(form, start, QStringLiteral("105"));
    for (const QChar key : keys) {
        // Each digit has a button of its own, named with the digit in brackets: 5 clicks
        // "Command1(5)".
        Click(Control(form, key == QLatin1Char('C') ? QStringLiteral("Command2")
                                                    : QStringLiteral("Command1(%1)").arg(key)));
    }
    QCOMPARE(FieldText(form, "txtStart"), expectedStart);
    QCOMPARE(FieldText(form, "txtEnde"), expectedEnd);
    // Load was not called, so the report starts empty and must stay so: the keys alone start no
    // run.
    QCOMPARE(ReportText(form), QString());
}

void FormCommandsTest::clearKeyEmptiesTheFieldsOnly() {
    Form1 form;
    form.Load();
    const QString report = ReportText(form);
    Click(Control(form, QStringLiteral("Command2")));
    QCOMPARE(FieldText(form, "txtStart"), QString());
    QCOMPARE(FieldText(form, "txtEnde"), QString());
    QCOMPARE(ReportText(form), report);
}

// Pressed while idle, cmdAnhalten leaves its request standing as tag "1". Command4 must empty the
// report alone, without dropping that request or touching the range.
void FormCommandsTest::clearReportLeavesFieldsAndRequest() {
    Form1 form;
    form.Load();
    SetRange(form, QStringLiteral("7"), QStringLiteral("9"));
    Click(Control(form, QStringLiteral("cmdAnhalten")));
    Click(Control(form, QStringLiteral("Command4")));
    QCOMPARE(ReportText(form), QString());
    QCOMPARE(FieldText(form, "txtStart"), QStringLiteral("7"));
    QCOMPARE(FieldText(form, "txtEnde"), QStringLiteral("9"));
    QCOMPARE(RequestTag(form), QStringLiteral("1"));
}

// The second click shows that the button sets the request and does not toggle it: after two clicks
// the tag is still "1".
void FormCommandsTest::interruptDuringRun_data() {
    QTest::addColumn<int>("clicks");
    QTest::newRow("once") << 1;
    QTest::newRow("twice") << 2;
}

void FormCommandsTest::interruptDuringRun() {
    QFETCH(int, clicks);

    Form1 form;
    QVERIFY(ShowAndActivate(form));
    SetRange(form, QStringLiteral("1"), QStringLiteral("60"));
    const QString full = ReferenceReport(QStringLiteral("1"), QStringLiteral("60"));
    // The action is carried out in the middle of the run, when the indicator shows RunningAt(40),
    // and the clicks are handled before the run goes on. A false result from RunAndActAt fails the
    // test, so a run in which the action did not happen cannot pass.
    QVERIFY(RunAndActAt(form, RunningAt(40), [&] {
        for (int i = 0; i < clicks; ++i) {
            Click(Control(form, QStringLiteral("cmdAnhalten")));
        }
        // A failing QCOMPARE in a lambda returns from the lambda, not from the test, but QTest
        // still records the failure.
        QCOMPARE(RequestTag(form), QStringLiteral("1"));
    }));

    // Pressed at the first pump of the listing of 40, the request ends the
    // run at the listing's next checkpoint, before any listing line of 40.
    const QString sumOf = QStringLiteral("        = Summe von\r\n");
    // Finds the expected cut in two steps: first the heading of 40, then the first "Summe von"
    // line after it. Adding the length of that line puts the end behind its line break, so the
    // heading and this line are kept and the sums are not.
    const qsizetype end = full.indexOf(sumOf, full.indexOf(Header(40))) + sumOf.size();
    QCOMPARE(ReportText(form), full.left(end));
    // The run has used up the request, so the next run is not stopped by it.
    QCOMPARE(RequestTag(form), QStringLiteral("0"));
    QVERIFY(Control(form, QStringLiteral("txtRechnung"))->isHidden());
    QVERIFY(!form.IsRunning());
}

void FormCommandsTest::interruptBeforeRun_data() {
    QTest::addColumn<QString>("start");
    QTest::addColumn<QString>("last");
    QTest::addColumn<QString>("requestAfter");

    // A run that has numbers to visit meets the waiting request before it writes anything, and
    // clears it: the tag goes from "1" to "0" and the report does not change.
    QTest::newRow("range with numbers") << "3"
                                        << "8"
                                        << "0";
    // From 8 to 3 there is no number to visit, so nothing meets the request and it stays at "1".
    QTest::newRow("empty range") << "8"
                                 << "3"
                                 << "1";
}

void FormCommandsTest::interruptBeforeRun() {
    QFETCH(QString, start);
    QFETCH(QString, last);
    QFETCH(QString, requestAfter);

    Form1 form;
    form.Load();
    const QString report = ReportText(form);
    Click(Control(form, QStringLiteral("cmdAnhalten")));
    QCOMPARE(RequestTag(form), QStringLiteral("1"));
    SetRange(form, start, last);
    // In both rows the click adds no text, so it is the tag afterwards that tells the two cases
    // apart.
    Click(Control(form, QStringLiteral("cmdZerlegung")));
    QCOMPARE(ReportText(form), report);
    QCOMPARE(RequestTag(form), requestAfter);
    QVERIFY(Control(form, QStringLiteral("txtRechnung"))->isHidden());
}

// Load first puts an earlier report into the box, so the button is tried on old text and on the
// output of the active run together.
void FormCommandsTest::clearReportDuringRun() {
    Form1 form;
    QVERIFY(ShowAndActivate(form));
    form.Load();
    SetRange(form, QStringLiteral("1"), QStringLiteral("60"));
    const QString earlier = ReportText(form);
    const QString full = ReferenceReport(QStringLiteral("1"), QStringLiteral("60"));
    QString seenByX;
    QVERIFY(RunAndActAt(form, RunningAt(40), [&] {
        seenByX = ReportText(form);
        Click(Control(form, QStringLiteral("Command4")));
        QCOMPARE(ReportText(form), QString());
    }));

    // "X" removed exactly what stood in the report; the run went on from
    // the middle of the block of 40.
    const QString after = ReportText(form);
    // The new run's text follows the earlier report directly; its first ten characters are enough
    // to show the join.
    QVERIFY(seenByX.startsWith(earlier + full.left(10)));
    // What was removed and what came later must join up to the whole text. A piece lost at the
    // clearing, or written twice, would break this equality.
    QCOMPARE(seenByX + after, earlier + full);
    // The run does not begin the block of 40 again after the clearing; it writes just the rest of
    // it.
    QVERIFY(!after.startsWith(QStringLiteral(" 40 = ")));
    QVERIFY(after.contains(Header(60)));
}

void FormCommandsTest::typingIntoReportDuringRun_data() {
    QTest::addColumn<int>("caretKey");
    QTest::addColumn<bool>("atEnd");
    QTest::newRow("at the end") << static_cast<int>(Qt::Key_End) << true;
    QTest::newRow("at the start") << static_cast<int>(Qt::Key_Home) << false;
}

void FormCommandsTest::typingIntoReportDuringRun() {
    QFETCH(int, caretKey);
    QFETCH(bool, atEnd);

    Form1 form;
    QVERIFY(ShowAndActivate(form));
    SetRange(form, QStringLiteral("1"), QStringLiteral("60"));
    const QString full = ReferenceReport(QStringLiteral("1"), QStringLiteral("60"));
    velgor::ReportBox* report = Report(form);
    // Set inside the action and used after the run. Until then -1 stands for "not typed yet".
    qsizetype typedAt = -1;
    QVERIFY(RunAndActAt(form, RunningAt(40), [&] {
        // With Ctrl, End and Home move the caret to the end or the start of the whole report and
        // not just of its line.
        QTest::keyClick(report, static_cast<Qt::Key>(caretKey), Qt::ControlModifier);
        QTest::keyClicks(report, QStringLiteral("abc"));
        typedAt = ReportText(form).indexOf(QStringLiteral("abc"));
    }));

    // The typing landed where the caret was and survived the appends.
    QString expected = full;
    // The run's own text must be complete and in order around the three typed characters. An
    // append that went to the caret and not to the end of the report would split the text in the
    // Home row.
    expected.insert(typedAt, QStringLiteral("abc"));
    QCOMPARE(ReportText(form), expected);
    // At the end, the typing falls behind the heading of 39, as the run has reached 40 by then. At
    // the start it must be exactly at position 0.
    QVERIFY(atEnd ? typedAt > full.indexOf(Header(39)) : typedAt == 0);
}

void FormCommandsTest::infoBox() {
    Form1 form;
    QVERIFY(ShowAndActivate(form));
    BoxSeen seen;
    // Must be set up before the click: the modal box opens and closes within the click, so the
    // test regains control only when the box is gone. The values are therefore gathered in the
    // callback and checked afterwards.
    const auto answer = AnswerModalBox([&](QWidget* box) { seen = Inspect(box); });
    Click(Control(form, QStringLiteral("Command3")));
    QCOMPARE(seen.title, QStringLiteral("Freeware von"));
    QCOMPARE(seen.icon, QMessageBox::Information);
    QCOMPARE(seen.buttons, 1);
    QVERIFY(seen.ok);
    QVERIFY(seen.text.contains(QStringLiteral("Velgor")));
    QVERIFY(seen.text.contains(QStringLiteral(VELGOR_VERSION)));
    QVERIFY(!seen.text.contains(QLatin1Char('\n')));
    QVERIFY(QApplication::activeModalWidget() == nullptr);
}

void FormCommandsTest::infoBoxDuringRunHoldsTheRun() {
    Form1 form;
    QVERIFY(ShowAndActivate(form));
    SetRange(form, QStringLiteral("1"), QStringLiteral("60"));
    const QString full = ReferenceReport(QStringLiteral("1"), QStringLiteral("60"));
    QString whenOpened;
    QString whenClosing;
    const auto answer = AnswerModalBox([&](QWidget* /*box*/) {
        whenOpened = ReportText(form);
        // The box's own event loop turns; the report must not grow meanwhile.
        for (int turn = 0; turn < 100; ++turn) {
            // A hundred turns give a run that was still being driven by events ample chance to add
            // text, which the comparison of the two copies would show.
            QCoreApplication::processEvents();
        }
        whenClosing = ReportText(form);
    });
    // Here two nested actions work together: the run calls the click at 40, and the click returns
    // to the run only once the box has been answered.
    QVERIFY(RunAndActAt(form, RunningAt(40),
                        [&] { Click(Control(form, QStringLiteral("Command3"))); }));
    QVERIFY(whenOpened.contains(Header(40)));
    // With the heading of 40 present and that of 41 absent, the box is known to have opened within
    // the block of 40.
    QVERIFY(!whenOpened.contains(Header(41)));
    QCOMPARE(whenClosing, whenOpened);
    QCOMPARE(ReportText(form), full);  // and after OK the run went on to its end
}

// The fields are changed before the calculate button is clicked, so a run that read them again, or
// a second run started inside the first, would alter the report. It must still equal the reference
// for 1 to 60.
void FormCommandsTest::calculateDuringRunIsIgnored() {
    Form1 form;
    QVERIFY(ShowAndActivate(form));
    SetRange(form, QStringLiteral("1"), QStringLiteral("60"));
    const QString full = ReferenceReport(QStringLiteral("1"), QStringLiteral("60"));
    QVERIFY(RunAndActAt(form, RunningAt(40), [&] {
        Click(Control(form, QStringLiteral("Command2")));
        Click(Control(form, QStringLiteral("Command1(7)")));
        Click(Control(form, QStringLiteral("cmdZerlegung")));
        QVERIFY(Control(form, QStringLiteral("txtRechnung"))->isVisible());
        QCOMPARE(IndicatorText(form), RunningAt(40));
    }));
    QCOMPARE(ReportText(form), full);
    // The clear key and the 7 did work during the run; it is the calculate click alone that had no
    // effect.
    QCOMPARE(FieldText(form, "txtStart"), QStringLiteral("7"));
    QVERIFY(Control(form, QStringLiteral("txtRechnung"))->isHidden());
}

void FormCommandsTest::closeDuringRunEndsTheProgram() {
    // Runs in the application's own event loop, which ends when the last
    // window closes, as the program's does.
    Form1 form;
    QVERIFY(ShowAndActivate(form));
    // Far more numbers than the run can reach before the close at 40, so its end must come from
    // the close and not from the end of the range.
    SetRange(form, QStringLiteral("1"), QStringLiteral("100000"));
    bool acted = false;
    // Both flags start with the opposite of what is expected, so the checks fail if the action was
    // never carried out.
    bool closedAtOnce = true;
    bool shownAfterClose = false;
    QTimer press;
    press.setSingleShot(true);
    // The run is started from a timer so that it happens inside exec(). Started before it, the run
    // would be over before the loop whose end is to be tested had begun.
    QObject::connect(&press, &QTimer::timeout, [&] {
        acted = RunAndActAt(form, RunningAt(40), [&] {
            closedAtOnce = form.close();
            shownAfterClose = form.isVisible();
        });
    });
    press.start(0);
    QTimer hangGuard;
    hangGuard.setSingleShot(true);
    // The exit code 2 differs from the 0 of a normal end, so a hang fails the comparison on exec()
    // instead of blocking the test program.
    QObject::connect(&hangGuard, &QTimer::timeout, [] { QCoreApplication::exit(2); });
    hangGuard.start(120000);  // only a guard against a hang

    // Qt ends the loop with 0 when the last window closes, which is its default. The window must
    // therefore really close after the run, although close() was turned down at first.
    QCOMPARE(QCoreApplication::exec(), 0);
    QVERIFY(acted);
    QVERIFY(!closedAtOnce);  // the run was still on the stack...
    QVERIFY(shownAfterClose);
    QVERIFY(!form.IsRunning());  // ...and ended at its next checkpoint
    QVERIFY(!form.isVisible());
    const QString report = ReportText(form);
    QVERIFY(report.contains(Header(40)));
    // No block after that of 40 was begun, so the run stopped soon after the close was asked.
    QVERIFY(!report.contains(Header(41)));
}

// The counterpart of the close during a run: with nothing active, close() is accepted at once and
// returns true.
void FormCommandsTest::closeWhenIdle() {
    Form1 form;
    QVERIFY(ShowAndActivate(form));
    QVERIFY(form.close());
    QVERIFY(!form.isVisible());
}

void FormCommandsTest::refusedRange_data() {
    QTest::addColumn<QString>("start");
    QTest::addColumn<QString>("last");
    QTest::addColumn<QString>("message");

    QTest::newRow("negative start")
        << "-5"
        << "3" << QStringLiteral("Die Startzahl darf nicht negativ sein.");
    // The start is within the limit and just the end is beyond it, so the refusal must come from
    // the end.
    QTest::newRow("last number too large")
        << "2147483600"
        << "3000000000" << QStringLiteral("Die letzte Zahl darf h\u00f6chstens 2147483647 sein.");
    // Both ends lie close around the limit and have fractions: the start is 0.4 below 2147483647
    // and the end 1.5 above it. One step of 1 from the start gives 2147483647.6, which is already
    // too large.
    QTest::newRow("a number reached too large")
        << "2147483646.6"
        << "2147483648.5" << QStringLiteral("Die letzte Zahl darf h\u00f6chstens 2147483647 sein.");
}

void FormCommandsTest::refusedRange() {
    QFETCH(QString, start);
    QFETCH(QString, last);
    QFETCH(QString, message);

    Form1 form;
    QVERIFY(ShowAndActivate(form));
    form.Load();
    const QString report = ReportText(form);
    SetRange(form, start, last);
    BoxSeen seen;
    const auto answer = AnswerModalBox([&](QWidget* box) {
        seen = Inspect(box);
        // Compared while the box is open as well as later, so text written before the refusal and
        // then removed would also be caught.
        QCOMPARE(ReportText(form), report);
    });
    Click(Control(form, QStringLiteral("cmdZerlegung")));
    QCOMPARE(seen.title, QStringLiteral("Velgor"));
    QCOMPARE(seen.text, message);
    QCOMPARE(seen.icon, QMessageBox::Warning);
    QCOMPARE(seen.buttons, 1);
    QVERIFY(seen.ok);
    QCOMPARE(ReportText(form), report);
    // A refused range stays in the fields as it was typed, so the user can correct it.
    QCOMPARE(FieldText(form, "txtStart"), start);
    QCOMPARE(FieldText(form, "txtEnde"), last);
    QVERIFY(Control(form, QStringLiteral("txtRechnung"))->isHidden());
}

void FormCommandsTest::fullReportEndsTheRun() {
    // The report of 1..2000 is 6.7 MB; the box takes 300 KB.
    constexpr qsizetype kLimit = qsizetype{300} * 1024;
    Form1 form;
    QVERIFY(ShowAndActivate(form));
    // The limit must be lowered before the run, so that 1 to 2000 overflows it after a small part
    // of its output.
    Report(form)->SetLimit(kLimit);
    SetRange(form, QStringLiteral("1"), QStringLiteral("2000"));
    const QString full = ReferenceReport(QStringLiteral("1"), QStringLiteral("2000"));
    BoxSeen seen;
    // Starts as true, so the check below fails unless the box was shown and the run had ended by
    // then.
    bool ranWhenShown = true;
    const auto answer = AnswerModalBox([&](QWidget* box) {
        seen = Inspect(box);
        ranWhenShown = form.IsRunning();
    });
    Click(Control(form, QStringLiteral("cmdZerlegung")));

    QCOMPARE(seen.title, QStringLiteral("Velgor"));
    QVERIFY2(seen.text.contains(QStringLiteral("voll")), qPrintable(seen.text));
    QVERIFY2(seen.text.contains(QStringLiteral("velgor-report")), qPrintable(seen.text));
    QVERIFY(!ranWhenShown);
    // The text so far stays, as after an interruption; the request is clear.
    const QString report = ReportText(form);
    QVERIFY(report.size() <= kLimit);
    constexpr qsizetype kChunk = qsizetype{64} * 1024;  // the engine's chunks are smaller
    // Gives the lower bound: 307200 - 131072 = 176128. The report must end between that and
    // 307200, so the run used most of the room and did not give up early.
    QVERIFY(report.size() > kLimit - 2 * kChunk);
    // The text kept is an unbroken beginning of the full report, with no gap and nothing added at
    // the end about the stop.
    QVERIFY(full.startsWith(report));
    QCOMPARE(RequestTag(form), QStringLiteral("0"));
    QVERIFY(Control(form, QStringLiteral("txtRechnung"))->isHidden());

    // Emptied, the box takes a whole run again.
    Click(Control(form, QStringLiteral("Command4")));
    SetRange(form, QStringLiteral("1"), QStringLiteral("5"));
    Click(Control(form, QStringLiteral("cmdZerlegung")));
    QCOMPARE(ReportText(form), ReferenceReport(QStringLiteral("1"), QStringLiteral("5")));
}

void FormCommandsTest::failedDiskWriteEndsTheRun() {
    // The report's block file may grow to 300 KB only: the kernel fails the
    // write past it, as on a full disk.
    constexpr rlim_t kFileBytes = rlim_t{300} * 1024;
    Form1 form;
    QVERIFY(ShowAndActivate(form));
    // With the report held in memory no file is written, and the limit on file size could not make
    // anything fail. The test then skips, but only after it has confirmed the reason.
    if (Report(form)->Document().File() == nullptr) {
        // Only a disk without room to spare keeps the report in memory.
        const auto file = velgor::OpenBlockFile(velgor::BlockFileDirectories(
            [](const char* name) -> const char* { return std::getenv(name); }));
        QVERIFY(file != nullptr);
        // A block file that can be opened on a disk with room means the form should have used it,
        // so that case fails here and is not skipped.
        QCOMPARE(velgor::FreeBytesForReport(file->Descriptor()), std::uint64_t{0});
        QSKIP("the disk here has no room to spare for the report");
    }
    // The file is written behind the run, at most WriteBehind::kQueued
    // stretches late; a report of 1..3000 (15 MB) is well past that, so the
    // failed write is met during the run however slowly the writer goes.
    SetRange(form, QStringLiteral("1"), QStringLiteral("3000"));
    const QString full = ReferenceReport(QStringLiteral("1"), QStringLiteral("3000"));
    // Ties the choice of 3000 to the writer's queue: what may still be waiting must stay below 10
    // million bytes, well under the 15 MB of the report. Should either constant grow, this stops
    // the build before the test can lose its meaning.
    static_assert(velgor::WriteBehind::kQueued * velgor::BlockFile::kGatherBytes < 10'000'000);
    BoxSeen seen;
    const auto answer = AnswerModalBox([&](QWidget* box) { seen = Inspect(box); });
    {
        // The inner block limits the life of this object to the one click, so that the fixture's
        // later steps are outside it.
        const velgor::test::FileSizeLimit limit(kFileBytes);
        Click(Control(form, QStringLiteral("cmdZerlegung")));
    }

    QVERIFY2(seen.text.contains(QStringLiteral("Datentr\u00e4ger")), qPrintable(seen.text));
    QVERIFY2(seen.text.contains(QStringLiteral("erhalten")), qPrintable(seen.text));
    const QString report = ReportText(form);
    // The lower bound is 307200 - 65536 = 241664: nearly all that the file could take must still
    // be in the report.
    QVERIFY(report.size() >= static_cast<qsizetype>(kFileBytes) - qsizetype{64} * 1024);
    // Shorter than the reference means that the run really was cut off; the next check shows that
    // what remains is its beginning.
    QVERIFY(report.size() < full.size());
    QVERIFY(full.startsWith(report));
    QCOMPARE(RequestTag(form), QStringLiteral("0"));

    // Emptied, the box takes a whole run again.
    Click(Control(form, QStringLiteral("Command4")));
    SetRange(form, QStringLiteral("1"), QStringLiteral("5"));
    Click(Control(form, QStringLiteral("cmdZerlegung")));
    QCOMPARE(ReportText(form), ReferenceReport(QStringLiteral("1"), QStringLiteral("5")));
}

void FormCommandsTest::closeDuringSaveWaitsForIt() {
    // The window's close, asked while "Bericht speichern" writes, waits for
    // the save as the user chose, and the menu offers no second save
    // meanwhile.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("Bericht.txt"));
    Form1 form;
    QVERIFY(ShowAndActivate(form));
    velgor::ReportBox* box = Report(form);
    // 3 << 20 is 3145728 characters of one byte each, which is also the size expected of the saved
    // file.
    box->Append(std::string(std::size_t{3} << 20, '7'));  // more than one slice of the saver
    box->Flush();
    auto* saving = form.findChild<velgor::SaveControl*>();
    QVERIFY(saving != nullptr);
    int asked = 0;
    // Both questions to the user are replaced by callbacks, one giving the path and the other the
    // answer to the close, so no dialog waits for input. This has to be done before the save is
    // triggered.
    saving->SetQuestions([&](QWidget*) { return QString(path); },
                         [&](QWidget*) {
                             ++asked;
                             return velgor::CloseDuringSave::kWait;
                         });
    QSignalSpy changed(saving, &velgor::SaveControl::SavingChanged);
    std::unique_ptr<QMenu> menu(box->CreateContextMenu());
    menu->findChild<QAction*>(QStringLiteral("saveReport"))->trigger();
    // trigger() has returned and the save is still active, so the steps below really take place
    // while it is being written.
    QVERIFY(saving->IsSaving());
    // A new menu is built because the entry's state is wanted as it is now; the first menu dates
    // from before the save.
    menu.reset(box->CreateContextMenu());
    QVERIFY(!menu->findChild<QAction*>(QStringLiteral("saveReport"))->isEnabled());

    // The close is turned down for now and the user asked once. The window stays visible until the
    // save is done.
    QVERIFY(!form.close());
    QCOMPARE(asked, 1);
    QVERIFY(form.isVisible());
    // QSignalSpy::wait() returns true only for a signal that arrives after the call, so one sent
    // when the save began does not count.
    QVERIFY(changed.wait(60000));  // a safety net: the save ends long before
    // Nobody calls close() again: the window must go by itself after the save. It is polled
    // because it may still be visible when the signal arrives.
    QTRY_VERIFY_WITH_TIMEOUT(!form.isVisible(), 60000);
    QCOMPARE(QFileInfo(path).size(), qint64{3} << 20);
}

void FormCommandsTest::reportFallsBackToMemoryWithoutADiskPlace() {
    // Both places for the block file lie under a plain file, where no
    // directory can be made.
    QTemporaryDir root;
    // The plain file is used as the parent of both paths set below. A path such as plain/cache
    // cannot be created, whatever rights the user has.
    QFile plain(root.filePath(QStringLiteral("plain")));
    QVERIFY(plain.open(QIODevice::WriteOnly));
    plain.close();
    const QByteArray cacheHome = qgetenv("XDG_CACHE_HOME");
    const QByteArray temporary = qgetenv("TMPDIR");
    qputenv("XDG_CACHE_HOME", plain.fileName().toLocal8Bit() + "/cache");
    qputenv("TMPDIR", plain.fileName().toLocal8Bit() + "/tmp");
    // The form must be constructed between the setting and the restoring of the variables, since
    // the place for the report is chosen while they are in force. They are put back at once so
    // that later code does not see the test's paths.
    Form1 form;
    qputenv("XDG_CACHE_HOME", cacheHome);
    // qgetenv gives an empty array for a variable that is not set, so in that case TMPDIR is
    // removed and not left behind as an empty value.
    if (temporary.isEmpty()) {
        qunsetenv("TMPDIR");
    } else {
        qputenv("TMPDIR", temporary);
    }
    QVERIFY(Report(form)->Document().File() == nullptr);
    // The memory's limit, not the disk's: at most a quarter of the memory.
    const auto physical = static_cast<std::uint64_t>(sysconf(_SC_PHYS_PAGES)) *
                          static_cast<std::uint64_t>(sysconf(_SC_PAGE_SIZE));
    // A limit of zero would also pass the check against a quarter of the memory, so it is ruled
    // out first.
    QVERIFY(Report(form)->Document().Limit() > 0);
    QVERIFY(Report(form)->Document().Limit() <= physical / 4);
    QVERIFY(ShowAndActivate(form));
    SetRange(form, QStringLiteral("1"), QStringLiteral("300"));
    // A whole run must still work with the report in memory, not just the construction of the
    // form.
    Click(Control(form, QStringLiteral("cmdZerlegung")));
    QVERIFY(ReportText(form).endsWith(ReferenceReport(QStringLiteral("1"), QStringLiteral("300"))));
}

// Supplies main() with a QApplication, which widgets need. The moc file is included after it
// because the class with Q_OBJECT is defined in this source file and not in a header.
QTEST_MAIN(FormCommandsTest)
#include "tst_form_commands.moc"
