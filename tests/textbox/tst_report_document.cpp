// The report box's text store: appends in chunks, edits anywhere, the line
// index across block borders, CR LF pairs that chunks and edits bring
// together or apart, the size limit. Each case runs twice: with the text in
// memory, and with it in a block file and a cache so small that every case
// reads blocks back from the file.
#include <QTemporaryDir>
#include <QTest>
#include <random>
#include <string>
#include <vector>

#include "document/report_document.h"
#include "textbox_test_support.h"

using velgor::ReportDocument;

Q_DECLARE_METATYPE(std::string)

namespace {

constexpr std::size_t kBlock = ReportDocument::kBlockBytes;

struct Line {
    std::size_t start;
    std::size_t end;
};

// Lines as the report box means them, worked out the slow way: LF ends a
// line, a CR just before it belongs to the break, and so does a CR at the
// very end of the text.
std::vector<Line> LinesOf(const std::string& text) {
    std::vector<Line> lines;
    std::size_t start = 0;
    for (std::size_t at = 0; at < text.size(); ++at) {
        if (text[at] == '\n') {
            const bool pair = at > start && text[at - 1] == '\r';
            lines.push_back({start, pair ? at - 1 : at});
            start = at + 1;
        }
    }
    const bool openPair = text.size() > start && text.back() == '\r';
    lines.push_back({start, openPair ? text.size() - 1 : text.size()});
    return lines;
}

// The document holds `text` and indexes its lines as LinesOf does.
QString Mismatch(const ReportDocument& document, const std::string& text) {
    if (document.Text() != text) {
        return QStringLiteral("text differs (size %1, expected %2)")
            .arg(document.Size())
            .arg(text.size());
    }
    if (document.Size() != text.size()) {
        return QStringLiteral("size %1, expected %2").arg(document.Size()).arg(text.size());
    }
    const std::vector<Line> lines = LinesOf(text);
    if (document.LineCount() != lines.size()) {
        return QStringLiteral("%1 lines, expected %2").arg(document.LineCount()).arg(lines.size());
    }
    for (std::size_t line = 0; line < lines.size(); ++line) {
        if (document.LineStart(line) != lines[line].start ||
            document.LineEnd(line) != lines[line].end) {
            return QStringLiteral("line %1 is %2..%3, expected %4..%5")
                .arg(line)
                .arg(document.LineStart(line))
                .arg(document.LineEnd(line))
                .arg(lines[line].start)
                .arg(lines[line].end);
        }
        if (document.LineOf(lines[line].start) != line ||
            document.LineOf(lines[line].end) != line) {
            return QStringLiteral("LineOf is wrong for line %1").arg(line);
        }
    }
    return {};
}

// Report-like lines from `first` on, about `bytes` of them.
std::string ReportLines(int first, std::size_t bytes) {
    std::string text;
    for (int n = first; text.size() < bytes; ++n) {
        text +=
            " " + std::to_string(n) + " =  " + std::to_string(n) + "\r\n        = Summe von\r\n";
    }
    return text;
}

void AppendInChunks(ReportDocument& document, const std::string& text, std::size_t chunk) {
    for (std::size_t at = 0; at < text.size(); at += chunk) {
        QVERIFY(document.Append(std::string_view(text).substr(at, chunk)));
    }
}

}  // namespace

class ReportDocumentTest : public QObject {
    Q_OBJECT

    ReportDocument NewDocument() { return velgor::test::DocumentForStorage(directory_); }

    QTemporaryDir directory_;

  private slots:
    void initTestCase_data();
    void appendsInChunksKeepTheLines_data();
    void appendsInChunksKeepTheLines();
    void crAtABlockEndPairsWithTheNextLf();
    void edits_data();
    void edits();
    void editsAcrossBlockBordersKeepTheIndex();
    void cutsAndPutsKeepTheIndex();
    void eraseThatJoinsCrAndLfMakesOneBreak();
    void limit();
};

void ReportDocumentTest::initTestCase_data() {
    velgor::test::AddStorageRows();
}

void ReportDocumentTest::appendsInChunksKeepTheLines_data() {
    QTest::addColumn<std::size_t>("bytes");
    QTest::addColumn<std::size_t>("chunk");
    QTest::newRow("one small piece") << std::size_t{200} << std::size_t{1000};
    QTest::newRow("byte by byte over a block border") << kBlock + 300 << std::size_t{1};
    QTest::newRow("odd chunks over several blocks") << 5 * kBlock << std::size_t{7919};
    QTest::newRow("chunks of a block") << 4 * kBlock << kBlock;
    QTest::newRow("one piece of many blocks") << 6 * kBlock << 6 * kBlock + 100;
}

