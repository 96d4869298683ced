// The running indicator during a run: drawn red above the report box at
// every event pump, whatever the report box paints underneath, and showing
// the run's progress. Time is the test's own: the pump clock moves on by a
// fixed step at every pump.
#include <QLineEdit>
#include <QScreen>
#include <QSet>
#include <QTest>

#include "form1.h"
#include "report_box.h"
#include "window_test_support.h"

using velgor::Form1;
using namespace velgor::test;

namespace {

const QColor kRed(0xFF, 0, 0);

// The indicator's place as the screen shows it now.
QImage ShownIndicator(Form1& form) {
    auto* indicator = ControlAs<QLineEdit>(form, QStringLiteral("txtRechnung"));
    const QPoint at = indicator->mapTo(&form, QPoint(0, 0));
    return form.screen()
        ->grabWindow(form.winId(), at.x(), at.y(), indicator->width(), indicator->height())
        .toImage();
}

bool IsRedAtTheCorners(const QImage& shown) {
    const int right = shown.width() - 5;
    const int bottom = shown.height() - 5;
    return shown.pixelColor(4, 4) == kRed && shown.pixelColor(right, 4) == kRed &&
           shown.pixelColor(4, bottom) == kRed && shown.pixelColor(right, bottom) == kRed;
}

}  // namespace

class IndicatorTest : public QObject {
    Q_OBJECT

  private slots:
    void drawnAboveTheReportAtEveryPump_data();
    void drawnAboveTheReportAtEveryPump();
    void typedTextStaysUntilTheNextNumber_data();
    void typedTextStaysUntilTheNextNumber();
};

void IndicatorTest::drawnAboveTheReportAtEveryPump_data() {
    QTest::addColumn<QString>("start");
    QTest::addColumn<QString>("last");
    QTest::addColumn<int>("msPerPump");
    QTest::addColumn<int>("leastLooks");
    // Small numbers pump once per number and a few times within it; a large
    // one a thousand times within its listing, under one text.
    QTest::newRow("1..60, 10 ms a pump") << "1"
                                         << "60" << 10 << 10;
    QTest::newRow("1..60, 1 ms a pump") << "1"
                                        << "60" << 1 << 3;
    QTest::newRow("1000000, 3 ms a pump") << "1000000"
                                          << "1000000" << 3 << 2;
}

void IndicatorTest::drawnAboveTheReportAtEveryPump() {
    QFETCH(QString, start);
    QFETCH(QString, last);
    QFETCH(int, msPerPump);
    QFETCH(int, leastLooks);
    Form1 form;
    QVERIFY(ShowAndActivate(form));
    form.SetPumpClock(SteppingClock(msPerPump));
    SetRange(form, start, last);
    velgor::ReportBox* report = Report(form);

    QStringList notRed;
    QSet<QByteArray> looks;
    PumpHook hook([&](int pump) {
        // The report box paints its whole view, the indicator's place
        // included, between the indicator's own refreshes.
        report->viewport()->repaint();
        const QImage shown = ShownIndicator(form);
        if (!IsRedAtTheCorners(shown)) {
            notRed << QString::number(pump);
        }
        looks.insert(
            QByteArray(reinterpret_cast<const char*>(shown.constBits()), shown.sizeInBytes()));
    });
    hook.Arm();
    Click(Control(form, QStringLiteral("cmdZerlegung")));

    QVERIFY2(hook.Pumps() > 200, qPrintable(QString::number(hook.Pumps())));
    QVERIFY2(notRed.isEmpty(), qPrintable(QStringLiteral("not red at pumps ") + notRed.join(',')));
    // The text moves on with the run, refreshed every 50 ms of pump time.
    QVERIFY2(looks.size() >= leastLooks, qPrintable(QString::number(looks.size())));
    QVERIFY(Control(form, QStringLiteral("txtRechnung"))->isHidden());
}

void IndicatorTest::typedTextStaysUntilTheNextNumber_data() {
    QTest::addColumn<QString>("start");
    QTest::addColumn<QString>("last");
    QTest::addColumn<int>("typedAt");  // the number whose text the user types into
    // The indicator was written at every refresh, so what the user typed
    // into it vanished within a number.
    QTest::newRow("1..60, typed at 5") << "1"
                                       << "60" << 5;
    QTest::newRow("1000000, typed within its listing") << "1000000"
                                                       << "1000000" << 1000000;
}

void IndicatorTest::typedTextStaysUntilTheNextNumber() {
    QFETCH(QString, start);
    QFETCH(QString, last);
    QFETCH(int, typedAt);
    Form1 form;
    QVERIFY(ShowAndActivate(form));
    RefreshAtEveryPump(form);
    SetRange(form, start, last);
    auto* indicator = ControlAs<QLineEdit>(form, QStringLiteral("txtRechnung"));
    const QString typed = RunningAt(typedAt) + QStringLiteral("xyz");
    bool didType = false;
    QStringList after;  // the indicator at each pump after the typing
    PumpHook hook([&](int /*pump*/) {
        if (didType) {
            after << indicator->text();
        } else if (indicator->isVisible() && indicator->text() == RunningAt(typedAt)) {
            didType = true;
            indicator->setFocus();
            QTest::keyClick(indicator, Qt::Key_End);
            QTest::keyClicks(indicator, QStringLiteral("xyz"));
        }
    });
    hook.Arm();
    Click(Control(form, QStringLiteral("cmdZerlegung")));

    QVERIFY(didType);
    QVERIFY(!after.isEmpty());
    // The typed text stays for the rest of the number ...
    QCOMPARE(after.first(), typed);
    const qsizetype kept = after.lastIndexOf(typed) + 1;
    QCOMPARE(after.mid(0, kept), QStringList(kept, typed));
    // ... and the next number's text is written once it is named.
    if (typedAt < last.toInt()) {
        QVERIFY(kept < after.size());
        QCOMPARE(after.at(kept), RunningAt(typedAt + 1));
    } else {
        QCOMPARE(kept, after.size());
    }
}

QTEST_MAIN(IndicatorTest)
#include "tst_indicator.moc"
