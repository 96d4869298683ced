// Find in the report: searches over a snapshot of a document built in
// blocks, most of them in the block file and the last in memory, stepped
// by hand unit by unit; the same searches on threads; and what a search
// sees when a run appends or the user edits while it runs.
#include <QTemporaryDir>
#include <QTest>
#include <condition_variable>
#include <future>
#include <memory>
#include <mutex>
#include <string>

#include "document/block_file.h"
#include "document/report_document.h"
#include "search/case_fold.h"
#include "search/edit_trail.h"
#include "search/text_search.h"
#include "search/text_snapshot.h"
#include "threads_refused.h"

using velgor::EditTrail;
using velgor::ReportDocument;
using velgor::SearchRequest;
using velgor::TextSearch;
using velgor::TextSnapshot;

namespace {

constexpr std::size_t kBlock = ReportDocument::kBlockBytes;
constexpr std::size_t kFullBlocks = 20;
// Units of the search that meet neither blocks nor the marks.
constexpr std::size_t kUnit = 100003;
constexpr std::size_t kSize = kFullBlocks * kBlock + 30000;
constexpr std::size_t kNoMatch = static_cast<std::size_t>(-1);

// Where the text's marks are: across the boundary of blocks 2 and 3, across
// the last block in the file and the one only in memory, across a unit of
// the search, and an umlaut word in capitals.
constexpr std::size_t kAcrossBlocks = 3 * kBlock - 3;
constexpr std::size_t kAcrossWritten = kFullBlocks * kBlock - 4;
constexpr std::size_t kAcrossUnit = 5 * kUnit - 2;
constexpr std::size_t kUmlauts = 7 * kBlock + 100;
// A case-blind needle with digits is looked for by its digits first: a
// decoy with the same digits and other letters comes before the mark.
constexpr std::size_t kDecoy = 4 * kBlock + 200;
constexpr std::size_t kAnchored = 11 * kBlock - 6;
constexpr std::size_t kTwiceFirst = 9 * kBlock + 10;
constexpr std::size_t kTwiceSecond = 15 * kBlock + 10;

void Put(std::string& text, std::size_t at, const std::string& mark) {
    text.replace(at, mark.size(), mark);
}

// Report-like lines of digits, with the marks put in.
std::string ReportText() {
    std::string text;
    for (int n = 1; text.size() < kSize; ++n) {
        text += " " + std::to_string(n) + " = 0^2 + " + std::to_string(n) + "^2\r\n";
    }
    text.resize(kSize);
    Put(text, 0, "Anfang");
    Put(text, kAcrossBlocks, "Blockgrenze");
    Put(text, kAcrossWritten, "Speichergrenze");
    Put(text, kAcrossUnit, "Einheitsgrenze");
    Put(text, kUmlauts, "GR\xC3\x96\xC3\x9C\x45 \xC3\x84RGER");  // GRÖÜE ÄRGER
    Put(text, kDecoy, "Kenner 4711-0815");
    Put(text, kAnchored, "Kennung 4711-0815");
    Put(text, kTwiceFirst, "zweimal");
    Put(text, kTwiceSecond, "zweimal");
    Put(text, kSize - 4, "Ende");
    return text;
}

std::unique_ptr<velgor::BlockFile> FileIn(const QTemporaryDir& directory) {
    int error = 0;
    auto file = velgor::BlockFile::Open(directory.path().toStdString(), error);
    if (file == nullptr) {
        qFatal("no block file in the test's directory: errno %d", error);
    }
    return file;
}

// The document as a run fills it, a few hundred bytes at a time.
void Fill(ReportDocument& document, const std::string& text) {
    for (std::size_t at = 0; at < text.size(); at += 777) {
        QVERIFY(document.Append(std::string_view(text).substr(at, 777)));
    }
}

std::shared_ptr<const TextSnapshot> SnapshotOf(ReportDocument& document) {
    return std::make_shared<const TextSnapshot>(document, document.BlockPlaces());
}

// Steps the search by hand to its end.
TextSearch::Outcome RunByHand(TextSearch& search) {
    while (search.Step()) {
    }
    return search.Result();
}

std::size_t FoundAt(const TextSearch::Outcome& outcome) {
    return outcome.state == TextSearch::State::kFound ? outcome.at : kNoMatch;
}

// Runs the search on threads and waits until it is decided.
TextSearch::Outcome RunOnThreads(TextSearch& search, unsigned threads) {
    std::mutex mutex;
    std::condition_variable decided;
    bool done = false;
    search.SetDecided([&] {
        std::lock_guard lock(mutex);
        done = true;
        decided.notify_all();
    });
    if (search.StartThreads(threads) == 0) {
        return RunByHand(search);
    }
    std::unique_lock lock(mutex);
    decided.wait(lock, [&] { return done; });
    return search.Result();
}

}  // namespace

