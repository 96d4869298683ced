/*
 * Turns UTF-8 into text with LF line breaks and ordinary blanks, either as a QString built piece
 * by piece or within the caller's byte buffer. Add decodes each piece behind the text already kept
 * and Convert compacts it there at once, so length_ ends the finished text and whatever follows is
 * spare room. A CR at a piece's end waits under afterCr_ until the next unit or Take settles it.
 * Take comes last, as it moves the string out.
 */
#include "view/plain_text_out.h"

namespace velgor {

PlainTextOut::PlainTextOut(std::size_t bytes) {
    text_.resize(static_cast<qsizetype>(bytes));
}

void PlainTextOut::Add(std::string_view piece) {
    const auto size = static_cast<qsizetype>(piece.size());
    // A character split at the last piece's end comes out with this one.
    const qsizetype room = decoder_.requiredSpace(size);
    // requiredSpace is an upper bound, so even a string sized for the whole text may have to grow
    // here.
    if (text_.size() - length_ < room) {
        text_.resize(length_ + room);
    }
    QChar* start = text_.data() + length_;
    const QChar* end = decoder_.appendToBuffer(start, QByteArrayView(piece.data(), size));
    Convert(length_, length_ + (end - start));
}

void PlainTextOut::Convert(qsizetype from, qsizetype to) {
    QChar* units = text_.data();
    qsizetype kept = from;
    for (qsizetype i = from; i < to; ++i) {
        QChar unit = units[i];
        if (afterCr_) {
            afterCr_ = false;
            // The CR was kept as the last unit, perhaps by an earlier call, so kept - 1 may lie
            // just before `from`. A second CR in a row goes on below and opens a break of its own.
            units[kept - 1] = QLatin1Char('\n');
            if (unit == QLatin1Char('\n')) {
                continue;  // a CR LF, one LF now
            }
        }
        if (unit == QLatin1Char('\r')) {
            afterCr_ = true;
        } else if (unit == QChar::Nbsp) {
            unit = QLatin1Char(' ');
        } else if (unit == QChar::LineSeparator || unit == QChar::ParagraphSeparator) {
            unit = QLatin1Char('\n');
        }
        units[kept++] = unit;
    }
    length_ = kept;
}

QString PlainTextOut::Take() {
    if (afterCr_) {
        text_[length_ - 1] = QLatin1Char('\n');  // a CR alone is a line break too
        afterCr_ = false;
    }
    text_.resize(length_);
    return std::move(text_);
}

// Writing never overtakes reading, since each case keeps one byte for one to three read. A
// sequence cut off by the buffer's end matches no case and is copied as it is.
std::size_t PlainUtf8InPlace(char* bytes, std::size_t size) {
    std::size_t kept = 0;
    for (std::size_t i = 0; i < size; ++i) {
        const auto byte = static_cast<unsigned char>(bytes[i]);
        if (byte == '\r') {
            bytes[kept++] = '\n';
            if (i + 1 < size && bytes[i + 1] == '\n') {
                ++i;  // a CR LF, one LF now
            }
        } else if (byte == 0xC2 && i + 1 < size &&
                   static_cast<unsigned char>(bytes[i + 1]) == 0xA0) {
            bytes[kept++] = ' ';  // U+00A0, the no-break space
            ++i;
        } else if (byte == 0xE2 && i + 2 < size &&
                   static_cast<unsigned char>(bytes[i + 1]) == 0x80 &&
                   (static_cast<unsigned char>(bytes[i + 2]) & 0xFE) == 0xA8) {
            bytes[kept++] = '\n';  // U+2028 and U+2029, line and paragraph separators
            i += 2;
        } else {
            bytes[kept++] = bytes[i];
        }
    }
    return kept;
}

}  // namespace velgor
