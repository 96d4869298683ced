// The window's run of large numbers on worker threads against the same run
// on the window's one thread: the report, the indicator at every pump, the
// pumps and the request, with "unterbrechen" pressed at sampled pumps.
#include <QLineEdit>
#include <QStringList>
#include <QTest>

#include "form1.h"
#include "window_test_support.h"

using velgor::Form1;
using velgor::RunOptions;
using namespace velgor::test;

namespace {

struct Seen {
    QString report;
    QStringList indicators;  // at every pump, refreshed at each
    QString request;
    bool indicatorHidden = false;
    int pumps = 0;
};

// Runs the range in a fresh window; clickAt 0 presses nothing.
Seen RunInWindow(const RunOptions& options, const QString& start, const QString& last,
                 int clickAt) {
    Form1 form;
    form.SetRunOptions(options);
    SetRange(form, start, last);
    RefreshAtEveryPump(form);
    Seen seen;
    PumpHook hook([&](int pump) {
        seen.indicators << IndicatorText(form);
        if (pump == clickAt) {
            Click(Control(form, QStringLiteral("cmdAnhalten")));
        }
    });
    hook.Arm();
    Click(Control(form, QStringLiteral("cmdZerlegung")));
    seen.report = ReportText(form);
    seen.request = RequestTag(form);
    seen.indicatorHidden = Control(form, QStringLiteral("txtRechnung"))->isHidden();
    seen.pumps = hook.Pumps();
    return seen;
}

}  // namespace

class WorkerRunTest : public QObject {
    Q_OBJECT

  private slots:
    void interruptAtSampledPumps_data();
    void interruptAtSampledPumps();
};

void WorkerRunTest::interruptAtSampledPumps_data() {
    QTest::addColumn<QString>("start");
    QTest::addColumn<QString>("last");
    QTest::addColumn<qint64>("valuesPerUnit");
    QTest::addColumn<int>("clickAt");
    // 4194305: pump 1 is the number's, then one per outer root a = 0..2048;
    // the lines end with a = 1024 (pump 1026), where the workers' spans end.
    struct Row {
        const char* last;
        qint64 valuesPerUnit;
        std::initializer_list<int> clicks;
    };
    for (const Row& row : {Row{"4194306", 1, {0, 1, 2, 3, 1026, 1027, 2050, 2051, 2052, 3077}},
                           Row{"4194305", velgor::kValuesPerUnit, {0, 2, 700, 1027, 2050}}}) {
        for (const int click : row.clicks) {
            QTest::addRow("to %s, %lld values a span, click at %d", row.last, row.valuesPerUnit,
                          click)
                << QStringLiteral("4194305") << QString::fromLatin1(row.last) << row.valuesPerUnit
                << click;
        }
    }
}

void WorkerRunTest::interruptAtSampledPumps() {
    QFETCH(QString, start);
    QFETCH(QString, last);
    QFETCH(qint64, valuesPerUnit);
    QFETCH(int, clickAt);
    const Seen alone = RunInWindow(RunOptions{1, valuesPerUnit}, start, last, clickAt);
    const Seen workers = RunInWindow(RunOptions{3, valuesPerUnit}, start, last, clickAt);
    // A click ends the run at the first checkpoint after its pump, which
    // follows the next pump where the pump's a has no b iteration.
    QVERIFY(clickAt == 0 ? alone.pumps > 2000
                         : alone.pumps == clickAt || alone.pumps == clickAt + 1);
    QCOMPARE(workers.pumps, alone.pumps);
    QCOMPARE(workers.indicators, alone.indicators);
    QVERIFY(workers.report == alone.report);  // megabytes: no dump on a mismatch
    QCOMPARE(workers.report.size(), alone.report.size());
    QCOMPARE(workers.request, alone.request);
    QCOMPARE(workers.indicatorHidden, alone.indicatorHidden);
}

QTEST_MAIN(WorkerRunTest)
#include "tst_worker_run.moc"
