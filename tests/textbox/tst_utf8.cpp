// The text box's UTF-8 rules, byte by byte: ASCII, characters of two,
// three and four bytes, stray continuation bytes and sequences cut short by
// a missing byte or by the end of the buffer.
#include <QTest>
#include <algorithm>
#include <string_view>

#include "document/utf8.h"

namespace {

// Checks the velgor::utf8 functions against tables of bytes. Qt Test calls a _data slot first and
// then runs the slot of the same name once per row, and QFETCH finds the values by column name and
// type. Expected lengths, code points and positions are written out in the rows, while the UTF-16
// counts are held against QString::fromUtf8. View lends the row's bytes without copying them, so
// the QByteArray must outlive it.
std::string_view View(const QByteArray& bytes) {
    return {bytes.constData(), static_cast<std::size_t>(bytes.size())};
}

}  // namespace

class Utf8Test : public QObject {
    Q_OBJECT

  private slots:
    void sequenceLength_data();
    void sequenceLength();
    void decode_data();
    void decode();
    void steps_data();
    void steps();
    void utf16Units_data();
    void utf16Units();
};

void Utf8Test::sequenceLength_data() {
    QTest::addColumn<int>("lead");
    QTest::addColumn<int>("length");
    QTest::addColumn<bool>("continuation");
    QTest::newRow("NUL") << 0x00 << 1 << false;
    QTest::newRow("DEL") << 0x7F << 1 << false;
    // A continuation byte has length 1 although it starts no character, so a walk by lengths still
    // moves on when it meets a stray one.
    QTest::newRow("first continuation") << 0x80 << 1 << true;
    QTest::newRow("last continuation") << 0xBF << 1 << true;
    QTest::newRow("first of two") << 0xC2 << 2 << false;
    QTest::newRow("last of two") << 0xDF << 2 << false;
    QTest::newRow("first of three") << 0xE0 << 3 << false;
    QTest::newRow("last of three") << 0xEF << 3 << false;
    QTest::newRow("first of four") << 0xF0 << 4 << false;
    // The length follows from the high bits alone: 0xF7 is 11110111, four ones and a zero, so 4.
    // 0xF8 has five ones and falls back to 1.
    QTest::newRow("last of four") << 0xF7 << 4 << false;
    QTest::newRow("never a lead F8") << 0xF8 << 1 << false;
    QTest::newRow("never a lead FF") << 0xFF << 1 << false;
}

void Utf8Test::sequenceLength() {
    QFETCH(int, lead);
    QFETCH(int, length);
    QFETCH(bool, continuation);
    // Where char is signed, 0x80 and above turn negative here, so the ASCII check below compares
    // the int and not this byte.
    const auto byte = static_cast<char>(lead);
    QCOMPARE(velgor::utf8::SequenceLength(byte), static_cast<std::size_t>(length));
    QCOMPARE(velgor::utf8::IsContinuation(byte), continuation);
    QCOMPARE(velgor::utf8::IsAscii(byte), lead < 0x80);
}

void Utf8Test::decode_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("at");
    QTest::addColumn<uint>("code");
    QTest::addColumn<int>("length");
    QTest::newRow("ASCII") << QByteArray("Az") << 1 << uint{'z'} << 1;
    QTest::newRow("two bytes") << QByteArray("x\xC3\xA4y") << 1 << 0xE4U << 2;
    // The payload bits are 2, 2 and 0x2C: 0x2000 + 0x80 + 0x2C = 0x20AC.
    QTest::newRow("three bytes") << QByteArray("\xE2\x82\xAC") << 0 << 0x20ACU << 3;
    QTest::newRow("four bytes") << QByteArray("\xF0\x9F\x98\x80") << 0 << 0x1F600U << 4;
    QTest::newRow("stray continuation") << QByteArray("a\x80") << 1 << 0xFFFDU << 1;
    // Length 1, not 2: the z is no continuation byte and must be left to be decoded as a character
    // of its own.
    QTest::newRow("continuation missing") << QByteArray("\xC3z") << 0 << 0xFFFDU << 1;
    QTest::newRow("three cut by the end") << QByteArray("\xE2\x82") << 0 << 0xFFFDU << 1;
    QTest::newRow("four cut by the end") << QByteArray("\xF0\x9F\x98") << 0 << 0xFFFDU << 1;
    QTest::newRow("never a lead") << QByteArray("\xFF\x80\x80") << 0 << 0xFFFDU << 1;
}

