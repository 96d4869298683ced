#pragma once

#include <QString>
#include <QStringDecoder>
#include <cstddef>
#include <string_view>
#include <utility>

namespace velgor {

// The text that Qt's text boxes hand to other programs (the clipboard, the
// primary selection, a drag), as QTextDocument::toPlainText makes it: every
// line break an LF, the report's CR LF included, and a no-break space a
// plain blank. The bytes come in pieces, UTF-8 split anywhere, and are
// decoded straight into the one string, converted there in place: no other
// copy of the whole text is made.
class PlainTextOut {
  public:
    // `bytes` in all: the string takes no more UTF-16 units than that.
    explicit PlainTextOut(std::size_t bytes);
    void Add(std::string_view piece);
    QString Take();

  private:
    void Convert(qsizetype from, qsizetype to);

    QString text_;
    QStringDecoder decoder_{QStringDecoder::Utf8};
    qsizetype length_ = 0;
    bool afterCr_ = false;  // the last unit kept is a CR, whose LF may follow
};

// The same text as UTF-8, for an asker that wants bytes: `bytes` converted
// in place (the text only ever shrinks); returns its new size.
std::size_t PlainUtf8InPlace(char* bytes, std::size_t size);

}  // namespace velgor
