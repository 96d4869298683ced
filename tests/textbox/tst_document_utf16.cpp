// The document's byte positions as UTF-16 offsets, across its 64 KB blocks
// and after edits before and after what was counted: inside a block that
// is not ASCII, splitting and merging blocks, cutting and putting back, and
// with blocks that the file holds and the cache has let go.
#include <QTemporaryDir>
#include <QTest>
#include <string>

#include "document/block_file.h"
#include "document/report_document.h"

namespace {

// UTF-16 units of the document's first `position` bytes, counted by Qt.
std::size_t QtOffsetOf(const velgor::ReportDocument& document, std::size_t position) {
    const std::string bytes = document.Slice(0, position);
    return static_cast<std::size_t>(
        QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size())).size());
}

bool IsCharacterStart(const velgor::ReportDocument& document, std::size_t position) {
    return position >= document.Size() ||
           (static_cast<unsigned char>(document.ByteAt(position)) & 0xC0U) != 0x80U;
}

// Every offset of the document checked both ways, at every 97th byte. Qt
// counts the units of each piece between two checked positions.
void CheckEverywhere(const velgor::ReportDocument& document) {
    std::size_t checked = 0;
    std::size_t offset = 0;
    for (std::size_t position = 0; position <= document.Size(); position += 97) {
        if (!IsCharacterStart(document, position)) {
            continue;
        }
        const std::string piece = document.Slice(checked, position - checked);
        offset += static_cast<std::size_t>(
            QString::fromUtf8(piece.data(), static_cast<qsizetype>(piece.size())).size());
        checked = position;
        QCOMPARE(document.Utf16OffsetOf(position), offset);
        QCOMPARE(document.PositionOfUtf16(offset), position);
    }
    QCOMPARE(document.Utf16OffsetOf(document.Size()), QtOffsetOf(document, document.Size()));
    QCOMPARE(document.PositionOfUtf16(std::size_t{1} << 40), document.Size());
}

constexpr std::size_t kBlock = velgor::ReportDocument::kBlockBytes;
const std::string kSmiley = "\xf0\x9f\x98\x80";  // four bytes, two units

enum class Text { kUmlautEveryLine, kAsciiButOneLine, kFourBytesAcrossBlocks };

// Some 400 KB of report lines, over several blocks.
std::string TextOf(Text kind) {
    std::string text;
    for (int line = 0; text.size() < std::size_t{400} * 1024; ++line) {
        text += " " + std::to_string(line) +
                (kind == Text::kUmlautEveryLine ? " = l\xc3\xa4uft\r\n" : " = 0^2 + 1^2\r\n");
    }
    if (kind == Text::kAsciiButOneLine) {
        text.replace(2 * kBlock + 100, 2, "\xc3\xbc");  // in the third block
    }
    if (kind == Text::kFourBytesAcrossBlocks) {
        // The first block's edge after its first two bytes: two units in two
        // bytes, yet not ASCII.
        text.replace(kBlock - 2, kSmiley.size(), kSmiley);
    }
    return text;
}

enum class Edit { kTypeUmlaut, kEraseInside, kPasteSplits, kEraseMerges, kCutAndPut, kReadAll };

void Apply(velgor::ReportDocument& document, Edit edit) {
    const std::size_t third = 2 * kBlock + 90;  // inside the third block, before its umlaut
    switch (edit) {
        case Edit::kTypeUmlaut:
            QVERIFY(document.Insert(third, "\xc3\xa4"));
            return;
        case Edit::kEraseInside:
            document.Erase(third, 20);
            return;
        case Edit::kPasteSplits: {
            std::string paste;
            while (paste.size() < 3 * kBlock) {
                paste += "\xc3\x9f" + kSmiley + "x";
            }
            QVERIFY(document.Insert(third, paste));
            return;
        }
        case Edit::kEraseMerges:
            document.Erase(kBlock + 10, 2 * kBlock);  // leaves two part blocks, merged
            return;
        case Edit::kCutAndPut: {
            velgor::CutText cut = document.Cut(kBlock / 2, 2 * kBlock);
            QVERIFY(document.Insert(kBlock / 2, kSmiley));
            QVERIFY(document.Put(kBlock / 2 + kSmiley.size(), cut));
            return;
        }
        case Edit::kReadAll:
            // With the file, every block passes the cache and most leave it
            // again; the counts stay with the blocks.
            (void)document.Text();
            return;
    }
}

}  // namespace

class DocumentUtf16Test : public QObject {
    Q_OBJECT

  private slots:
    void lines_data();
    void lines();
    void manyStretchesAndEdits();
    void typingNearTheStart();
    void countsAfterAnEdit_data();
    void countsAfterAnEdit();
};

void DocumentUtf16Test::lines_data() {
    QTest::addColumn<QString>("text");
    QTest::newRow("ASCII") << QStringLiteral(" 12 =  2 * 2 * 3\r\n");
    QTest::newRow("umlauts") << QStringLiteral(
        "Z\u00e4hler l\u00e4uft \u00fcber\r\nGr\u00fc\u00dfe");
    QTest::newRow("three bytes") << QStringLiteral("\u2026 \u201eja\u201c");
    QTest::newRow("four bytes, two units") << QStringLiteral("a\U0001F600b\U0001F600");
}