void ReportDocumentTest::appendsInChunksKeepTheLines() {
    QFETCH(std::size_t, bytes);
    QFETCH(std::size_t, chunk);
    const std::string text = ReportLines(1, bytes);
    ReportDocument document = NewDocument();
    AppendInChunks(document, text, chunk);
    const QString mismatch = Mismatch(document, text);
    QVERIFY2(mismatch.isEmpty(), qPrintable(mismatch));
    QVERIFY(velgor::test::DocumentProbe::BlockCount(document) >= text.size() / (kBlock + 1));
}

void ReportDocumentTest::crAtABlockEndPairsWithTheNextLf() {
    // The CR is the last byte that fits the first block; its LF comes in
    // the next append and must not start a line of its own.
    ReportDocument document = NewDocument();
    std::string text(kBlock - 1, 'x');
    text += '\r';
    QVERIFY(document.Append(text));
    QCOMPARE(document.LineCount(), std::size_t{1});
    QCOMPARE(document.LineEnd(0), kBlock - 1);  // the lone CR is the start of a break
    QVERIFY(document.Append("\nnext"));
    text += "\nnext";
    const QString mismatch = Mismatch(document, text);
    QVERIFY2(mismatch.isEmpty(), qPrintable(mismatch));
    QCOMPARE(document.LineStart(1), kBlock + 1);
    // An insertion right behind the pair lands in the second line.
    QVERIFY(document.Insert(kBlock + 1, "A"));
    QCOMPARE(document.LineText(1), std::string("Anext"));
}

void ReportDocumentTest::edits_data() {
    QTest::addColumn<std::string>("before");
    QTest::addColumn<bool>("insert");
    QTest::addColumn<std::size_t>("at");
    QTest::addColumn<std::string>("bytes");  // inserted; for an erase its length counts
    QTest::addColumn<std::string>("after");

    const std::string two = "ab\r\ncd";
    QTest::newRow("insert at the start")
        << two << true << std::size_t{0} << std::string("X") << std::string("Xab\r\ncd");
    QTest::newRow("insert in the middle of a line")
        << two << true << std::size_t{1} << std::string("X") << std::string("aXb\r\ncd");
    QTest::newRow("insert a line break")
        << two << true << std::size_t{5} << std::string("\r\n") << std::string("ab\r\nc\r\nd");
    QTest::newRow("insert at the end")
        << two << true << std::size_t{6} << std::string("e\r\n") << std::string("ab\r\ncde\r\n");
    QTest::newRow("insert into the empty text") << std::string() << true << std::size_t{0}
                                                << std::string("\u00e4") << std::string("\u00e4");
    QTest::newRow("erase the first byte")
        << two << false << std::size_t{0} << std::string("1") << std::string("b\r\ncd");
    QTest::newRow("erase a line break")
        << two << false << std::size_t{2} << std::string("12") << std::string("abcd");
    QTest::newRow("erase the end")
        << two << false << std::size_t{4} << std::string("12") << std::string("ab\r\n");
    QTest::newRow("erase everything")
        << two << false << std::size_t{0} << std::string("123456") << std::string();
    QTest::newRow("erase past the end")
        << two << false << std::size_t{5} << std::string("123") << std::string("ab\r\nc");
}

void ReportDocumentTest::edits() {
    QFETCH(std::string, before);
    QFETCH(bool, insert);
    QFETCH(std::size_t, at);
    QFETCH(std::string, bytes);
    QFETCH(std::string, after);

    ReportDocument document = NewDocument();
    QVERIFY(document.Append(before));
    if (insert) {
        QVERIFY(document.Insert(at, bytes));
    } else {
        document.Erase(at, bytes.size());
    }
    const QString mismatch = Mismatch(document, after);
    QVERIFY2(mismatch.isEmpty(), qPrintable(mismatch));
}

void ReportDocumentTest::editsAcrossBlockBordersKeepTheIndex() {
    // Random edits on a report of several blocks, held against a plain
    // string: inserts of up to three blocks (which split blocks), erases
    // across borders (which empty and merge them), at the start, in the
    // middle and at the end.
    std::string text = ReportLines(1, 4 * kBlock);
    ReportDocument document = NewDocument();
    AppendInChunks(document, text, 4096);
    std::mt19937 random(7);
    const std::vector<std::string> pieces = {"x", "\r\n", "\u00e4\u00f6", "ab\r\ncd\r\n",
                                             ReportLines(90000, 3 * kBlock)};
    for (int round = 0; round < 200; ++round) {
        const int where = round % 4;  // start, end, and twice somewhere
        std::size_t at = where == 0 ? 0
                         : where == 1
                             ? text.size()
                             : std::uniform_int_distribution<std::size_t>(0, text.size())(random);
        if (round % 3 != 0) {
            const std::string& piece = pieces[static_cast<std::size_t>(round) % pieces.size()];
            // Never between a CR and its LF: the caret cannot stand there.
            if (at > 0 && at < text.size() && text[at - 1] == '\r' && text[at] == '\n') {
                ++at;
            }
            QVERIFY(document.Insert(at, piece));
            text.insert(at, piece);
        } else {
            const std::size_t count =
                std::uniform_int_distribution<std::size_t>(0, 2 * kBlock)(random);
            document.Erase(at, count);
            text.erase(std::min(at, text.size()), count);
        }
        const QString mismatch = Mismatch(document, text);
        QVERIFY2(mismatch.isEmpty(),
                 qPrintable(QStringLiteral("round %1: ").arg(round) + mismatch));
    }
}

