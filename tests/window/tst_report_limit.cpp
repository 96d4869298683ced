// The report box's size limit: the environment value, the physical memory
// and the address-space cap.
#include <sys/resource.h>
#include <unistd.h>

#include <QTest>
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <limits>
#include <optional>

#include "report_limit.h"

namespace {

// Braces keep the type at quint64 before the shift, so 1 is never shifted as a plain int.
constexpr quint64 kMB = quint64{1} << 20;
constexpr quint64 kGB = quint64{1} << 30;
// With a 64-bit ptrdiff_t this is (2^63 - 1) / 2, rounded down to 2^62 - 1.
constexpr quint64 kCap = std::numeric_limits<std::ptrdiff_t>::max() / 2;

}  // namespace

// Qt Test runs each private slot as a test and pairs it with the slot of the same name ending in
// _data, whose rows it then runs one by one.
class ReportLimitTest : public QObject {
    Q_OBJECT

  private slots:
    void limit_data();
    void limit();
    void clipboardLimit_data();
    void clipboardLimit();
    void readsTheEnvironment();
    void limitWithMemoryRoomAndDisk_data();
    void limitWithMemoryRoomAndDisk();
    void roomFollowsTheAddressSpaceLimit();
};

void ReportLimitTest::limit_data() {
    // A flag of its own is needed because an empty QByteArray still yields a valid pointer to "",
    // which is a different input from a null one.
    QTest::addColumn<bool>("set");  // false: the variable is unset
    QTest::addColumn<QByteArray>("env");
    QTest::addColumn<quint64>("physical");
    QTest::addColumn<quint64>("expected");

    const quint64 ram = 16 * kGB;
    const quint64 quarter = 4 * kGB;
    QTest::newRow("unset: a quarter of the memory") << false << QByteArray() << ram << quarter;
    // 4099 / 4 is 1024.75, and the fraction is dropped.
    QTest::newRow("unset, odd byte count")
        << false << QByteArray() << quint64{4099} << quint64{1024};
    // A physical size of 0 stands for unknown and gives a fixed 512 MB instead of a quarter of
    // nothing.
    QTest::newRow("unset, memory unknown") << false << QByteArray() << quint64{0} << kGB / 2;
    // (2^64 - 1) / 4 rounds down to 2^62 - 1, the value of kCap with a 64-bit ptrdiff_t.
    QTest::newRow("unset, memory beyond the cap")
        << false << QByteArray() << std::numeric_limits<quint64>::max() << kCap;

    QTest::newRow("64 MB") << true << QByteArray("64") << ram << 64 * kMB;
    QTest::newRow("1 MB, the smallest") << true << QByteArray("1") << ram << kMB;
    // A valid value is taken as it stands, even above the physical memory.
    QTest::newRow("more than the memory") << true << QByteArray("100") << 64 * kMB << 100 * kMB;
    // Read as decimal: octal 0064 would give 52 MB.
    QTest::newRow("leading zeros") << true << QByteArray("0064") << ram << 64 * kMB;
    QTest::newRow("with memory unknown") << true << QByteArray("3") << quint64{0} << 3 * kMB;
    // This is 2^43 - 1 megabytes, or 2^63 - 2^20 bytes: it still fits 64 bits, so it is lowered to
    // the cap and not rejected.
    QTest::newRow("beyond the cap") << true << QByteArray("8796093022207") << ram << kCap;

    // From here on the values are set but not accepted, and each gives the same result as an unset
    // variable.
    QTest::newRow("empty") << true << QByteArray("") << ram << quarter;
    QTest::newRow("zero") << true << QByteArray("0") << ram << quarter;
    QTest::newRow("negative") << true << QByteArray("-5") << ram << quarter;
    QTest::newRow("plus sign") << true << QByteArray("+5") << ram << quarter;
    QTest::newRow("leading blank") << true << QByteArray(" 5") << ram << quarter;
    QTest::newRow("trailing blank") << true << QByteArray("5 ") << ram << quarter;
    QTest::newRow("fraction") << true << QByteArray("5.5") << ram << quarter;
    QTest::newRow("unit") << true << QByteArray("5MB") << ram << quarter;
    QTest::newRow("words") << true << QByteArray("viel") << ram << quarter;
    // 2^44 megabytes are exactly 2^64 bytes, one more than 64 bits hold. The value counts as
    // invalid and is not lowered to the cap.
    QTest::newRow("bytes overflow 64 bits")
        << true << QByteArray("17592186044416") << ram << quarter;
    QTest::newRow("megabytes overflow 64 bits")
        << true << QByteArray("99999999999999999999999") << ram << quarter;
}

