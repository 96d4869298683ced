// Report boxes on a disk that others fill too: the disk's room is looked at
// as the reports grow, so that together they leave the margin free, and a
// box that once found the disk full takes text again once there is room.
#include <sys/resource.h>

#include <QTemporaryDir>
#include <QTest>
#include <csignal>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "document/block_file.h"
#include "report_box.h"
#include "report_limit.h"
#include "textbox_test_support.h"

using velgor::BlockFile;
using velgor::ReportBox;
using velgor::test::FileSizeLimit;

namespace {

constexpr std::uint64_t kMB = std::uint64_t{1} << 20;

// A small file system shared by the boxes' reports and other programs. A
// report takes its room as the box takes its text, as if every byte were
// written at once (the block files, real files in a temporary folder, lag
// behind), and the others' bytes are a number.
struct SmallDisk {
    std::uint64_t total = 0;
    std::uint64_t others = 0;
    std::vector<const ReportBox*> boxes;

    std::uint64_t Used() const {
        std::uint64_t used = others;
        for (const ReportBox* box : boxes) {
            used += box->Document().Size() + box->Document().BytesCutOut();
        }
        return used;
    }
    std::uint64_t Margin() const { return total / 10; }
    // A box on a block file of its own on this disk, its limit the disk's.
    void Place(ReportBox& box, const QTemporaryDir& directory) {
        box.UseFile(velgor::OpenBlockFile({directory.path().toStdString()}));
        boxes.push_back(&box);
        box.FollowDiskLimit(SIZE_MAX, [this](const velgor::ReportDocument& document) {
            const std::uint64_t used = Used();
            return velgor::DiskLimitForReport(document, used < total ? total - used : 0, total);
        });
    }
};

// A piece of report text, as the engine hands them on.
const std::string& Piece() {
    static const std::string piece = [] {
        std::string text;
        while (text.size() < std::size_t{16} * 1024) {
            text += " 1234567 = 7 * 176366 + 5\r\n";
        }
        return text;
    }();
    return piece;
}

// Appends pieces until the box refuses one; returns what it took.
std::string Fill(ReportBox& box) {
    std::string taken;
    while (box.Append(Piece())) {
        taken += Piece();
    }
    return taken;
}

}  // namespace

class SharedDiskTest : public QObject {
    Q_OBJECT

  private slots:
    void reportsTogetherLeaveTheMargin_data();
    void reportsTogetherLeaveTheMargin();
    void fullDiskDoesNotStick_data();
    void fullDiskDoesNotStick();
    void limitCountsWhatIsNotYetWritten();
    void deletionAtTheDisksRoomIsUndoneAndARunTakesItBack();
};

void SharedDiskTest::reportsTogetherLeaveTheMargin_data() {
    QTest::addColumn<int>("windows");
    QTest::addColumn<quint64>("othersMidway");  // bytes another program writes midway
    // Three windows each took the free space less the margin, measured at
    // their start, and the disk reached 100%.
    QTest::newRow("two windows") << 2 << quint64{0};
    QTest::newRow("three windows") << 3 << quint64{0};
    QTest::newRow("two windows, another program writes 30 MB") << 2 << quint64{30 * kMB};
}

void SharedDiskTest::reportsTogetherLeaveTheMargin() {
    QFETCH(int, windows);
    QFETCH(quint64, othersMidway);
    QTemporaryDir directory;
    QVERIFY(directory.isValid());
    SmallDisk disk{128 * kMB, 0, {}};
    std::vector<std::unique_ptr<ReportBox>> boxes;
    for (int i = 0; i < windows; ++i) {
        boxes.push_back(std::make_unique<ReportBox>(nullptr));
        disk.Place(*boxes.back(), directory);
    }
    // The boxes take the runs' pieces in turn until every one is full.
    for (bool anyTook = true; anyTook;) {
        anyTook = false;
        for (const auto& box : boxes) {
            anyTook = box->Append(Piece()) || anyTook;
        }
        if (othersMidway != 0 && disk.Used() > disk.total / 3) {
            disk.others += std::exchange(othersMidway, 0);
        }
    }
    // Each box may pass what it last saw by the megabyte it grows between
    // two looks, and a piece.
    const std::uint64_t slack = windows * (kMB + Piece().size());
    QVERIFY2(disk.Used() <= disk.total - disk.Margin() + slack,
             qPrintable(QString::number(disk.Used())));
    std::uint64_t reports = 0;
    for (const auto& box : boxes) {
        QVERIFY(box->IsFull());
        QVERIFY(box->LimitIsDiskRoom());
        reports += box->Document().Size();
    }
    // And the room was used, not given up early: a box's last look fell
    // short of it by a piece and by what its file did not hold yet (blocks
    // in memory, stretches on their way), counted twice in this model.
    const std::uint64_t unwritten = ReportBox::kCachedBlocks * velgor::ReportDocument::kBlockBytes +
                                    (velgor::WriteBehind::kQueued + 1) * BlockFile::kGatherBytes;
    QVERIFY2(reports + disk.others + unwritten + Piece().size() >= disk.total - disk.Margin(),
             qPrintable(QString::number(reports)));
}

