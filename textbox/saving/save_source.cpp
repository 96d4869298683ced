/*
 * Holds what a save writes, either as bytes in text_ or as extents of an open file. A file_ of 0
 * or more marks the second form. SaveSourceOf() tries the file first and falls back to a copy of
 * the bytes.
 */
#include "saving/save_source.h"

#include <fcntl.h>
#include <unistd.h>

namespace velgor {

SaveSource SaveSource::FromFile(int descriptor, std::vector<ReportDocument::FileExtent> extents) {
    SaveSource source;
    source.file_ = fcntl(descriptor, F_DUPFD_CLOEXEC, 0);
    if (source.file_ >= 0) {
        source.extents_ = std::move(extents);
    }
    return source;
}

SaveSource::~SaveSource() {
    if (file_ >= 0) {
        (void)close(file_);
    }
}

SaveSource::SaveSource(SaveSource&& other) noexcept
    : text_(std::move(other.text_)),
      file_(std::exchange(other.file_, -1)),
      extents_(std::move(other.extents_)) {}

SaveSource& SaveSource::operator=(SaveSource&& other) noexcept {
    if (this != &other) {
        if (file_ >= 0) {
            (void)close(file_);
        }
        text_ = std::move(other.text_);
        // Leaving -1 behind keeps the destructor of `other` from closing the descriptor now held
        // here.
        file_ = std::exchange(other.file_, -1);
        extents_ = std::move(other.extents_);
    }
    return *this;
}

std::uint64_t SaveSource::Size() const {
    if (!InFile()) {
        return text_.size();
    }
    std::uint64_t bytes = 0;
    for (const ReportDocument::FileExtent& extent : extents_) {
        bytes += extent.bytes;
    }
    return bytes;
}

SaveSource SaveSourceOf(const ReportDocument& document, std::size_t at, std::size_t count) {
    std::vector<ReportDocument::FileExtent> extents = document.Persist(at, count);
    // No file, no extents or a failed duplicate all end in the Slice() below, which reads the
    // document afresh because `extents` may have been moved from by then.
    if (document.File() != nullptr && !extents.empty()) {
        SaveSource source = SaveSource::FromFile(document.File()->Descriptor(), std::move(extents));
        if (source.InFile()) {
            return source;
        }
    }
    return document.Slice(at, count);
}

}  // namespace velgor
