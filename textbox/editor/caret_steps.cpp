#include "caret_steps.h"

#include <algorithm>
#include <string>
#include <string_view>

#include "report_document.h"

namespace velgor {

namespace {

enum class Kind { Word, Blank, Break, Other };

bool IsContinuation(char byte) {
    return (static_cast<unsigned char>(byte) & 0xC0U) == 0x80U;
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
    ++position;
    while (position < size && IsContinuation(document.ByteAt(position))) {
        ++position;
    }
    return position;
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
    while (position > 0 && IsContinuation(document.ByteAt(position))) {
        --position;
    }
    return position;
}

std::size_t NextWordStart(const ReportDocument& document, std::size_t position) {
    const std::size_t end = document.LineEnd(document.LineOf(document.Size()));
    if (position >= end && position >= document.Size()) {
        return position;
    }
    const Kind kind = KindAt(document, position);
    if (kind == Kind::Break) {
        return NextPosition(document, position);
    }
    auto skip = [&](Kind skipped) {
        while (position < document.Size() && KindAt(document, position) == skipped) {
            const std::size_t next = NextPosition(document, position);
            if (next == position) {
                break;
            }
            position = next;
        }
    };
    if (kind != Kind::Blank) {
        skip(kind);
    }
    skip(Kind::Blank);
    return position;
}

std::size_t PreviousWordStart(const ReportDocument& document, std::size_t position) {
    while (position > 0 && KindBefore(document, position) == Kind::Blank) {
        position = PreviousPosition(document, position);
    }
    if (position == 0) {
        return 0;
    }
    const Kind kind = KindBefore(document, position);
    if (kind == Kind::Break) {
        return PreviousPosition(document, position);
    }
    while (position > 0 && KindBefore(document, position) == kind) {
        position = PreviousPosition(document, position);
    }
    return position;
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

namespace {

bool IsClickBlank(char byte) {
    return byte == ' ' || byte == '\t';
}

// The characters that Qt's text layout takes for word separators.
bool IsClickSeparator(char byte) {
    static constexpr std::string_view kSeparators = ".,?!@#$:;-<>[](){}=/+%&^*'\"`~|\\";
    return kSeparators.find(byte) != std::string_view::npos;
}

bool IsClickWord(char byte) {
    return !IsClickBlank(byte) && !IsClickSeparator(byte);
}

}  // namespace

std::pair<std::size_t, std::size_t> ClickedWord(const ReportDocument& document,
                                                std::size_t position) {
    // Qt moves to the start of the word (from just after the position, back
    // over blanks, then over a run of separators or of word characters),
    // then on to its end. Non-ASCII bytes count as word characters, so the
    // borders fall between whole characters.
    const std::size_t line = document.LineOf(position);
    const std::size_t lineStart = document.LineStart(line);
    const std::string text = document.LineText(line);
    const std::size_t length = text.size();
    const std::size_t at = std::min(position - lineStart, length);
    std::size_t start = at;
    const bool endsInPunctuation =
        at == length && at > 0 && (IsClickBlank(text[at - 1]) || IsClickSeparator(text[at - 1]));
    if (at > 0 && !endsInPunctuation) {
        start = at < length ? at + 1 : at;
        while (start > 0 && IsClickBlank(text[start - 1])) {
            --start;
        }
        if (start > 0 && IsClickSeparator(text[start - 1])) {
            while (start > 0 && IsClickSeparator(text[start - 1])) {
                --start;
            }
        } else {
            while (start > 0 && IsClickWord(text[start - 1])) {
                --start;
            }
        }
    }
    std::size_t end = start;
    if (end < length && IsClickSeparator(text[end])) {
        while (end < length && IsClickSeparator(text[end])) {
            ++end;
        }
    } else {
        while (end < length && IsClickWord(text[end])) {
            ++end;
        }
    }
    return {lineStart + start, lineStart + end};
}

}  // namespace velgor
