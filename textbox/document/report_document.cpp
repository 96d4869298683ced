#include "report_document.h"

#include <algorithm>
#include <cstring>

namespace velgor {

namespace {

// Notes the offsets just after each LF in `bytes`, counted from `base`,
// and the longest stretch between two LFs, `open` being the bytes before
// `bytes` since the last LF (CR not subtracted: an estimate for a scroll
// range needs no more). One pass, since appends go through here.
std::size_t AddLineStarts(std::vector<std::uint32_t>& starts, std::string_view bytes,
                          std::size_t base, std::size_t& open) {
    const char* const begin = bytes.data();
    const char* const end = begin + bytes.size();
    std::size_t longest = 0;
    const char* from = begin;
    while (from < end) {
        const auto* lf = static_cast<const char*>(std::memchr(from, '\n', end - from));
        if (lf == nullptr) {
            break;
        }
        longest = std::max(longest, open + static_cast<std::size_t>(lf - from));
        open = 0;
        starts.push_back(static_cast<std::uint32_t>(base + (lf - begin) + 1));
        from = lf + 1;
    }
    open += static_cast<std::size_t>(end - from);
    return std::max(longest, open);
}

std::size_t AddLineStarts(std::vector<std::uint32_t>& starts, std::string_view bytes,
                          std::size_t base) {
    std::size_t open = 0;
    return AddLineStarts(starts, bytes, base, open);
}

}  // namespace

bool ReportDocument::Append(std::string_view bytes) {
    if (!Fits(bytes.size())) {
        return false;
    }
    while (!bytes.empty()) {
        if (blocks_.empty() || blocks_.back().bytes.size() >= kBlockBytes) {
            StartBlock();
        }
        const std::size_t room = kBlockBytes - blocks_.back().bytes.size();
        const std::size_t take = std::min(room, bytes.size());
        AppendToLastBlock(bytes.substr(0, take));
        bytes.remove_prefix(take);
    }
    return true;
}

bool ReportDocument::Insert(std::size_t at, std::string_view bytes) {
    if (!Fits(bytes.size())) {
        return false;
    }
    if (at >= size_) {
        return Append(bytes);
    }
    const Place place = Locate(at);
    Block& block = blocks_[place.block];
    block.bytes.insert(place.offset, bytes);
    auto& starts = block.lineStarts;
    const auto first = std::upper_bound(starts.begin(), starts.end(), place.offset);
    const auto index = first - starts.begin();
    for (auto it = first; it != starts.end(); ++it) {
        *it += static_cast<std::uint32_t>(bytes.size());
    }
    std::vector<std::uint32_t> added;
    longestLine_ = std::max(longestLine_, AddLineStarts(added, bytes, place.offset));
    starts.insert(starts.begin() + index, added.begin(), added.end());
    size_ += bytes.size();
    lineBreaks_ += added.size();
    Invalidate(place.block + 1);

    SplitIfLarge(place.block);
    NoteEditedLine(at);
    NoteEditedLine(at + bytes.size());
    return true;
}

void ReportDocument::Erase(std::size_t at, std::size_t count) {
    if (at >= size_) {
        return;
    }
    count = std::min(count, size_ - at);
    if (count == 0) {
        return;
    }
    const Place place = Locate(at);
    std::size_t block = place.block;
    std::size_t offset = place.offset;
    while (count > 0) {
        const std::size_t here = std::min(count, blocks_[block].bytes.size() - offset);
        EraseInBlock(block, offset, here);
        count -= here;
        if (blocks_[block].bytes.empty()) {
            blocks_.erase(blocks_.begin() + static_cast<std::ptrdiff_t>(block));
        } else {
            ++block;
        }
        offset = 0;
    }
    Invalidate(place.block);
    // The blocks on either side of the cut are merged if they are small, so
    // that erasing does not leave the text in crumbs.
    const std::size_t left =
        place.offset > 0 ? place.block : std::max<std::size_t>(place.block, 1) - 1;
    if (left + 1 < blocks_.size() &&
        blocks_[left].bytes.size() + blocks_[left + 1].bytes.size() <= kBlockBytes) {
        MergeWithNext(left);
    }
    if (IsEmpty()) {
        Clear();
        return;
    }
    NoteEditedLine(at);
}

void ReportDocument::Clear() {
    blocks_.clear();
    blocks_.shrink_to_fit();
    bytesBefore_.clear();
    breaksBefore_.clear();
    firstStale_ = 0;
    size_ = 0;
    lineBreaks_ = 0;
    longestLine_ = 0;
    openLine_ = 0;
}

char ReportDocument::ByteAt(std::size_t at) const {
    const Place place = Locate(at);
    return blocks_[place.block].bytes[place.offset];
}

std::string ReportDocument::Slice(std::size_t at, std::size_t count) const {
    std::string out;
    AppendSliceTo(out, at, count);
    return out;
}

void ReportDocument::AppendSliceTo(std::string& out, std::size_t at, std::size_t count) const {
    if (at >= size_) {
        return;
    }
    count = std::min(count, size_ - at);
    out.reserve(out.size() + count);
    Place place = Locate(at);
    while (count > 0) {
        const BlockBytes& bytes = blocks_[place.block].bytes;
        const std::size_t here = std::min(count, bytes.size() - place.offset);
        out.append(bytes.data() + place.offset, here);
        count -= here;
        ++place.block;
        place.offset = 0;
    }
}

std::string ReportDocument::Text() const {
    std::string out;
    out.reserve(size_);
    for (const Block& block : blocks_) {
        out.append(block.bytes.data(), block.bytes.size());
    }
    return out;
}

std::size_t ReportDocument::LineStart(std::size_t line) const {
    if (line == 0 || blocks_.empty()) {
        return 0;
    }
    line = std::min(line, lineBreaks_);
    EnsurePrefix();
    // The block that holds the LF ending the line before.
    const auto after = std::lower_bound(breaksBefore_.begin(), breaksBefore_.end(), line);
    const auto block = static_cast<std::size_t>(after - breaksBefore_.begin()) - 1;
    const std::size_t index = line - breaksBefore_[block] - 1;
    return bytesBefore_[block] + blocks_[block].lineStarts[index];
}

std::size_t ReportDocument::LineEnd(std::size_t line) const {
    const std::size_t start = LineStart(line);
    std::size_t end = line < lineBreaks_ ? LineStart(line + 1) - 1 : size_;
    if (end > start && ByteAt(end - 1) == '\r') {
        --end;
    }
    return end;
}

std::size_t ReportDocument::LineOf(std::size_t position) const {
    if (blocks_.empty()) {
        return 0;
    }
    const Place place = Locate(std::min(position, size_));
    const auto& starts = blocks_[place.block].lineStarts;
    const auto before = std::upper_bound(starts.begin(), starts.end(), place.offset);
    return breaksBefore_[place.block] + static_cast<std::size_t>(before - starts.begin());
}

std::string ReportDocument::LineText(std::size_t line) const {
    const std::size_t start = LineStart(line);
    return Slice(start, LineEnd(line) - start);
}

ReportDocument::Place ReportDocument::Locate(std::size_t position) const {
    EnsurePrefix();
    if (blocks_.empty()) {
        return {0, 0};
    }
    const auto after = std::upper_bound(bytesBefore_.begin(), bytesBefore_.end(), position);
    const auto block = static_cast<std::size_t>(after - bytesBefore_.begin()) - 1;
    return {block, position - bytesBefore_[block]};
}

void ReportDocument::EnsurePrefix() const {
    const std::size_t count = blocks_.size();
    bytesBefore_.resize(count);
    breaksBefore_.resize(count);
    for (std::size_t b = firstStale_; b < count; ++b) {
        bytesBefore_[b] = b == 0 ? 0 : bytesBefore_[b - 1] + blocks_[b - 1].bytes.size();
        breaksBefore_[b] = b == 0 ? 0 : breaksBefore_[b - 1] + blocks_[b - 1].lineStarts.size();
    }
    firstStale_ = count;
}

void ReportDocument::Invalidate(std::size_t fromBlock) const {
    firstStale_ = std::min(firstStale_, fromBlock);
}

void ReportDocument::AppendToLastBlock(std::string_view bytes) {
    Block& block = blocks_.back();
    const std::size_t before = block.lineStarts.size();
    const std::size_t longest =
        AddLineStarts(block.lineStarts, bytes, block.bytes.size(), openLine_);
    longestLine_ = std::max(longestLine_, longest);
    block.bytes.append(bytes);
    size_ += bytes.size();
    lineBreaks_ += block.lineStarts.size() - before;
}

void ReportDocument::StartBlock() {
    if (!blocks_.empty()) {
        blocks_.back().lineStarts.shrink_to_fit();
    }
    Invalidate(blocks_.size());
    blocks_.emplace_back();
    blocks_.back().bytes.reserve(kBlockBytes);
}

void ReportDocument::SplitIfLarge(std::size_t block) {
    if (blocks_[block].bytes.size() <= 2 * kBlockBytes) {
        return;
    }
    const BlockBytes whole = std::move(blocks_[block].bytes);
    std::vector<Block> pieces;
    for (std::size_t from = 0; from < whole.size();) {
        const std::size_t cut = std::min(from + kBlockBytes, whole.size());
        Block piece;
        piece.bytes.assign(whole, from, cut - from);
        AddLineStarts(piece.lineStarts, piece.bytes, 0);
        pieces.push_back(std::move(piece));
        from = cut;
    }
    const auto at = blocks_.begin() + static_cast<std::ptrdiff_t>(block);
    *at = std::move(pieces.front());
    blocks_.insert(at + 1, std::make_move_iterator(pieces.begin() + 1),
                   std::make_move_iterator(pieces.end()));
    Invalidate(block + 1);
}

void ReportDocument::EraseInBlock(std::size_t block, std::size_t offset, std::size_t count) {
    Block& target = blocks_[block];
    target.bytes.erase(offset, count);
    auto& starts = target.lineStarts;
    // LFs at offset..offset+count-1 are gone; starts after them move back.
    const auto first = std::upper_bound(starts.begin(), starts.end(), offset);
    const auto last = std::upper_bound(first, starts.end(), offset + count);
    for (auto it = last; it != starts.end(); ++it) {
        *it -= static_cast<std::uint32_t>(count);
    }
    lineBreaks_ -= static_cast<std::size_t>(last - first);
    starts.erase(first, last);
    size_ -= count;
}

void ReportDocument::MergeWithNext(std::size_t block) {
    Block& next = blocks_[block + 1];
    Block& target = blocks_[block];
    const auto base = static_cast<std::uint32_t>(target.bytes.size());
    target.bytes += next.bytes;
    for (const std::uint32_t start : next.lineStarts) {
        target.lineStarts.push_back(base + start);
    }
    blocks_.erase(blocks_.begin() + static_cast<std::ptrdiff_t>(block) + 1);
    Invalidate(block + 1);
}

void ReportDocument::NoteEditedLine(std::size_t position) {
    const std::size_t line = LineOf(position);
    longestLine_ = std::max(longestLine_, LineEnd(line) - LineStart(line));
    openLine_ = size_ - LineStart(lineBreaks_);
}

}  // namespace velgor