void ReportLimitTest::limit() {
    QFETCH(bool, set);
    QFETCH(QByteArray, env);
    QFETCH(quint64, physical);
    QFETCH(quint64, expected);

    const char* value = set ? env.constData() : nullptr;
    // The braces give both sides of QCOMPARE one type and refuse a narrowing conversion at compile
    // time.
    QCOMPARE(quint64{velgor::RequestedOrQuarterMemoryBytes(value, physical)}, expected);
}

void ReportLimitTest::clipboardLimit_data() {
    QTest::addColumn<quint64>("physical");
    QTest::addColumn<quint64>("expected");
    QTest::newRow("a sixteenth of the memory") << 16 * kGB << kGB;
    QTest::newRow("memory unknown") << quint64{0} << 128 * kMB;
    // 100 / 16 is 6.25.
    QTest::newRow("rounded down") << quint64{100} << quint64{6};
}

void ReportLimitTest::clipboardLimit() {
    QFETCH(quint64, physical);
    QFETCH(quint64, expected);
    QCOMPARE(quint64{velgor::ClipboardLimitBytes(physical)}, expected);
}

// The variable is read at each call, and wins over the memory.
void ReportLimitTest::readsTheEnvironment() {
    qputenv("VELGOR_REPORT_LIMIT_MB", "7");
    QCOMPARE(quint64{velgor::ReportBoxLimitBytes(std::nullopt)}, 7 * kMB);
    qputenv("VELGOR_REPORT_LIMIT_MB", "nicht");
    // The fallback depends on the machine, so the test keeps this result and compares it with the
    // unset case instead of a fixed number.
    const quint64 fromMemory = velgor::ReportBoxLimitBytes(std::nullopt);
    qunsetenv("VELGOR_REPORT_LIMIT_MB");
    QCOMPARE(quint64{velgor::ReportBoxLimitBytes(std::nullopt)}, fromMemory);
    QVERIFY(fromMemory > 0);
}

// Lets addColumn and QFETCH carry the optional; it has to stand at global scope, ahead of the
// first use.
Q_DECLARE_METATYPE(std::optional<quint64>)