class TextSearchTest : public QObject {
    Q_OBJECT

  private slots:
    void init();
    void searches_data();
    void searches();
    void searchesOnThreads_data() { searches_data(); }
    void searchesOnThreads();
    void snapshotReadsWhereTheBlocksLie();
    void snapshotKeepsItsTextWhileTheDocumentChanges_data();
    void snapshotKeepsItsTextWhileTheDocumentChanges();
    void foldingKeepsLengthAndFoldsUmlauts_data();
    void foldingKeepsLengthAndFoldsUmlauts();
    void cancelledSearchStopsAtOnce();
    void appendsDuringASearchAreNotSearched();
    void editedBlockInMemoryIsSearched();
    void editTrailFollowsAMatch_data();
    void editTrailFollowsAMatch();
    void searchWithoutThreadsRunsByHand();

  private:  // NOLINT(readability-redundant-access-specifiers): ends the slots for moc
    // The running row's search, by hand (no threads) or on `threads` threads.
    void SearchTheRow(unsigned threads);

    QTemporaryDir directory_;
    std::string text_;
    std::unique_ptr<ReportDocument> document_;
};

void TextSearchTest::init() {
    text_ = ReportText();
    document_ = std::make_unique<ReportDocument>();
    document_->UseFile(FileIn(directory_), 4);
    Fill(*document_, text_);
    QCOMPARE(document_->Size(), kSize);
}

void TextSearchTest::searches_data() {
    QTest::addColumn<QString>("needle");
    QTest::addColumn<bool>("matchCase");
    QTest::addColumn<bool>("backward");
    QTest::addColumn<qulonglong>("from");
    QTest::addColumn<qulonglong>("expected");
    const auto row = [](const char* reason, const char* needle, bool matchCase, bool backward,
                        std::size_t from, std::size_t expected) {
        QTest::newRow(reason) << QString::fromUtf8(needle) << matchCase << backward
                              << qulonglong{from} << qulonglong{expected};
    };
    row("across two blocks", "Blockgrenze", true, false, 0, kAcrossBlocks);
    row("across the file's last block and memory", "Speichergrenze", true, false, 0,
        kAcrossWritten);
    row("across two units of the search", "Einheitsgrenze", true, false, 0, kAcrossUnit);
    row("the first byte, wrapping from the end", "Anfang", true, false, kSize, 0);
    row("the last byte", "Ende", true, false, 0, kSize - 4);
    row("the last byte, backward from the start", "Ende", true, true, 0, kSize - 4);
    row("capital umlauts found by small ones",
        "gr\xC3\xB6\xC3\xBC"
        "e \xC3\xA4rger",
        false, false, 0, kUmlauts);
    row("small umlauts do not match capitals when case matters",
        "gr\xC3\xB6\xC3\xBC"
        "e \xC3\xA4rger",
        true, false, 0, kNoMatch);
    row("capitals found by mixed case",
        "gR\xC3\xB6\xC3\x9C"
        "E \xC3\x84rGeR",
        false, false, 0, kUmlauts);
    row("case blind ASCII", "BLOCKGRENZE", false, false, 0, kAcrossBlocks);
    row("case blind by its digits, across two blocks, past a decoy", "KENNUNG 4711-0815", false,
        false, 0, kAnchored);
    row("case blind by its digits, backward", "kennung 4711-0815", false, true, kSize, kAnchored);
    row("case blind by its digits, the decoy", "kenNER 4711-0815", false, true, kAnchored, kDecoy);
    row("case matters, by its anchor", "Kennung 4711-0815", true, false, 0, kAnchored);
    row("forward finds the next after the caret", "zweimal", true, false, kTwiceFirst + 1,
        kTwiceSecond);
    row("backward finds the one before the caret", "zweimal", true, true, kTwiceSecond,
        kTwiceFirst);
    row("backward skips a match that ends after the caret", "zweimal", true, true, kTwiceSecond + 6,
        kTwiceFirst);
    row("forward wraps around once", "zweimal", true, false, kTwiceSecond + 1, kTwiceFirst);
    row("backward wraps around once", "zweimal", true, true, kTwiceFirst, kTwiceSecond);
    row("no match at all", "Nirgends", false, false, kSize / 2, kNoMatch);
    row("a number's block by its head", " 12345 =", false, false, 0, ReportText().find(" 12345 ="));
}

