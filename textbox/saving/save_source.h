#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "document/report_document.h"

namespace velgor {

// What a save writes: the report's text (UTF-8 with CR LF) in memory, or
// the stretches of its block file that hold it, copied file to file.
class SaveSource {
  public:
    SaveSource() = default;
    // A text is a source of its own, so that callers that have one pass it.
    SaveSource(std::string text) : text_(std::move(text)) {}  // NOLINT(google-explicit-constructor)
    // The stretches `extents` of the file open as `descriptor`, which the
    // source keeps open on a duplicate of its own for as long as it lives.
    // Null-like (no file) when the duplicate cannot be had.
    static SaveSource FromFile(int descriptor, std::vector<ReportDocument::FileExtent> extents);

    ~SaveSource();
    SaveSource(SaveSource&& other) noexcept;
    SaveSource& operator=(SaveSource&& other) noexcept;
    SaveSource(const SaveSource&) = delete;
    SaveSource& operator=(const SaveSource&) = delete;

    bool InFile() const { return file_ >= 0; }
    const std::string& Text() const { return text_; }
    int File() const { return file_; }
    const std::vector<ReportDocument::FileExtent>& Extents() const { return extents_; }
    std::uint64_t Size() const;

  private:
    std::string text_;
    int file_ = -1;
    std::vector<ReportDocument::FileExtent> extents_;
};

// What saving or copying [at, at + count) of `document` hands on: the
// stretches of its block file that hold it (ReportDocument::Persist), else,
// with no file or when a write fails, a copy of its bytes.
SaveSource SaveSourceOf(const ReportDocument& document, std::size_t at, std::size_t count);
// Of the whole text.
inline SaveSource SaveSourceOf(const ReportDocument& document) {
    return SaveSourceOf(document, 0, document.Size());
}

}  // namespace velgor
