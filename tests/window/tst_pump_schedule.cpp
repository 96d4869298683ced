// What an event pump does besides delivering posted events, pump by pump,
// on a clock the test sets.
#include <QTest>

#include "pump_schedule.h"

using velgor::PumpSchedule;

// One pump: the time handed to the schedule and the work expected from it at that time.
struct PumpStep {
    std::int64_t nowMs;
    bool refresh;
    bool poll;
};
// Lets QTest carry the vector as a column type through addColumn and QFETCH.
Q_DECLARE_METATYPE(std::vector<PumpStep>)

class PumpScheduleTest : public QObject {
    Q_OBJECT

  private slots:
    void pumpByPump_data();
    void pumpByPump();
};

void PumpScheduleTest::pumpByPump_data() {
    QTest::addColumn<std::vector<PumpStep>>("steps");
    QTest::newRow("the first pump does everything") << std::vector<PumpStep>{{1000, true, true}};
    QTest::newRow("many pumps within a millisecond poll once")
        << std::vector<PumpStep>{{0, true, true},  {0, false, false}, {0, false, false},
                                 {1, false, true}, {1, false, false}, {3, false, true}};
    // The pump at 130 comes 80 ms after the refresh at 50, so the next is due at 180; on a fixed
    // 50 ms grid, 179 would already refresh.
    QTest::newRow("refresh every 50 ms, measured from the last refresh") << std::vector<PumpStep>{
        {0, true, true},   {49, false, true},  {50, true, true}, {99, false, true},
        {130, true, true}, {179, false, true}, {180, true, true}};
    // Missed intervals aren't made up: the second pump at 5000 finds nothing due.
    QTest::newRow("a long pause refreshes once")
        << std::vector<PumpStep>{{0, true, true}, {5000, true, true}, {5000, false, false}};
}

void PumpScheduleTest::pumpByPump() {
    QFETCH(std::vector<PumpStep>, steps);
    // One schedule serves the whole row, since each step's result depends on the pumps before it.
    PumpSchedule schedule;
    for (const PumpStep& step : steps) {
        const PumpSchedule::Work work = schedule.At(step.nowMs);
        const QByteArray where = "at " + QByteArray::number(step.nowMs) + " ms";
        QVERIFY2(work.refresh == step.refresh, where.constData());
        QVERIFY2(work.poll == step.poll, where.constData());
    }
}

QTEST_APPLESS_MAIN(PumpScheduleTest)
#include "tst_pump_schedule.moc"