void Utf8Test::decode() {
    QFETCH(QByteArray, bytes);
    QFETCH(int, at);
    QFETCH(uint, code);
    QFETCH(int, length);
    char32_t decoded = 0;
    QCOMPARE(velgor::utf8::Decode(View(bytes), static_cast<std::size_t>(at), decoded),
             static_cast<std::size_t>(length));
    QCOMPARE(static_cast<uint>(decoded), code);
}

void Utf8Test::steps_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("at");
    QTest::addColumn<int>("forward");
    QTest::addColumn<int>("back");
    QTest::newRow("ASCII stays") << QByteArray("abc") << 1 << 1 << 1;
    QTest::newRow("inside two") << QByteArray("a\xC3\xA4z") << 2 << 3 << 1;
    QTest::newRow("inside three") << QByteArray("\xE2\x82\xAC!") << 1 << 3 << 0;
    QTest::newRow("last of four") << QByteArray("\xF0\x9F\x98\x80") << 3 << 4 << 0;
    // Going back from 1 finds another continuation byte at 0 and has to stop there, at the lower
    // bound, without having met a start.
    QTest::newRow("stray at the start") << QByteArray("\x80\x80z") << 1 << 2 << 0;
    QTest::newRow("cut at the end") << QByteArray("z\xF0\x9F\x98") << 2 << 4 << 1;
}

void Utf8Test::steps() {
    QFETCH(QByteArray, bytes);
    QFETCH(int, at);
    QFETCH(int, forward);
    QFETCH(int, back);
    // The stepping functions read through a callable from index to byte, so they need no
    // contiguous buffer.
    auto byteAt = [&bytes](std::size_t i) { return bytes[static_cast<qsizetype>(i)]; };
    const auto size = static_cast<std::size_t>(bytes.size());
    const auto from = static_cast<std::size_t>(at);
    // The upper bound is exclusive and may itself be the result: in the row cut at the end, 2
    // steps on to 4, the size.
    QCOMPARE(velgor::utf8::ForwardToStart(byteAt, from, size), static_cast<std::size_t>(forward));
    QCOMPARE(velgor::utf8::BackToStart(byteAt, from, 0), static_cast<std::size_t>(back));
    // Neither steps past the bounds it is given.
    QCOMPARE(velgor::utf8::ForwardToStart(byteAt, from, from), from);
    QCOMPARE(velgor::utf8::BackToStart(byteAt, from, from), from);
}

void Utf8Test::utf16Units_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("ASCII") << QByteArray("1 = 1^2\r\n");
    QTest::newRow("umlauts") << QByteArray("\xC3\xA4\xC3\xB6\xC3\xBC\xC3\x9F");
    QTest::newRow("three bytes") << QByteArray("\xE2\x82\xAC \xE2\x80\xA8");
    QTest::newRow("four bytes") << QByteArray("\xF0\x9F\x98\x80x\xF0\x90\x80\x80");
    // CountUtf16 takes eight bytes at a time: ASCII words, and a character
    // cut by a word's edge.
    QTest::newRow("ASCII over several words") << QByteArray(" 12345 = 0^2 + 12345^2\r\n");
    // The first C3 is byte 7 and its A4 is byte 8, so the edge of the first eight bytes runs
    // between them. The literal is split because a digit right after \xA4 would be read as part of
    // the escape.
    QTest::newRow("an umlaut across a word's edge") << QByteArray(
        "1234567\xC3\xA4"
        "1234567\xF0\x9F\x98\x80 ok");
}

void Utf8Test::utf16Units() {
    QFETCH(QByteArray, bytes);
    std::size_t units = 0;
    // The units are summed byte by byte, so the bytes of one character must together give 1, or 2
    // for a four-byte character, which is a surrogate pair in UTF-16.
    for (const char byte : bytes) {
        units += velgor::utf8::Utf16Units(byte);
    }
    QCOMPARE(units, static_cast<std::size_t>(QString::fromUtf8(bytes).size()));
    const velgor::utf8::Utf16Count count =
        velgor::utf8::CountUtf16(std::string_view(bytes.constData(), bytes.size()));
    QCOMPARE(count.units, units);
    // For the empty row none_of is true, so CountUtf16 must call no bytes at all ASCII.
    const bool ascii = std::none_of(bytes.begin(), bytes.end(), [](char byte) {
        return (static_cast<unsigned char>(byte) & 0x80U) != 0;
    });
    QCOMPARE(count.ascii, ascii);
}

// Nothing here needs an event loop or a window, so no application object is created.
QTEST_APPLESS_MAIN(Utf8Test)
#include "tst_utf8.moc"
