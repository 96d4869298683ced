#include "editor/caret_steps.h"

#include <QChar>
#include <algorithm>
#include <string>
#include <string_view>

#include "document/report_document.h"
#include "document/utf8.h"
#include "editor/line_reader.h"

namespace velgor {

namespace {

enum class Kind { Word, Blank, Break, Other };

auto ByteReader(const ReportDocument& document) {
    return [&document](std::size_t at) { return document.ByteAt(at); };
}

Kind KindOf(char byte) {
    const auto code = static_cast<unsigned char>(byte);
    if (byte == '\r' || byte == '\n') {
        return Kind::Break;
    }
    if (byte == ' ' || byte == '\t') {
        return Kind::Blank;
    }
    // Every non-ASCII character counts as a letter: umlauts are word characters.
    if (code >= 0x80 || (code >= '0' && code <= '9') || (code >= 'a' && code <= 'z') ||
        (code >= 'A' && code <= 'Z') || byte == '_') {
        return Kind::Word;
    }
    return Kind::Other;
}

Kind KindAt(const ReportDocument& document, std::size_t position) {
    return KindOf(document.ByteAt(position));
}

Kind KindBefore(const ReportDocument& document, std::size_t position) {
    return KindAt(document, PreviousPosition(document, position));
}

// The word steps are those of Qt's text boxes (QTextLayout's cursor
// positions by words, QTextCursor's StartOfWord and EndOfWord): a word ends
// at white space (QChar::isSpace, so a no-break or thin space too) or at a
// separator, and a run of separators is a word of its own. They stay on the
// caret's line; only from its very start or end do they step over its line
// break.

// QTextEngine::atWordSeparator.
bool IsWordSeparator(char32_t c) {
    static constexpr std::string_view kSeparators = ".,?!@#$:;-<>[](){}=/+%&^*'\"`~|\\";
    return c < 0x80 && kSeparators.find(static_cast<char>(c)) != std::string_view::npos;
}

bool IsWhiteSpace(char32_t c) {
    return QChar::isSpace(c);
}

// Whether `c` ends a run of separators, or else one of other word characters.
bool EndsRun(bool separators, char32_t c) {
    return separators ? !IsWordSeparator(c) : IsWhiteSpace(c) || IsWordSeparator(c);
}

// QTextLayout::nextCursorPosition by words, from before the line's end: over
// a run of separators or of other word characters, then over white space.
std::size_t NextInLine(LineReader& line, std::size_t position) {
    std::size_t next = position;
    const bool separators = IsWordSeparator(line.After(position, next));
    while (position < line.End() && !EndsRun(separators, line.After(position, next))) {
        position = next;
    }
    while (position < line.End() && IsWhiteSpace(line.After(position, next))) {
        position = next;
    }
    return position;
}

// QTextLayout::previousCursorPosition by words, from after the line's start:
// back over white space, then over a run of separators or of other word
// characters.
std::size_t PreviousInLine(LineReader& line, std::size_t position) {
    std::size_t previous = position;
    while (position > line.Start() && IsWhiteSpace(line.Before(position, previous))) {
        position = previous;
    }
    if (position == line.Start()) {
        return position;
    }
    const bool separators = IsWordSeparator(line.Before(position, previous));
    while (position > line.Start() && !EndsRun(separators, line.Before(position, previous))) {
        position = previous;
    }
    return position;
}

}  // namespace

std::size_t NextPosition(const ReportDocument& document, std::size_t position) {
    const std::size_t size = document.Size();
    if (position >= size) {
        return size;
    }
    const char byte = document.ByteAt(position);
    if (byte == '\r') {
        if (position + 1 == size) {
            return position;  // its LF is still to come
        }
        return document.ByteAt(position + 1) == '\n' ? position + 2 : position + 1;
    }
    return utf8::ForwardToStart(ByteReader(document), position + 1, size);
}

std::size_t PreviousPosition(const ReportDocument& document, std::size_t position) {
    if (position == 0) {
        return 0;
    }
    position = std::min(position, document.Size());
    --position;
    if (document.ByteAt(position) == '\n') {
        return position > 0 && document.ByteAt(position - 1) == '\r' ? position - 1 : position;
    }
    return utf8::BackToStart(ByteReader(document), position, 0);
}

std::size_t NextWordStart(const ReportDocument& document, std::size_t position) {
    if (position >= document.Size()) {
        return document.Size();
    }
    LineReader line(document, position);
    if (position >= line.End()) {
        return NextPosition(document, position);  // the line's end: on to the next line
    }
    return NextInLine(line, position);
}

std::size_t PreviousWordStart(const ReportDocument& document, std::size_t position) {
    position = std::min(position, document.Size());
    LineReader line(document, position);
    if (position <= line.Start()) {
        return PreviousPosition(document,
                                position);  // the line's start: back to the last one's end
    }
    return PreviousInLine(line, position);
}

std::pair<std::size_t, std::size_t> WordAround(const ReportDocument& document,
                                               std::size_t position) {
    const std::size_t size = document.Size();
    if (size == 0) {
        return {0, 0};
    }
    // Just after a word the word before the caret is meant.
    const bool wordBefore = position > 0 && KindBefore(document, position) == Kind::Word;
    if (position >= size || (KindAt(document, position) != Kind::Word && wordBefore)) {
        if (position == 0 || KindBefore(document, position) == Kind::Break) {
            return {position, position};
        }
        position = PreviousPosition(document, position);
    } else if (KindAt(document, position) == Kind::Break) {
        return {position, position};
    }
    const Kind kind = KindAt(document, position);
    std::size_t start = position;
    while (start > 0 && KindBefore(document, start) == kind) {
        start = PreviousPosition(document, start);
    }
    std::size_t end = position;
    while (end < size && KindAt(document, end) == kind) {
        end = NextPosition(document, end);
    }
    return {start, end};
}

std::pair<std::size_t, std::size_t> ClickedWord(const ReportDocument& document,
                                                std::size_t position) {
    LineReader line(document, std::min(position, document.Size()));
    const std::size_t start = line.Start();
    const std::size_t end = line.End();
    position = std::clamp(position, start, end);
    // QTextCursor's StartOfWord: from just after the position back by a word
    // step, unless the position ends a line after a blank or a separator.
    std::size_t from = position;
    if (position > start) {
        std::size_t before = position;
        const char32_t previous = line.Before(position, before);
        if (position < end || !(IsWhiteSpace(previous) || IsWordSeparator(previous))) {
            std::size_t after = position;
            if (position < end) {
                line.After(position, after);
            }
            from = PreviousInLine(line, after);
        }
    }
    // Then its EndOfWord: on over separators, or else up to a blank or a separator.
    std::size_t to = from;
    if (to < end) {
        std::size_t next = to;
        const bool separators = IsWordSeparator(line.After(to, next));
        while (to < end && !EndsRun(separators, line.After(to, next))) {
            to = next;
        }
    }
    return {from, to};
}

}  // namespace velgor