void SharedDiskTest::fullDiskDoesNotStick_data() {
    QTest::addColumn<bool>("writeFails");
    // After the box for a failed write, the space freed, run 5..5: the
    // same box, nothing appended, until "X" threw the report away.
    QTest::newRow("a write failed, then there is room") << true;
    // After the "voll" box of the disk's room, the space freed: the room
    // measured at the start still said full.
    QTest::newRow("the disk's room reached, then room is freed") << false;
}

void SharedDiskTest::fullDiskDoesNotStick() {
    QFETCH(bool, writeFails);
    QTemporaryDir directory;
    QVERIFY(directory.isValid());
    SmallDisk disk{writeFails ? 1024 * kMB : 64 * kMB, 20 * kMB, {}};
    ReportBox box(nullptr);
    disk.Place(box, directory);
    std::string taken;
    {
        FileSizeLimit limit(writeFails ? 3 * kMB : RLIM_INFINITY);
        box.BeginRun();
        taken = Fill(box);
        box.EndRun();
        QCOMPARE(box.Document().StorageError(), writeFails ? EFBIG : 0);
        QVERIFY(writeFails || box.LimitIsDiskRoom());
        if (writeFails) {
            // A new run while the write still fails is refused again.
            box.BeginRun();
            QVERIFY(!box.Append(Piece()));
            box.EndRun();
            QCOMPARE(box.Document().StorageError(), EFBIG);
        }
        limit.Lift();
    }
    disk.others = 0;  // the room made
    box.BeginRun();
    QVERIFY(box.Append(Piece()));
    box.EndRun();
    QCOMPARE(box.Document().StorageError(), 0);
    QVERIFY(box.Document().Text() == taken + Piece());
}

void SharedDiskTest::limitCountsWhatIsNotYetWritten() {
    // A document on a block file, on a disk of 1 GB with 500 MB free: the
    // limit is what the file holds of the report and the free space less
    // the margin of a tenth.
    QTemporaryDir directory;
    QVERIFY(directory.isValid());
    constexpr std::uint64_t kTotal = 1024 * kMB;
    constexpr std::uint64_t kFree = 500 * kMB;
    constexpr std::uint64_t kRoom = kFree - kTotal / 10;
    velgor::ReportDocument document;
    QCOMPARE(velgor::DiskLimitForReport(document, kFree, kTotal), std::uint64_t{0});  // no file
    document.UseFile(velgor::OpenBlockFile({directory.path().toStdString()}), 256);
    QVERIFY(document.File() != nullptr);
    // Less than a block stays in memory: its room is taken later.
    QVERIFY(document.Append(Piece()));
    QCOMPARE(velgor::DiskLimitForReport(document, kFree, kTotal), kRoom);
    while (document.Size() < 3 * kMB) {
        QVERIFY(document.Append(Piece()));
    }
    // Written, it is on the disk, and the free space shows it.
    QVERIFY(!document.Persist().empty());
    const std::uint64_t size = document.Size();
    QCOMPARE(velgor::DiskLimitForReport(document, kFree - size, kTotal), kRoom);
    QCOMPARE(velgor::DiskLimitForReport(document, kFree, kTotal), size + kRoom);
    // An edited block is written again at the file's end: the file then
    // holds more than the report, which counts only for itself.
    document.Erase(0, kMB);
    QVERIFY(!document.Persist().empty());
    QCOMPARE(velgor::DiskLimitForReport(document, kFree, kTotal), size - kMB + kRoom);
    // A stretch cut out for undo stays in the file, and counts as the report
    // does until it goes: the history gives it up when the report needs it.
    {
        const velgor::CutText cut = document.Cut(0, kMB);
        QCOMPARE(velgor::DiskLimitForReport(document, kFree, kTotal), size - kMB + kRoom);
    }
    QCOMPARE(velgor::DiskLimitForReport(document, kFree, kTotal), size - 2 * kMB + kRoom);
}

void SharedDiskTest::deletionAtTheDisksRoomIsUndoneAndARunTakesItBack() {
    // The report run until the disk's room is used, then select all, Delete
    // and Ctrl+Z (issue: the undo copy did not fit, and the deletion was
    // made without undo): the text comes back whole. Deleted again, the
    // next run takes the room back, the deletion's undo giving way to it.
    QTemporaryDir directory;
    QVERIFY(directory.isValid());
    SmallDisk disk{64 * kMB, 0, {}};
    ReportBox box(nullptr);
    disk.Place(box, directory);
    box.BeginRun();
    const std::string taken = Fill(box);
    box.EndRun();
    QVERIFY(box.LimitIsDiskRoom());
    box.selectAll();
    QTest::keyClick(&box, Qt::Key_Delete);
    QVERIFY(box.Document().IsEmpty());
    box.undo();
    QVERIFY(box.Document().Text() == taken);
    box.redo();
    QVERIFY(box.Document().IsEmpty());
    box.BeginRun();
    const std::string again = Fill(box);
    box.EndRun();
    QVERIFY2(again.size() + 2 * kMB >= taken.size(), qPrintable(QString::number(again.size())));
    box.undo();  // nothing left to undo: the run took its room
    QVERIFY(box.Document().Text() == again);
}

QTEST_MAIN(SharedDiskTest)
#include "tst_shared_disk.moc"
