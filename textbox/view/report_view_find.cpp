// The report view's find keys: Ctrl+F, F3, Shift+F3, and Escape while a
// search runs.
#include <QKeyEvent>

#include "find/report_find.h"
#include "view/report_view.h"

namespace velgor {

bool ReportView::HandleFindKey(QKeyEvent* event) {
    if (event->matches(QKeySequence::Find)) {
        find_->OpenDialog();
    } else if (event->matches(QKeySequence::FindNext)) {
        find_->FindNext(false);
    } else if (event->matches(QKeySequence::FindPrevious)) {
        find_->FindNext(true);
    } else if (event->key() == Qt::Key_Escape && find_->IsSearching()) {
        find_->Stop();
    } else {
        return false;
    }
    return true;
}

}  // namespace velgor
