#include "search/text_snapshot.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
#include <utility>

namespace velgor {

TextSnapshot::TextSnapshot(const ReportDocument& document,
                           std::vector<ReportDocument::BlockPlace> places) {
    const bool anyInFile = std::any_of(places.begin(), places.end(), [](const auto& place) {
        return place.fileOffset != kInMemory;
    });
    if (anyInFile) {
        fd_ = fcntl(document.File()->Descriptor(), F_DUPFD_CLOEXEC, 0);
    }
    pieces_.reserve(places.size());
    for (ReportDocument::BlockPlace& place : places) {
        if (place.fileOffset != kInMemory && fd_ < 0) {
            // No descriptor left for the file: this block is copied, as
            // nothing else can read it.
            const std::string bytes = document.Slice(size_, place.size);
            place.bytes = std::make_shared<const BlockBytes>(bytes.begin(), bytes.end());
            place.fileOffset = kInMemory;
        }
        AddPiece(std::move(place));
    }
}

TextSnapshot::~TextSnapshot() {
    if (fd_ >= 0) {
        (void)close(fd_);
    }
}

// Neighbours in the file are one piece: a report written in one go is then
// a few pieces, not one per block. A block in memory is a piece of its own.
void TextSnapshot::AddPiece(ReportDocument::BlockPlace place) {
    const std::size_t at = size_;
    size_ += place.size;
    if (place.fileOffset == kInMemory) {
        inMemory_ += place.size;
        pieces_.push_back({at, place.size, kInMemory, std::move(place.bytes)});
        return;
    }
    if (!pieces_.empty()) {
        Piece& last = pieces_.back();
        if (last.fileOffset != kInMemory && last.fileOffset + last.size == place.fileOffset) {
            last.size += place.size;
            return;
        }
    }
    pieces_.push_back({at, place.size, place.fileOffset, nullptr});
}

bool TextSnapshot::Read(std::size_t at, std::size_t count, char* out) const {
    auto piece =
        std::upper_bound(pieces_.begin(), pieces_.end(), at,
                         [](std::size_t position, const Piece& p) { return position < p.at; });
    if (piece == pieces_.begin() || at + count > size_) {
        return count == 0;
    }
    for (--piece; count > 0; ++piece) {
        const std::size_t from = at - piece->at;
        const std::size_t here = std::min(count, piece->size - from);
        if (!ReadPiece(*piece, from, here, out)) {
            return false;
        }
        at += here;
        out += here;
        count -= here;
    }
    return true;
}

bool TextSnapshot::ReadPiece(const Piece& piece, std::size_t from, std::size_t count,
                             char* out) const {
    if (piece.fileOffset == kInMemory) {
        std::memcpy(out, piece.bytes->data() + from, count);
        return true;
    }
    // Through the page cache, as a save reads the file.
    std::uint64_t offset = piece.fileOffset + from;
    while (count > 0) {
        const ssize_t got = pread(fd_, out, count, static_cast<off_t>(offset));
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            return false;
        }
        out += got;
        offset += static_cast<std::uint64_t>(got);
        count -= static_cast<std::size_t>(got);
    }
    return true;
}

}  // namespace velgor