void TextSearchTest::SearchTheRow(unsigned threads) {
    QFETCH(QString, needle);
    QFETCH(bool, matchCase);
    QFETCH(bool, backward);
    QFETCH(qulonglong, from);
    QFETCH(qulonglong, expected);
    TextSearch search(SnapshotOf(*document_),
                      SearchRequest{needle.toStdString(), matchCase, backward, from}, kUnit);
    const TextSearch::Outcome outcome =
        threads == 0 ? RunByHand(search) : RunOnThreads(search, threads);
    QCOMPARE(FoundAt(outcome), expected);
}

void TextSearchTest::searches() {
    SearchTheRow(0);
}

void TextSearchTest::searchesOnThreads() {
    SearchTheRow(3);
}

// The snapshot reads the file's blocks through the descriptor and the last
// block from its copy: byte for byte the text, across every boundary.
void TextSearchTest::snapshotReadsWhereTheBlocksLie() {
    const auto snapshot = SnapshotOf(*document_);
    QCOMPARE(snapshot->Size(), kSize);
    QVERIFY(snapshot->BytesInMemory() < 2 * kBlock);  // the file holds the rest
    std::string read(kSize, '\0');
    QVERIFY(snapshot->Read(0, kSize, read.data()));
    QVERIFY(read == text_);
    std::string across(10, '\0');
    QVERIFY(snapshot->Read(kAcrossWritten, 10, across.data()));
    QCOMPARE(across, text_.substr(kAcrossWritten, 10));
    QVERIFY(!snapshot->Read(kSize - 2, 3, across.data()));
}

enum class Change { kInsert, kErase, kCut, kAppend, kClear };

void TextSearchTest::snapshotKeepsItsTextWhileTheDocumentChanges_data() {
    QTest::addColumn<bool>("withFile");
    QTest::addColumn<Change>("change");
    QTest::addColumn<qulonglong>("at");
    QTest::addColumn<qulonglong>("count");  // erased, or inserted
    const auto row = [](const char* reason, bool withFile, Change change, std::size_t at,
                        std::size_t count) {
        QTest::addRow("%s, %s", withFile ? "on file" : "in memory", reason)
            << withFile << change << qulonglong{at} << qulonglong{count};
    };
    // In memory the snapshot holds every block; with the file, the last one
    // and the one edited before it was taken (at kAcrossBlocks).
    for (const bool withFile : {false, true}) {
        const std::size_t held = withFile ? kAcrossBlocks + 1 : kUmlauts;
        row("typing in a held block", withFile, Change::kInsert, held, 3);
        row("erasing in a held block", withFile, Change::kErase, held, 10);
        row("a paste that splits a held block", withFile, Change::kInsert, held, 3 * kBlock);
        row("an erase across held blocks that merges them", withFile, Change::kErase,
            held - kBlock / 2, 2 * kBlock);
        row("a cut across held blocks", withFile, Change::kCut, held - 100, kBlock);
        row("typing in the held last block", withFile, Change::kInsert, kSize - 10, 2);
        row("a run appending to the held last block", withFile, Change::kAppend, kSize, 2 * kBlock);
        row("emptying the document", withFile, Change::kClear, 0, kSize);
    }
}

