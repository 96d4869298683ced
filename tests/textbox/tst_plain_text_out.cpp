// The text handed to other programs, made from the report's bytes in pieces:
// wherever the pieces split the bytes (a CR LF, a character of several
// bytes), it is what QTextDocument::toPlainText gives for the same text.
#include <QTest>
#include <QTextDocument>
#include <string>

#include "view/plain_text_out.h"

class PlainTextOutTest : public QObject {
    Q_OBJECT

  private slots:
    void likeQtsPlainText_data();
    void likeQtsPlainText();
    void asBytesLikeQtsPlainText_data() { likeQtsPlainText_data(); }
    void asBytesLikeQtsPlainText();
};

void PlainTextOutTest::likeQtsPlainText_data() {
    QTest::addColumn<QString>("text");  // as the report box holds it
    QTest::newRow("CR LF") << QStringLiteral("ab\r\ncd\r\n\r\nef\r\n");
    QTest::newRow("CR alone at the end") << QStringLiteral("ab\r");
    QTest::newRow("CR CR LF") << QStringLiteral("a\r\r\nb");
    QTest::newRow("LF alone") << QStringLiteral("a\nb");
    QTest::newRow("no-break spaces") << QStringLiteral("1\u00a0000\u00a0\u00a0x");
    QTest::newRow("umlauts, a thin space, an emoji")
        << QStringLiteral("l\u00e4uft\u2009\U0001F600\r\n\u20ac");
    QTest::newRow("line and paragraph separators") << QStringLiteral("a\u2028b\u2029c");
    QTest::newRow("empty") << QString();
}

void PlainTextOutTest::likeQtsPlainText() {
    QFETCH(QString, text);
    QTextDocument document;
    document.setPlainText(text);
    const QString expected = document.toPlainText();
    const QByteArray utf8 = text.toUtf8();
    const std::string_view bytes(utf8.constData(), static_cast<std::size_t>(utf8.size()));
    // Whole, split once at every byte, and byte by byte.
    for (std::size_t split = 0; split <= bytes.size() + 1; ++split) {
        velgor::PlainTextOut out(bytes.size());
        if (split <= bytes.size()) {
            out.Add(bytes.substr(0, split));
            out.Add(bytes.substr(split));
        } else {
            for (std::size_t at = 0; at < bytes.size(); ++at) {
                out.Add(bytes.substr(at, 1));
            }
        }
        QCOMPARE(out.Take(), expected);
    }
}

// Another program that asks for bytes gets the same text as UTF-8.
void PlainTextOutTest::asBytesLikeQtsPlainText() {
    QFETCH(QString, text);
    QTextDocument document;
    document.setPlainText(text);
    QByteArray bytes = text.toUtf8();
    const std::size_t size =
        velgor::PlainUtf8InPlace(bytes.data(), static_cast<std::size_t>(bytes.size()));
    bytes.resize(static_cast<qsizetype>(size));
    QCOMPARE(bytes, document.toPlainText().toUtf8());
}

QTEST_APPLESS_MAIN(PlainTextOutTest)
#include "tst_plain_text_out.moc"
