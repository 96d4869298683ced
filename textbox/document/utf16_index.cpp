/*
 * Turns byte positions into UTF-16 offsets and back by keeping byte and unit counts for
 * consecutive stretches from the start of the document. Conversions count further stretches only
 * as far as they need, walk the list to the right one, then read just that stretch's text. An edit
 * corrects the counts from the removed and inserted bytes, or drops them from the edit on for
 * later recounting. The counted totals must stay the sums of the stretches, so edits have to be
 * reported before the next conversion.
 */
#include "utf16_index.h"

#include <algorithm>
#include <string>

#include "report_document.h"
#include "utf8.h"

namespace velgor {

namespace {

// Each byte adds its units on its own, so counts of pieces add up to the count of the whole even
// where a cut splits a character.
std::size_t UnitsOf(std::string_view bytes) {
    std::size_t units = 0;
    for (const char byte : bytes) {
        units += utf8::Utf16Units(byte);
    }
    return units;
}

}  // namespace

void Utf16Index::CountNextStretch() const {
    const std::string bytes = document_.Slice(countedBytes_, kStretchBytes);
    const std::size_t units = UnitsOf(bytes);
    if (!stretches_.empty() && stretches_.back().bytes < kStretchBytes / 2) {
        // A short last stretch (the text's end when last counted) grows.
        stretches_.back().bytes += bytes.size();
        stretches_.back().units += units;
    } else {
        stretches_.push_back({bytes.size(), units});
    }
    countedBytes_ += bytes.size();
    countedUnits_ += units;
}

void Utf16Index::CountTo(std::size_t position) const {
    position = std::min(position, document_.Size());
    while (countedBytes_ < position) {
        CountNextStretch();
    }
}

void Utf16Index::CountPastUnits(std::size_t offset) const {
    // An offset equal to the units counted still needs the next stretch: with 100 counted, offset
    // 100 is the first unit after them.
    while (countedUnits_ <= offset && countedBytes_ < document_.Size()) {
        CountNextStretch();
    }
}

Utf16Index::Found Utf16Index::StretchAt(Count count, std::size_t target) const {
    Found found{0, 0, 0};
    while (found.index < stretches_.size()) {
        const Stretch& stretch = stretches_[found.index];
        const std::size_t end = count == Count::kBytes ? found.start + stretch.bytes
                                                       : found.unitsBefore + stretch.units;
        // A target on a boundary belongs to the stretch after it: with two stretches of 10 bytes,
        // byte 10 gives index 1, start 10. A target at or past the counted end gives the list's
        // size and the full sums.
        if (end > target) {
            break;
        }
        found.start += stretch.bytes;
        found.unitsBefore += stretch.units;
        ++found.index;
    }
    return found;
}

std::size_t Utf16Index::OffsetOf(std::size_t position) const {
    position = std::min(position, document_.Size());
    CountTo(position);
    const Found found = StretchAt(Count::kBytes, position);
    return found.unitsBefore + UnitsOf(document_.Slice(found.start, position - found.start));
}

std::size_t Utf16Index::PositionOf(std::size_t offset) const {
    CountPastUnits(offset);
    const Found found = StretchAt(Count::kUnits, offset);
    if (found.index == stretches_.size()) {
        return document_.Size();  // past the last character
    }
    const std::string bytes = document_.Slice(found.start, stretches_[found.index].bytes);
    std::size_t units = found.unitsBefore;
    std::size_t column = 0;
    for (; column < bytes.size(); ++column) {
        const std::size_t more = utf8::Utf16Units(bytes[column]);
        // With 4 units before a two-unit character, offsets 4 and 5 both stop at its first byte,
        // since 4 + 2 exceeds either.
        if (more > 0 && units + more > offset) {
            break;  // the character that the offset precedes, or falls inside
        }
        units += more;
    }
    return found.start + column;
}

// Works without reading the document; `removed` must be exactly the bytes that stood at `at`, or
// the unsigned subtractions below go wrong.
void Utf16Index::Replaced(std::size_t at, std::string_view removed, std::string_view inserted) {
    if (at >= countedBytes_) {
        return;  // beyond what is counted
    }
    if (at + removed.size() > countedBytes_) {
        ChangedFrom(at);
        return;
    }
    // The stretches the removed bytes lay in become one, which gains the
    // inserted bytes: their counts follow from the two texts alone.
    const Found first = StretchAt(Count::kBytes, at);
    const std::size_t end = at + removed.size();
    Stretch joined = stretches_[first.index];
    std::size_t last = first.index;
    std::size_t lastEnd = first.start + joined.bytes;
    // With stretches of 10 bytes, removing 5 at 8 ends at 13, so the first two are joined into 20
    // bytes, then reduced to 15.
    while (lastEnd < end) {
        ++last;
        joined.bytes += stretches_[last].bytes;
        joined.units += stretches_[last].units;
        lastEnd += stretches_[last].bytes;
    }
    const std::size_t removedUnits = UnitsOf(removed);
    const std::size_t insertedUnits = UnitsOf(inserted);
    joined.bytes = joined.bytes - removed.size() + inserted.size();
    joined.units = joined.units - removedUnits + insertedUnits;
    stretches_.erase(stretches_.begin() + static_cast<std::ptrdiff_t>(first.index) + 1,
                     stretches_.begin() + static_cast<std::ptrdiff_t>(last) + 1);
    stretches_[first.index] = joined;
    countedBytes_ = countedBytes_ - removed.size() + inserted.size();
    countedUnits_ = countedUnits_ - removedUnits + insertedUnits;
    if (joined.bytes > 4 * kStretchBytes || joined.bytes == 0) {
        ChangedFrom(first.start);  // counted afresh in stretches of the usual size
    }
}

void Utf16Index::ChangedFrom(std::size_t position) {
    // The stretches that end at or before the change stay right.
    const Found found = StretchAt(Count::kBytes, position);
    // The stretch holding the position goes too, and counting resumes from its start.
    stretches_.resize(found.index);
    countedBytes_ = found.start;
    countedUnits_ = found.unitsBefore;
}

}  // namespace velgor
