// Byte positions as UTF-16 offsets: each block's units beside its bytes and
// line breaks, and their sums before each block beside the others.
#include <algorithm>

#include "document/report_document.h"
#include "document/utf8.h"

namespace velgor {

std::size_t ReportDocument::Utf16OffsetOf(std::size_t position) const {
    if (blocks_.empty()) {
        return 0;
    }
    const Place place = Locate(std::min(position, size_));
    SumUnitsThrough(place.block);
    const std::size_t before = unitsBefore_[place.block];
    if (Counted(place.block).ascii) {
        return before + place.offset;
    }
    const BlockBytes& bytes = Load(place.block).bytes.Bytes();
    return before + utf8::CountUtf16(std::string_view(bytes.data(), place.offset)).units;
}

std::size_t ReportDocument::PositionOfUtf16(std::size_t offset) const {
    if (blocks_.empty()) {
        return 0;
    }
    const std::size_t block = BlockOfUtf16(offset);
    const std::size_t before = unitsBefore_[block];
    const Block& entry = Counted(block);
    if (offset >= before + entry.units) {
        return size_;  // past the last character
    }
    if (entry.ascii) {
        return bytesBefore_[block] + (offset - before);
    }
    const BlockBytes& bytes = Load(block).bytes.Bytes();
    std::size_t units = before;
    std::size_t column = 0;
    for (; column < bytes.size(); ++column) {
        const std::size_t more = utf8::Utf16Units(bytes[column]);
        if (more > 0 && units + more > offset) {
            break;  // the character that the offset precedes, or falls inside
        }
        units += more;
    }
    return bytesBefore_[block] + column;
}

// The block whose units hold unit `offset` (the last block when none
// does), with the sums before it counted. Blocks are counted on only until
// one ends past the offset.
std::size_t ReportDocument::BlockOfUtf16(std::size_t offset) const {
    std::size_t last = std::max<std::size_t>(std::min(unitsStale_, blocks_.size()), 1) - 1;
    SumUnitsThrough(last);
    while (last + 1 < blocks_.size() && unitsBefore_[last] + Counted(last).units <= offset) {
        SumUnitsThrough(++last);
    }
    const auto end = unitsBefore_.begin() + static_cast<std::ptrdiff_t>(last) + 1;
    const auto after = std::upper_bound(unitsBefore_.begin(), end, offset);
    return static_cast<std::size_t>(after - unitsBefore_.begin()) - 1;
}

// Makes the sums of units before each block valid up to `block`.
void ReportDocument::SumUnitsThrough(std::size_t block) const {
    EnsurePrefix();
    unitsBefore_.resize(blocks_.size());
    for (std::size_t b = unitsStale_; b <= block; ++b) {
        unitsBefore_[b] = b == 0 ? 0 : unitsBefore_[b - 1] + Counted(b - 1).units;
    }
    unitsStale_ = std::max(unitsStale_, block + 1);
}

// The block with its units counted. One that the cache does not hold is
// loaded, as any read loads it, rather than counted whenever the file takes
// or gives a block: only screen readers and input methods ask, so a run
// costs no pass over its text for them. The count stays with the block, not
// with its bytes, so eviction keeps it and the file is read for it once.
const ReportDocument::Block& ReportDocument::Counted(std::size_t block) const {
    Block& entry = blocks_[block];
    if (entry.units == kUncounted) {
        const BlockBytes& bytes = Load(block).bytes.Bytes();
        const utf8::Utf16Count count =
            utf8::CountUtf16(std::string_view(bytes.data(), bytes.size()));
        entry.units = static_cast<std::uint32_t>(count.units);
        entry.ascii = count.ascii;
    }
    return entry;
}

}  // namespace velgor
