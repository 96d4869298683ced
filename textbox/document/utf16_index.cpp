#include "utf16_index.h"

#include <algorithm>
#include <string>

#include "report_document.h"

namespace velgor {

namespace {

// A lead byte is a character; a lead byte of four bytes is two units.
std::size_t UnitsOf(unsigned char byte) {
    if ((byte & 0xC0U) == 0x80U) {
        return 0;
    }
    return byte >= 0xF0U ? 2 : 1;
}

}  // namespace

std::size_t Utf16Index::FullStretches() const {
    return document_.Size() / kStretchBytes;
}

void Utf16Index::CountStretches(std::size_t count) const {
    std::string bytes;
    while (unitsBefore_.size() <= count) {
        const std::size_t stretch = unitsBefore_.size() - 1;
        bytes = document_.Slice(stretch * kStretchBytes, kStretchBytes);
        std::size_t units = unitsBefore_.back();
        for (const char byte : bytes) {
            units += UnitsOf(static_cast<unsigned char>(byte));
        }
        unitsBefore_.push_back(units);
    }
}

std::size_t Utf16Index::OffsetOf(std::size_t position) const {
    position = std::min(position, document_.Size());
    const std::size_t stretch = position / kStretchBytes;
    CountStretches(stretch);
    const std::size_t from = stretch * kStretchBytes;
    std::size_t units = unitsBefore_[stretch];
    for (const char byte : document_.Slice(from, position - from)) {
        units += UnitsOf(static_cast<unsigned char>(byte));
    }
    return units;
}

std::size_t Utf16Index::PositionOf(std::size_t offset) const {
    // The last stretch that starts at or before the offset.
    while (unitsBefore_.back() <= offset && unitsBefore_.size() - 1 < FullStretches()) {
        CountStretches(unitsBefore_.size());
    }
    const auto after = std::upper_bound(unitsBefore_.begin(), unitsBefore_.end(), offset);
    const auto stretch = static_cast<std::size_t>(after - unitsBefore_.begin()) - 1;
    const std::size_t from = stretch * kStretchBytes;
    std::size_t units = unitsBefore_[stretch];
    const std::string bytes = document_.Slice(from, kStretchBytes);
    std::size_t column = 0;
    for (; column < bytes.size(); ++column) {
        const std::size_t more = UnitsOf(static_cast<unsigned char>(bytes[column]));
        if (more > 0 && units + more > offset) {
            break;  // the character that the offset precedes, or falls inside
        }
        units += more;
    }
    return from + column;
}

void Utf16Index::ChangedFrom(std::size_t position) {
    // Stretch k counts the bytes before k stretches: it stays right while
    // they all lie before the change.
    unitsBefore_.resize(std::min(unitsBefore_.size(), position / kStretchBytes + 1));
}

}  // namespace velgor
