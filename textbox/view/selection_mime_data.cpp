#include "selection_mime_data.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <new>
#include <string>

#include "report_view.h"

namespace velgor {

namespace {

const QString kPlainText = QStringLiteral("text/plain");

QString FromUtf8(const std::string& bytes) {
    return QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

// The text as the asker wants it. Another program asks for bytes: a
// QString would be turned back into UTF-8 by Qt beyond any catch here, its
// UTF-16 and up to three bytes a character at once, and a failure there
// would end the program.
QVariant TextAs(const std::string& bytes, QMetaType preferred) {
    if (preferred.id() == QMetaType::QByteArray) {
        return QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size()));
    }
    return FromUtf8(bytes);
}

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

// The source's bytes, or none when its file cannot be read.
std::string BytesOf(const SaveSource& source) {
    if (!source.InFile()) {
        return source.Text();
    }
    std::string bytes(source.Size(), '\0');
    std::size_t done = 0;
    for (const ReportDocument::FileExtent& extent : source.Extents()) {
        if (!ReadAllAt(source.File(), extent.offset, extent.bytes, bytes.data() + done)) {
            return {};
        }
        done += extent.bytes;
    }
    return bytes;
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
        QVariant text = TextAs(document.Slice(from, to - from), preferred);
        handed_ = true;
        return text;
    } catch (const std::bad_alloc&) {
        refused_ = true;  // the asker's want of memory is no reason to end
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
        return TextAs(BytesOf(source_), preferred);
    } catch (const std::bad_alloc&) {
        return {};
    }
}

}  // namespace velgor
