#include "view/selection_mime_data.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <new>
#include <string>

#include "view/plain_text_out.h"
#include "view/report_view.h"

namespace velgor {

namespace {

const QString kPlainText = QStringLiteral("text/plain");

// Pieces of this many bytes at a time: a read of the file, a slice of the
// document, each turned into text before the next.
constexpr std::size_t kPieceBytes = std::size_t{1} << 20;

bool ReadAllAt(int fd, std::uint64_t offset, std::size_t count, char* out) {
    for (std::size_t done = 0; done < count;) {
        const ssize_t got = pread(fd, out + done, count - done, static_cast<off_t>(offset + done));
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            return false;
        }
        done += static_cast<std::size_t>(got);
    }
    return true;
}

// The source's text, or none when its file cannot be read.
QString TextOf(const SaveSource& source) {
    if (!source.InFile()) {
        PlainTextOut out(source.Text().size());
        out.Add(source.Text());
        return out.Take();
    }
    PlainTextOut out(source.Size());
    std::string piece(std::min<std::uint64_t>(source.Size(), kPieceBytes), '\0');
    for (const ReportDocument::FileExtent& extent : source.Extents()) {
        for (std::uint64_t done = 0; done < extent.bytes;) {
            const std::size_t count = std::min<std::uint64_t>(extent.bytes - done, piece.size());
            if (!ReadAllAt(source.File(), extent.offset + done, count, piece.data())) {
                return {};
            }
            out.Add(std::string_view(piece.data(), count));
            done += count;
        }
    }
    return out.Take();
}

QString TextOf(const ReportDocument& document, std::size_t from, std::size_t to) {
    PlainTextOut out(to - from);
    std::string piece;
    for (std::size_t at = from; at < to; at += piece.size()) {
        piece.clear();
        document.AppendSliceTo(piece, at, std::min(to - at, kPieceBytes));
        out.Add(piece);
    }
    return out.Take();
}

// Another program asks for bytes. Handed a QString, Qt would turn it back
// into UTF-8 beyond any catch here, its UTF-16 and the bytes at once, and a
// want of memory there would end the program; so the bytes are made here.
QByteArray BytesOf(const SaveSource& source) {
    QByteArray bytes(static_cast<qsizetype>(source.Size()), Qt::Uninitialized);
    if (!source.InFile()) {
        std::copy(source.Text().begin(), source.Text().end(), bytes.data());
    } else {
        std::uint64_t done = 0;
        for (const ReportDocument::FileExtent& extent : source.Extents()) {
            if (!ReadAllAt(source.File(), extent.offset, extent.bytes, bytes.data() + done)) {
                return {};
            }
            done += extent.bytes;
        }
    }
    bytes.resize(static_cast<qsizetype>(
        PlainUtf8InPlace(bytes.data(), static_cast<std::size_t>(bytes.size()))));
    return bytes;
}

QByteArray BytesOf(const ReportDocument& document, std::size_t from, std::size_t to) {
    QByteArray bytes(static_cast<qsizetype>(to - from), Qt::Uninitialized);
    std::string piece;
    for (std::size_t at = from; at < to; at += piece.size()) {
        piece.clear();
        document.AppendSliceTo(piece, at, std::min(to - at, kPieceBytes));
        std::copy(piece.begin(), piece.end(), bytes.data() + (at - from));
    }
    bytes.resize(static_cast<qsizetype>(
        PlainUtf8InPlace(bytes.data(), static_cast<std::size_t>(bytes.size()))));
    return bytes;
}

// After the request, not inside it: the asker, maybe another program, is
// waiting for its answer, and a message box would hold it up.
void TellNoMemory(const QPointer<ReportView>& view) {
    if (!view.isNull()) {
        QMetaObject::invokeMethod(
            view.data(),
            [view] {
                if (!view.isNull()) {
                    view->TellNoMemoryToHandOver();
                }
            },
            Qt::QueuedConnection);
    }
}

bool WantsBytes(QMetaType preferred) {
    return preferred.id() == QMetaType::QByteArray;
}

}  // namespace

QStringList SelectionMimeData::formats() const {
    return {kPlainText};
}

bool SelectionMimeData::hasFormat(const QString& type) const {
    return type == kPlainText;
}

QVariant SelectionMimeData::retrieveData(const QString& type, QMetaType preferred) const {
    if (view_.isNull() || type != kPlainText) {
        return {};
    }
    const ReportDocument& document = view_->Document();
    const std::size_t to = std::min(to_, document.Size());
    const std::size_t from = std::min(from_, to);
    if (to - from > largest_) {
        refused_ = true;
        return {};
    }
    try {
        QVariant text = WantsBytes(preferred) ? QVariant(BytesOf(document, from, to))
                                              : QVariant(TextOf(document, from, to));
        handed_ = true;
        return text;
    } catch (const std::bad_alloc&) {
        refused_ = true;  // the asker's want of memory is no reason to end
        TellNoMemory(view_);
        return {};
    }
}

QStringList ClipboardText::formats() const {
    return {kPlainText};
}

bool ClipboardText::hasFormat(const QString& type) const {
    return type == kPlainText;
}

QVariant ClipboardText::retrieveData(const QString& type, QMetaType preferred) const {
    if (type != kPlainText) {
        return {};
    }
    try {
        return WantsBytes(preferred) ? QVariant(BytesOf(source_)) : QVariant(TextOf(source_));
    } catch (const std::bad_alloc&) {
        TellNoMemory(view_);
        return {};
    }
}

}  // namespace velgor