void ReportLimitTest::limitWithMemoryRoomAndDisk_data() {
    QTest::addColumn<QByteArray>("env");  // empty: unset
    QTest::addColumn<quint64>("addressSpaceLeft");
    QTest::addColumn<quint64>("cgroupLeft");
    QTest::addColumn<std::optional<quint64>>("disk");
    QTest::addColumn<quint64>("expected");

    // The largest value means that no limit applies.
    const quint64 none = std::numeric_limits<quint64>::max();
    // An optional without a value marks a report kept in memory; one holding 0 is a disk without
    // room.
    const std::optional<quint64> inMemory;
    // 16 GB of physical memory throughout: a quarter is 4 GB.
    QTest::newRow("memory, no limits: a quarter")
        << QByteArray() << none << none << inMemory << 4 * kGB;
    QTest::newRow("memory, address space: a third of what is left")
        << QByteArray() << 3 * kGB << none << inMemory << kGB;
    // The smaller of the two rooms counts: 6 GB / 3 is 2 GB.
    QTest::newRow("memory, cgroup tighter than address space")
        << QByteArray() << 9 * kGB << 6 * kGB << inMemory << 2 * kGB;
    // 1200 MB is more than the 1024 MB that a third of 3 GB allows, so the smaller one wins.
    QTest::newRow("memory, variable above what the address space leaves")
        << QByteArray("1200") << 3 * kGB << none << inMemory << kGB;
    QTest::newRow("memory, variable below it")
        << QByteArray("500") << 3 * kGB << none << inMemory << 500 * kMB;
    QTest::newRow("disk: its room, past a quarter of the memory")
        << QByteArray() << none << none << std::optional<quint64>(40 * kGB) << 40 * kGB;
    QTest::newRow("disk, capped by the variable")
        << QByteArray("7") << none << none << std::optional<quint64>(40 * kGB) << 7 * kMB;
    QTest::newRow("disk, variable above its room")
        << QByteArray("100000") << none << none << std::optional<quint64>(9 * kGB) << 9 * kGB;
    // Address space bounds a report on disk too, but far more loosely: in memory, a third of 3 MB
    // would allow just 1 MB.
    QTest::newRow("disk, address space leaves room for its index only")
        << QByteArray() << 3 * kMB << none << std::optional<quint64>(40 * kGB) << kGB;
    QTest::newRow("disk full") << QByteArray() << none << none << std::optional<quint64>(0)
                               << quint64{0};
}

void ReportLimitTest::limitWithMemoryRoomAndDisk() {
    QFETCH(QByteArray, env);
    QFETCH(quint64, addressSpaceLeft);
    QFETCH(quint64, cgroupLeft);
    QFETCH(std::optional<quint64>, disk);
    QFETCH(quint64, expected);
    const velgor::MemoryRoom room{16 * kGB, addressSpaceLeft, cgroupLeft};
    // Here an empty value means unset; a variable set to "" is covered by limit_data.
    const char* value = env.isEmpty() ? nullptr : env.constData();
    QCOMPARE(quint64{velgor::ReportBoxLimitBytes(value, room, disk)}, expected);
}

// Lowers the process's own soft limit for one measurement, then checks that the measured room
// matches the gap left above the mapped size.
void ReportLimitTest::roomFollowsTheAddressSpaceLimit() {
    rlimit old{};
    QCOMPARE(getrlimit(RLIMIT_AS, &old), 0);
    if (old.rlim_cur == RLIM_INFINITY) {
        QCOMPARE(velgor::MeasureMemoryRoom().addressSpaceLeft,
                 std::numeric_limits<std::uint64_t>::max());
    }
    // 2 GB above what the process has mapped now.
    std::ifstream statm("/proc/self/statm");
    // The first field of statm is the total virtual size in pages, hence the factor of the page
    // size below.
    quint64 pages = 0;
    statm >> pages;
    const quint64 mapped = pages * static_cast<quint64>(sysconf(_SC_PAGE_SIZE));
    // The hard limit stays as it was, since an unprivileged process could not raise it again.
    const rlimit lower{static_cast<rlim_t>(mapped + 2 * kGB), old.rlim_max};
    // setrlimit refuses a soft limit above the hard one.
    if (lower.rlim_cur > old.rlim_max) {
        QSKIP("the hard address-space limit is below what the test sets");
    }
    QCOMPARE(setrlimit(RLIMIT_AS, &lower), 0);
    const velgor::MemoryRoom room = velgor::MeasureMemoryRoom();
    // Restored ahead of the checks, because a failing QVERIFY returns at once and would leave the
    // lowered limit in force.
    setrlimit(RLIMIT_AS, &old);
    QVERIFY(room.addressSpaceLeft <= 2 * kGB);
    QVERIFY(room.addressSpaceLeft >= kGB);  // the measuring itself maps little
}

QTEST_GUILESS_MAIN(ReportLimitTest)
#include "tst_report_limit.moc"
