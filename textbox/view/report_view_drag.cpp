// The report view's drag and drop: the selection dragged within the box or
// out of it, and text dropped in from other programs.
#include <QApplication>
#include <QDrag>
#include <QDragEnterEvent>
#include <QMimeData>

#include "report_view.h"

namespace velgor {

void ReportView::DragSelection() {
    const std::size_t from = editor_.SelectionStart();
    const std::size_t to = editor_.SelectionEnd();
    if (to - from > clipboardLimit_) {
        QApplication::beep();  // too large to hand over, as for copying
        return;
    }
    const std::string selected = editor_.SelectedBytes();
    auto* data = new QMimeData;
    data->setText(QString::fromUtf8(selected.data(), static_cast<qsizetype>(selected.size())));
    auto* drag = new QDrag(this);
    drag->setMimeData(data);
    const Qt::DropAction done = drag->exec(Qt::CopyAction | Qt::MoveAction, Qt::MoveAction);
    // Moved into another program, the text goes from here; a move within
    // the box was made whole by its drop.
    const QObject* target = drag->target();
    if (done == Qt::MoveAction && target != this && target != viewport() &&
        editor_.SelectionStart() == from && editor_.SelectionEnd() == to) {
        EraseSelection();
    }
}

bool ReportView::TakesDrop(const QDropEvent& event) const {
    // Text only: a file dropped is not opened, nor its name typed in.
    const QMimeData* data = event.mimeData();
    return data != nullptr && data->hasText() && !data->hasUrls() && !data->text().isEmpty();
}

void ReportView::ShowDropAt(std::size_t position) {
    dropAt_ = position;
    viewport()->update();
}

void ReportView::dragEnterEvent(QDragEnterEvent* event) {
    dragMoveEvent(event);
}

void ReportView::dragMoveEvent(QDragMoveEvent* event) {
    if (!TakesDrop(*event)) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    ShowDropAt(PositionAt(event->position().toPoint()));
}

void ReportView::dragLeaveEvent(QDragLeaveEvent* event) {
    ShowDropAt(kNoLine);
    event->accept();
}

void ReportView::dropEvent(QDropEvent* event) {
    ShowDropAt(kNoLine);
    if (!TakesDrop(*event)) {
        event->ignore();
        return;
    }
    const std::size_t at = PositionAt(event->position().toPoint());
    const bool fromHere = event->source() == this || event->source() == viewport();
    if (fromHere && event->dropAction() == Qt::MoveAction) {
        Edit([&] {
            editor_.MoveSelectionTo(at);
            return true;
        });
    } else if (fromHere) {
        Edit([&] { return editor_.CopySelectionTo(at); });
    } else {
        // As a paste at the drop point, within the same limit.
        MoveCaret(at, false);
        InsertText(event->mimeData()->text(), false);
    }
    event->acceptProposedAction();
}

}  // namespace velgor
