#include "selection_mime_data.h"

#include <algorithm>
#include <new>
#include <string>

#include "report_view.h"

namespace velgor {

namespace {

const QString kPlainText = QStringLiteral("text/plain");

}  // namespace

QStringList SelectionMimeData::formats() const {
    return {kPlainText};
}

bool SelectionMimeData::hasFormat(const QString& type) const {
    return type == kPlainText;
}

QVariant SelectionMimeData::retrieveData(const QString& type, QMetaType /*preferred*/) const {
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
        const std::string bytes = document.Slice(from, to - from);
        QString text = QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size()));
        handed_ = true;
        return text;
    } catch (const std::bad_alloc&) {
        refused_ = true;  // the asker's want of memory is no reason to end
        return {};
    }
}

}  // namespace velgor
