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

QTEST_MAIN(IndicatorTest)
#include "tst_indicator.moc"