void DocumentUtf16Test::lines() {
    QFETCH(QString, text);
    velgor::ReportDocument document;
    QVERIFY(document.Append(text.toStdString()));
    for (std::size_t position = 0; position <= document.Size(); ++position) {
        if (IsCharacterStart(document, position)) {
            const std::size_t offset = QtOffsetOf(document, position);
            QCOMPARE(document.Utf16OffsetOf(position), offset);
            QCOMPARE(document.PositionOfUtf16(offset), position);
        }
    }
    QCOMPARE(document.Utf16OffsetOf(document.Size()), static_cast<std::size_t>(text.size()));
    if (text.startsWith(QStringLiteral("a\U0001F600"))) {
        // Inside a pair of surrogates: the start of its character.
        QCOMPARE(document.PositionOfUtf16(2), std::size_t{1});
    }
}

void DocumentUtf16Test::manyStretchesAndEdits() {
    // Some 300 KB, an umlaut on every line: several blocks.
    std::string text;
    for (int line = 0; text.size() < std::size_t{300} * 1024; ++line) {
        text += " " + std::to_string(line) + " = l\xc3\xa4uft \xe2\x80\xa6 \xf0\x9f\x98\x80\r\n";
    }
    velgor::ReportDocument document;
    QVERIFY(document.Append(text));
    CheckEverywhere(document);

    // Edits: the counts after them follow.
    const std::size_t middle = document.LineStart(document.LineCount() / 2);
    const std::string umlauts = "\xc3\xbc\xc3\xbc\xc3\xbc";
    QVERIFY(document.Insert(middle, umlauts));
    CheckEverywhere(document);
    const std::size_t from = document.LineStart(3);
    const std::size_t past = document.LineStart(document.LineOf(from + 70000));
    document.Erase(from, past - from);  // across blocks
    QVERIFY(document.Insert(from, "\xf0\x9f\x98\x80"));
    CheckEverywhere(document);
    const std::size_t line = document.LineStart(document.LineCount() - 5);
    document.Erase(line, 4);
    CheckEverywhere(document);

    // An erase of several blocks, and an append.
    document.Erase(10, document.LineStart(document.LineOf(80000)) - 10);
    CheckEverywhere(document);
    QVERIFY(document.Append("\xc3\xa4\xc3\xa4"));
    CheckEverywhere(document);
}

void DocumentUtf16Test::typingNearTheStart() {
    // Keystrokes one by one, with the whole text's count asked after each,
    // as a screen reader asks.
    std::string text;
    while (text.size() < std::size_t{400} * 1024) {
        text +=
            "Gr\xc3\xb6\xc3\x9f"
            "e \xe2\x80\xa6\r\n";
    }
    velgor::ReportDocument document;
    QVERIFY(document.Append(text));
    const std::size_t all = document.Utf16OffsetOf(document.Size());
    for (int key = 0; key < 20; ++key) {
        QVERIFY(document.Insert(2, "\xc3\xa4"));
        QCOMPARE(document.Utf16OffsetOf(document.Size()), all + key + 1);
    }
    CheckEverywhere(document);
}

void DocumentUtf16Test::countsAfterAnEdit_data() {
    QTest::addColumn<Text>("text");
    QTest::addColumn<bool>("withFile");  // of four cached blocks
    QTest::addColumn<Edit>("edit");
    const auto row = [](const char* reason, Text text, bool withFile, Edit edit) {
        QTest::newRow(reason) << text << withFile << edit;
    };
    row("typing an umlaut in a block that has some", Text::kUmlautEveryLine, false,
        Edit::kTypeUmlaut);
    row("typing an umlaut in an ASCII block", Text::kAsciiButOneLine, false, Edit::kTypeUmlaut);
    row("erasing an umlaut's neighbours", Text::kAsciiButOneLine, false, Edit::kEraseInside);
    row("a paste that splits its block", Text::kUmlautEveryLine, false, Edit::kPasteSplits);
    row("an erase whose neighbours merge", Text::kUmlautEveryLine, false, Edit::kEraseMerges);
    row("a cut, a character and the cut put back", Text::kUmlautEveryLine, false, Edit::kCutAndPut);
    row("a four-byte character across a block edge", Text::kFourBytesAcrossBlocks, false,
        Edit::kTypeUmlaut);
    row("on file, typing in a block let go", Text::kAsciiButOneLine, true, Edit::kTypeUmlaut);
    row("on file, a paste that splits", Text::kUmlautEveryLine, true, Edit::kPasteSplits);
    row("on file, an erase whose neighbours merge", Text::kUmlautEveryLine, true,
        Edit::kEraseMerges);
    row("on file, a cut put back", Text::kAsciiButOneLine, true, Edit::kCutAndPut);
    row("on file, every block through the cache", Text::kUmlautEveryLine, true, Edit::kReadAll);
    row("on file, a four-byte character across a block edge", Text::kFourBytesAcrossBlocks, true,
        Edit::kReadAll);
}

// Counted before the edit, so that a count kept past its block's change
// shows; then checked everywhere after it.
void DocumentUtf16Test::countsAfterAnEdit() {
    QFETCH(Text, text);
    QFETCH(bool, withFile);
    QFETCH(Edit, edit);
    const QTemporaryDir directory;
    velgor::ReportDocument document;
    if (withFile) {
        document.UseFile(velgor::OpenBlockFile({directory.path().toStdString()}), 4);
        QVERIFY(document.File() != nullptr);
    }
    QVERIFY(document.Append(TextOf(text)));
    CheckEverywhere(document);
    Apply(document, edit);
    CheckEverywhere(document);
    const std::size_t smiley = document.Text().find(kSmiley);
    if (smiley != std::string::npos) {
        // Inside its pair of surrogates: the start of the character.
        QCOMPARE(document.PositionOfUtf16(document.Utf16OffsetOf(smiley) + 1), smiley);
    }
}

QTEST_APPLESS_MAIN(DocumentUtf16Test)
#include "tst_document_utf16.moc"