void ReportDocumentTest::cutsAndPutsKeepTheIndex() {
    // Stretches cut out whole and put back elsewhere, as undo, redo and a
    // large drag do, between inserts that change the blocks around them,
    // held against a plain string. A stretch cut before the document was
    // emptied is not taken back.
    std::string text = ReportLines(1, 12 * kBlock);
    ReportDocument document = NewDocument();
    AppendInChunks(document, text, 4096);
    std::mt19937 random(11);
    const auto anywhere = [&] {
        std::size_t at = std::uniform_int_distribution<std::size_t>(0, text.size())(random);
        if (at > 0 && at < text.size() && text[at - 1] == '\r' && text[at] == '\n') {
            ++at;  // the caret never stands inside a line break
        }
        return at;
    };
    for (int round = 0; round < 60; ++round) {
        const std::size_t from = anywhere();
        const std::size_t count = std::uniform_int_distribution<std::size_t>(0, 5 * kBlock)(random);
        velgor::CutText cut = document.Cut(from, count);
        const std::string taken = text.substr(from, count);
        text.erase(from, count);
        QCOMPARE(cut.Size(), taken.size());
        QString mismatch = Mismatch(document, text);
        QVERIFY2(mismatch.isEmpty(), qPrintable(QStringLiteral("cut %1: ").arg(round) + mismatch));
        if (round % 3 == 0) {
            const std::size_t at = anywhere();
            QVERIFY(document.Insert(at, "\u00e4\r\n"));
            text.insert(at, "\u00e4\r\n");
        }
        const std::size_t to = round % 4 == 0 ? text.size() : anywhere();
        QVERIFY(document.Put(to, cut));
        QVERIFY(cut.IsEmpty());
        text.insert(to, taken);
        mismatch = Mismatch(document, text);
        QVERIFY2(mismatch.isEmpty(), qPrintable(QStringLiteral("put %1: ").arg(round) + mismatch));
    }
    velgor::CutText everything = document.Cut(0, text.size());
    QVERIFY(document.IsEmpty());
    QVERIFY(document.Put(0, everything));
    QVERIFY(Mismatch(document, text).isEmpty());
    velgor::CutText stale = document.Cut(0, kBlock);
    document.Clear();
    QVERIFY(!document.Put(0, stale));
    QVERIFY(document.IsEmpty());
}

void ReportDocumentTest::eraseThatJoinsCrAndLfMakesOneBreak() {
    // "a\r" then, a block later, "\n": erasing what lies between makes the
    // two one line break, whichever blocks they were in.
    ReportDocument document = NewDocument();
    std::string text = "a\r" + std::string(2 * kBlock, 'y') + "\nb";
    AppendInChunks(document, text, 1000);
    QCOMPARE(document.LineCount(), std::size_t{2});
    document.Erase(2, 2 * kBlock);
    text.erase(2, 2 * kBlock);
    const QString mismatch = Mismatch(document, text);
    QVERIFY2(mismatch.isEmpty(), qPrintable(mismatch));
    QCOMPARE(document.LineText(0), std::string("a"));
    QCOMPARE(document.LineText(1), std::string("b"));
}

void ReportDocumentTest::limit() {
    ReportDocument document = NewDocument();
    document.SetLimit(10);
    QVERIFY(document.Append("12345"));
    QVERIFY(!document.Append("678901"));  // would make 11
    QCOMPARE(document.Text(), std::string("12345"));
    QVERIFY(!document.Insert(0, "abcdef"));
    QCOMPARE(document.Text(), std::string("12345"));
    QVERIFY(document.Insert(0, "abcde"));  // exactly full
    QVERIFY(!document.Fits(1));
    QVERIFY(!document.Append("x"));
    document.Erase(0, 1);
    QVERIFY(document.Fits(1));
    QVERIFY(document.Append("x"));
    QCOMPARE(document.Text(), std::string("bcde12345x"));
    document.Clear();
    QCOMPARE(document.Limit(), std::size_t{10});  // emptying keeps the limit
    QVERIFY(!document.Append(std::string(11, 'z')));
    QVERIFY(document.IsEmpty());
}

QTEST_APPLESS_MAIN(ReportDocumentTest)
#include "tst_report_document.moc"
