/*
 * Decodes a line's UTF-8 one character at a time, forwards or backwards, with each byte read going
 * through one cached slice that is refilled when a step leaves it.
 */
#include "editor/line_reader.h"

#include <algorithm>

#include "document/report_document.h"
#include "document/utf8.h"

namespace velgor {

LineReader::LineReader(const ReportDocument& document, std::size_t position) : document_(document) {
    const std::size_t line = document.LineOf(position);
    start_ = document.LineStart(line);
    end_ = document.LineEnd(line);
}

char LineReader::ByteAt(std::size_t at) {
    // With the line starting at 0 and ending past 12048, a miss at 10000 loads bytes 7952 up to
    // 12048. `at` must lie within the line, before end_.
    if (at < sliceStart_ || at >= sliceStart_ + slice_.size()) {
        // Half a slice on either side, for steps both ways.
        sliceStart_ = std::max(start_, at > kSlice / 2 ? at - kSlice / 2 : 0);
        slice_ = document_.Slice(sliceStart_, std::min(end_, sliceStart_ + kSlice) - sliceStart_);
    }
    return slice_[at - sliceStart_];
}

char32_t LineReader::Decode(std::size_t from, std::size_t to) {
    const char lead = ByteAt(from);
    // An ASCII byte stands alone even if stray continuation bytes follow it before `to`.
    const std::size_t length = utf8::IsAscii(lead) ? 1 : to - from;
    char32_t code = utf8::LeadBits(lead, length);
    for (std::size_t at = from + 1; at < from + length; ++at) {
        code = utf8::Append(code, ByteAt(at));
    }
    return code;
}

char32_t LineReader::After(std::size_t at, std::size_t& next) {
    next = utf8::ForwardToStart([this](std::size_t i) { return ByteAt(i); }, at + 1, end_);
    return Decode(at, next);
}

char32_t LineReader::Before(std::size_t at, std::size_t& previous) {
    previous = utf8::BackToStart([this](std::size_t i) { return ByteAt(i); }, at - 1, start_);
    return Decode(previous, at);
}

}  // namespace velgor