// A snapshot taken, then the document changed where the snapshot holds its
// blocks: the snapshot reads and finds the text as it was, and the document
// has the text as changed, neither touched by the other.
void TextSearchTest::snapshotKeepsItsTextWhileTheDocumentChanges() {
    QFETCH(bool, withFile);
    QFETCH(Change, change);
    QFETCH(qulonglong, at);
    QFETCH(qulonglong, count);
    ReportDocument memory;
    ReportDocument& document = withFile ? *document_ : memory;
    if (!withFile) {
        Fill(memory, text_);
    }
    // An edited block that only memory holds, between blocks of the file.
    document.Erase(kAcrossBlocks, 5);
    QVERIFY(document.Insert(kAcrossBlocks, "Rand"));
    // Not read from the document: that would pass every block through the
    // cache and write the edited one to the file.
    std::string before = text_;
    before.replace(kAcrossBlocks, 5, "Rand");
    const auto snapshot = SnapshotOf(document);
    // A search on threads reads the held blocks while they change.
    TextSearch during(snapshot, SearchRequest{"Nirgends", true, false, 0}, kUnit);
    std::promise<void> decided;
    during.SetDecided([&decided] { decided.set_value(); });
    if (during.StartThreads(3) == 0) {
        (void)RunByHand(during);
    }
    std::string after = before;
    const std::string inserted(count, '#');
    switch (change) {
        case Change::kInsert:
            QVERIFY(document.Insert(at, inserted));
            after.insert(at, inserted);
            break;
        case Change::kErase:
            document.Erase(at, count);
            after.erase(at, count);
            break;
        case Change::kCut:
            (void)document.Cut(at, count);
            after.erase(at, count);
            break;
        case Change::kAppend:
            Fill(document, inserted);
            after += inserted;
            break;
        case Change::kClear:
            document.Clear();
            after.clear();
            break;
    }
    decided.get_future().wait();
    QCOMPARE(during.Result().state, TextSearch::State::kNotFound);
    QCOMPARE(snapshot->Size(), before.size());
    std::string read(before.size(), '\0');
    QVERIFY(snapshot->Read(0, read.size(), read.data()));
    QVERIFY(read == before);
    TextSearch search(snapshot, SearchRequest{"Randgrenze", true, false, 0}, kUnit);
    QCOMPARE(FoundAt(RunByHand(search)), kAcrossBlocks);
    QVERIFY(document.Text() == after);
}

void TextSearchTest::foldingKeepsLengthAndFoldsUmlauts_data() {
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QByteArray>("folded");
    QTest::newRow("ASCII letters") << QByteArray("AbZz@[`{") << QByteArray("abzz@[`{");
    QTest::newRow("umlauts") << QByteArray("\xC3\x84\xC3\x96\xC3\x9C\xC3\xA4")
                             << QByteArray("\xC3\xA4\xC3\xB6\xC3\xBC\xC3\xA4");
    QTest::newRow("other letters after C3 stay")
        << QByteArray("\xC3\x9F\xC3\x89") << QByteArray("\xC3\x9F\xC3\x89");
    QTest::newRow("a tail byte without its lead stays")
        << QByteArray("x\x84\xC3") << QByteArray("x\x84\xC3");
}

void TextSearchTest::foldingKeepsLengthAndFoldsUmlauts() {
    QFETCH(QByteArray, text);
    QFETCH(QByteArray, folded);
    const std::string result = velgor::FoldCase(text.toStdString());
    QCOMPARE(QByteArray::fromStdString(result), folded);
}

// Cancelled after its first unit, a search takes no other.
void TextSearchTest::cancelledSearchStopsAtOnce() {
    TextSearch search(SnapshotOf(*document_), SearchRequest{"Nirgends", false, false, 0}, kUnit);
    QVERIFY(search.UnitCount() > 2);
    QVERIFY(search.Step());
    search.Cancel();
    QVERIFY(!search.Step());
    QCOMPARE(search.Result().state, TextSearch::State::kCancelled);
    QCOMPARE(search.UnitsDone(), std::size_t{1});
}

