// Byte positions as UTF-16 offsets, across the index's 64 KB stretches and
// after edits before and after what was counted.
#include <QTest>
#include <string>

#include "report_document.h"
#include "utf16_index.h"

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
void CheckEverywhere(const velgor::ReportDocument& document, const velgor::Utf16Index& index) {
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
        QCOMPARE(index.OffsetOf(position), offset);
        QCOMPARE(index.PositionOf(offset), position);
    }
    QCOMPARE(index.OffsetOf(document.Size()), QtOffsetOf(document, document.Size()));
    QCOMPARE(index.PositionOf(std::size_t{1} << 40), document.Size());
}

}  // namespace

class Utf16IndexTest : public QObject {
    Q_OBJECT

  private slots:
    void lines_data();
    void lines();
    void manyStretchesAndEdits();
    void typingNearTheStart();
};

void Utf16IndexTest::lines_data() {
    QTest::addColumn<QString>("text");
    QTest::newRow("ASCII") << QStringLiteral(" 12 =  2 * 2 * 3\r\n");
    QTest::newRow("umlauts") << QStringLiteral(
        "Z\u00e4hler l\u00e4uft \u00fcber\r\nGr\u00fc\u00dfe");
    QTest::newRow("three bytes") << QStringLiteral("\u2026 \u201eja\u201c");
    QTest::newRow("four bytes, two units") << QStringLiteral("a\U0001F600b\U0001F600");
}

void Utf16IndexTest::lines() {
    QFETCH(QString, text);
    velgor::ReportDocument document;
    QVERIFY(document.Append(text.toStdString()));
    const velgor::Utf16Index index(document);
    for (std::size_t position = 0; position <= document.Size(); ++position) {
        if (IsCharacterStart(document, position)) {
            const std::size_t offset = QtOffsetOf(document, position);
            QCOMPARE(index.OffsetOf(position), offset);
            QCOMPARE(index.PositionOf(offset), position);
        }
    }
    QCOMPARE(index.OffsetOf(document.Size()), static_cast<std::size_t>(text.size()));
    if (text.startsWith(QStringLiteral("a\U0001F600"))) {
        // Inside a pair of surrogates: the start of its character.
        QCOMPARE(index.PositionOf(2), std::size_t{1});
    }
}

void Utf16IndexTest::manyStretchesAndEdits() {
    // Some 300 KB, an umlaut on every line: several stretches of the index.
    std::string text;
    for (int line = 0; text.size() < std::size_t{300} * 1024; ++line) {
        text += " " + std::to_string(line) + " = l\xc3\xa4uft \xe2\x80\xa6 \xf0\x9f\x98\x80\r\n";
    }
    velgor::ReportDocument document;
    QVERIFY(document.Append(text));
    velgor::Utf16Index index(document);
    CheckEverywhere(document, index);

    // Edits told with their texts: the counts after them follow.
    const std::size_t middle = document.LineStart(document.LineCount() / 2);
    const std::string umlauts = "\xc3\xbc\xc3\xbc\xc3\xbc";
    QVERIFY(document.Insert(middle, umlauts));
    index.Replaced(middle, {}, umlauts);
    CheckEverywhere(document, index);
    const std::size_t from = document.LineStart(3);
    const std::size_t past = document.LineStart(document.LineOf(from + 70000));
    const std::string removed = document.Slice(from, past - from);  // across stretches
    document.Erase(from, removed.size());
    QVERIFY(document.Insert(from, "\xf0\x9f\x98\x80"));
    index.Replaced(from, removed, "\xf0\x9f\x98\x80");
    CheckEverywhere(document, index);
    const std::size_t line = document.LineStart(document.LineCount() - 5);
    const std::string gone = document.Slice(line, 4);
    document.Erase(line, 4);
    index.Replaced(line, gone, {});
    CheckEverywhere(document, index);

    // One told only by where it starts, and an append told not at all.
    document.Erase(10, document.LineStart(document.LineOf(80000)) - 10);
    index.ChangedFrom(10);
    CheckEverywhere(document, index);
    QVERIFY(document.Append("\xc3\xa4\xc3\xa4"));
    CheckEverywhere(document, index);
}

void Utf16IndexTest::typingNearTheStart() {
    // Keystrokes told one by one, with the whole text's count asked after
    // each, as a screen reader asks.
    std::string text;
    while (text.size() < std::size_t{400} * 1024) {
        text +=
            "Gr\xc3\xb6\xc3\x9f"
            "e \xe2\x80\xa6\r\n";
    }
    velgor::ReportDocument document;
    QVERIFY(document.Append(text));
    velgor::Utf16Index index(document);
    const std::size_t all = index.OffsetOf(document.Size());
    for (int key = 0; key < 20; ++key) {
        QVERIFY(document.Insert(2, "\xc3\xa4"));
        index.Replaced(2, {}, "\xc3\xa4");
        QCOMPARE(index.OffsetOf(document.Size()), all + key + 1);
    }
    CheckEverywhere(document, index);
}

QTEST_APPLESS_MAIN(Utf16IndexTest)
#include "tst_utf16_index.moc"
