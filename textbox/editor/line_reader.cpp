#include "line_reader.h"

#include <algorithm>

#include "report_document.h"

namespace velgor {

namespace {

bool IsContinuation(char byte) {
    return (static_cast<unsigned char>(byte) & 0xC0U) == 0x80U;
}

}  // namespace

LineReader::LineReader(const ReportDocument& document, std::size_t position) : document_(document) {
    const std::size_t line = document.LineOf(position);
    start_ = document.LineStart(line);
    end_ = document.LineEnd(line);
}

char LineReader::ByteAt(std::size_t at) {
    if (at < sliceStart_ || at >= sliceStart_ + slice_.size()) {
        // Half a slice on either side, for steps both ways.
        sliceStart_ = std::max(start_, at > kSlice / 2 ? at - kSlice / 2 : 0);
        slice_ = document_.Slice(sliceStart_, std::min(end_, sliceStart_ + kSlice) - sliceStart_);
    }
    return slice_[at - sliceStart_];
}

char32_t LineReader::Decode(std::size_t from, std::size_t to) {
    const auto lead = static_cast<unsigned char>(ByteAt(from));
    const std::size_t length = to - from;
    if (lead < 0x80U || length == 1) {
        return lead;
    }
    // The lead byte keeps 6 bits less for each byte that follows it.
    char32_t code = lead & (0x7FU >> length);
    for (std::size_t at = from + 1; at < to; ++at) {
        code = (code << 6U) | (static_cast<unsigned char>(ByteAt(at)) & 0x3FU);
    }
    return code;
}

char32_t LineReader::After(std::size_t at, std::size_t& next) {
    next = at + 1;
    while (next < end_ && IsContinuation(ByteAt(next))) {
        ++next;
    }
    return Decode(at, next);
}

char32_t LineReader::Before(std::size_t at, std::size_t& previous) {
    previous = at - 1;
    while (previous > start_ && IsContinuation(ByteAt(previous))) {
        --previous;
    }
    return Decode(previous, at);
}

}  // namespace velgor
