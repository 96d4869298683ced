#include "text_snapshot.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace velgor {

TextSnapshot::TextSnapshot(const ReportDocument& document,
                           const std::vector<ReportDocument::BlockPlace>& places) {
    const bool anyInFile = std::any_of(places.begin(), places.end(), [](const auto& place) {
        return place.fileOffset != kInMemory;
    });
    if (anyInFile) {
        fd_ = fcntl(document.File()->Descriptor(), F_DUPFD_CLOEXEC, 0);
    }
    for (const ReportDocument::BlockPlace& place : places) {
        if (place.fileOffset != kInMemory && fd_ >= 0) {
            AddPiece(place.size, place.fileOffset, 0);
            continue;
        }
        const std::size_t memoryAt = memory_.size();
        document.AppendSliceTo(memory_, size_, place.size);
        AddPiece(place.size, kInMemory, memoryAt);
    }
}

TextSnapshot::~TextSnapshot() {
    if (fd_ >= 0) {
        (void)close(fd_);
    }
}

// Neighbours in the file, or in memory, are one piece: a report written
// in one go is then a few pieces, not one per block.
void TextSnapshot::AddPiece(std::size_t size, std::uint64_t fileOffset, std::size_t memoryAt) {
    if (!pieces_.empty()) {
        Piece& last = pieces_.back();
        const bool inFile = fileOffset != kInMemory;
        const bool joins =
            inFile ? last.fileOffset != kInMemory && last.fileOffset + last.size == fileOffset
                   : last.fileOffset == kInMemory;
        if (joins) {
            last.size += size;
            size_ += size;
            return;
        }
    }
    pieces_.push_back({size_, size, fileOffset, memoryAt});
    size_ += size;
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
        std::memcpy(out, memory_.data() + piece.memoryAt + from, count);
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
