// The report view's drag and drop: the selection dragged within the box or
// out of it, and text dropped in from other programs.
#include <QApplication>
#include <QDrag>
#include <QDragEnterEvent>
#include <QMimeData>
#include <QPointer>

#include "view/report_view.h"
#include "view/selection_mime_data.h"

namespace velgor {

void ReportView::DragSelection() {
    const std::size_t from = editor_.SelectionStart();
    const std::size_t to = editor_.SelectionEnd();
    // Within the box the drop moves the blocks themselves; the text is
    // copied out only for another program that asks, within the clipboard's
    // limit, so a huge selection is dragged without a copy.
    auto* data = new SelectionMimeData(this, from, to, clipboardLimit_);
    const QPointer<SelectionMimeData> asked(data);
    auto* drag = new QDrag(this);
    drag->setMimeData(data);
    const Qt::DropAction done = ExecDrag(*drag);
    // Moved into another program, the text goes from here, unless it could
    // not be handed over; a move within the box was made whole by its drop.
    const QObject* target = drag->target();
    const bool handedOver = !asked.isNull() && !asked->Refused();
    if (done == Qt::MoveAction && handedOver && target != this && target != viewport() &&
        editor_.SelectionStart() == from && editor_.SelectionEnd() == to) {
        EraseSelection();
    }
}

Qt::DropAction ReportView::ExecDrag(QDrag& drag) {
    return drag.exec(Qt::CopyAction | Qt::MoveAction, Qt::MoveAction);
}

bool ReportView::IsOwnDrag(const QDropEvent& event) const {
    const auto* data = qobject_cast<const SelectionMimeData*>(event.mimeData());
    return event.source() == this || event.source() == viewport() ||
           (data != nullptr && data->View() == this);
}

bool ReportView::TakesDrop(const QDropEvent& event) const {
    if (IsOwnDrag(event)) {
        return true;  // the selection itself, never copied to be looked at
    }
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
    const bool fromHere = IsOwnDrag(*event);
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
