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

// Every offset of the document checked both ways, at every 97th byte.
void CheckEverywhere(const velgor::ReportDocument& document, const velgor::Utf16Index& index) {
    for (std::size_t position = 0; position <= document.Size(); position += 97) {
        if (!IsCharacterStart(document, position)) {
            continue;
        }
        const std::size_t offset = QtOffsetOf(document, position);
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

    // An edit in the middle, told: the counts after it follow.
    const std::size_t middle = document.LineStart(document.LineCount() / 2);
    QVERIFY(document.Insert(middle, "\xc3\xbc\xc3\xbc\xc3\xbc"));
    index.ChangedFrom(middle);
    CheckEverywhere(document, index);
    const std::size_t past = document.LineStart(document.LineOf(70000));
    document.Erase(10, past - 10);  // across a stretch's end
    index.ChangedFrom(10);
    CheckEverywhere(document, index);
    QVERIFY(document.Append("\xc3\xa4\xc3\xa4"));  // appends need no telling
    CheckEverywhere(document, index);
}

QTEST_APPLESS_MAIN(Utf16IndexTest)
#include "tst_utf16_index.moc"