// What a run appends while a search runs is not searched: the search covers
// the text as it was, though the appends fill the last block, write it to
// the file and start new ones.
void TextSearchTest::appendsDuringASearchAreNotSearched() {
    TextSearch later(SnapshotOf(*document_), SearchRequest{"Nachtrag", true, false, 0}, kUnit);
    TextSearch end(SnapshotOf(*document_), SearchRequest{"Ende", true, false, 0}, kUnit);
    QVERIFY(later.Step());
    QVERIFY(end.Step());
    Fill(*document_, std::string(3 * kBlock, '-') + "Nachtrag");
    QCOMPARE(FoundAt(RunByHand(later)), kNoMatch);
    QCOMPARE(FoundAt(RunByHand(end)), kSize - 4);
    TextSearch after(SnapshotOf(*document_), SearchRequest{"Nachtrag", true, false, 0}, kUnit);
    QCOMPARE(FoundAt(RunByHand(after)), document_->Size() - 8);
}

// An edited block stays in memory between blocks in the file; a match
// across it and the file's next block is found, and the file's stale copy
// of the block is not read.
void TextSearchTest::editedBlockInMemoryIsSearched() {
    document_->Erase(kAcrossBlocks, 5);  // "Blockgrenze" becomes "grenze"
    document_->Insert(kAcrossBlocks, "Rand");
    const std::string now = document_->Text();
    TextSearch stale(SnapshotOf(*document_), SearchRequest{"Blockgrenze", true, false, 0}, kUnit);
    QCOMPARE(FoundAt(RunByHand(stale)), kNoMatch);
    TextSearch edited(SnapshotOf(*document_), SearchRequest{"Randgrenze", true, false, 0}, kUnit);
    QCOMPARE(FoundAt(RunByHand(edited)), kAcrossBlocks);
    QCOMPARE(now.find("Randgrenze"), kAcrossBlocks);
}

void TextSearchTest::editTrailFollowsAMatch_data() {
    QTest::addColumn<int>("kind");  // 0 told, 1 untold
    QTest::addColumn<qulonglong>("editAt");
    QTest::addColumn<qulonglong>("removed");
    QTest::addColumn<qulonglong>("inserted");
    QTest::addColumn<qulonglong>("expected");  // where the match at 100..110 stands now
    QTest::newRow("typing before moves it") << 0 << 10ULL << 0ULL << 3ULL << 103ULL;
    QTest::newRow("erasing before moves it back") << 0 << 10ULL << 4ULL << 0ULL << 96ULL;
    QTest::newRow("typing right before it moves it") << 0 << 100ULL << 0ULL << 1ULL << 101ULL;
    QTest::newRow("typing right after it leaves it") << 0 << 110ULL << 0ULL << 5ULL << 100ULL;
    QTest::newRow("typing inside makes it stale")
        << 0 << 105ULL << 0ULL << 1ULL << qulonglong{kNoMatch};
    QTest::newRow("erasing into it makes it stale")
        << 0 << 95ULL << 6ULL << 0ULL << qulonglong{kNoMatch};
    QTest::newRow("an untold change before makes it stale")
        << 1 << 50ULL << 0ULL << 0ULL << qulonglong{kNoMatch};
    QTest::newRow("an untold change after leaves it") << 1 << 110ULL << 0ULL << 0ULL << 100ULL;
}

void TextSearchTest::editTrailFollowsAMatch() {
    QFETCH(int, kind);
    QFETCH(qulonglong, editAt);
    QFETCH(qulonglong, removed);
    QFETCH(qulonglong, inserted);
    QFETCH(qulonglong, expected);
    EditTrail trail;
    if (kind == 0) {
        trail.Note(editAt, removed, inserted);
    } else {
        trail.NoteUntold(editAt);
    }
    std::size_t at = 100;
    const bool kept = trail.Map(at, 10);
    QCOMPARE(kept ? at : kNoMatch, expected);
}

// Where no thread can start, the caller's steps do all the work.
void TextSearchTest::searchWithoutThreadsRunsByHand() {
    TextSearch search(SnapshotOf(*document_), SearchRequest{"Ende", true, false, 0}, kUnit);
    {
        velgor::test::ThreadsRefused refused;
        QCOMPARE(search.StartThreads(3), 0U);
    }
    QCOMPARE(search.Result().state, TextSearch::State::kRunning);
    QCOMPARE(FoundAt(RunByHand(search)), kSize - 4);
}

QTEST_GUILESS_MAIN(TextSearchTest)
#include "tst_text_search.moc"
