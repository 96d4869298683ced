#pragma once

#include <QMimeData>
#include <QPointer>
#include <cstddef>
#include <utility>

#include "saving/save_source.h"

namespace velgor {

class ReportView;

// A stretch of the view's text for another program, copied out only when
// one asks for it (the X11 primary selection, a drag): a selection of
// hundreds of megabytes can then be dragged within the box, or made with
// Shift and the arrows, without a copy. A stretch longer than `largest` is
// not handed over, nor one whose copy finds no memory: the asker gets
// nothing, and Refused says so; for want of memory the view tells the user. The stretch is the one
// the view holds between the two positions when asked.
class SelectionMimeData final : public QMimeData {
    Q_OBJECT

  public:
    SelectionMimeData(ReportView* view, std::size_t from, std::size_t to, std::size_t largest)
        : view_(view), from_(from), to_(to), largest_(largest) {}

    QStringList formats() const override;
    bool hasFormat(const QString& type) const override;
    // Whether the text was copied out, and whether a request was refused.
    bool Handed() const { return handed_; }
    bool Refused() const { return refused_; }
    const ReportView* View() const { return view_.data(); }

  protected:
    QVariant retrieveData(const QString& type, QMetaType preferred) const override;

  private:
    QPointer<ReportView> view_;
    std::size_t from_;
    std::size_t to_;
    std::size_t largest_;
    mutable bool handed_ = false;
    mutable bool refused_ = false;
};

// A copy of a selection on the clipboard, made into text only when a
// program pastes it. Of a report on disk it is the stretches of the block
// file that hold the selection, which later edits leave alone (the file is
// only ever added to) and which a descriptor of its own keeps, however the
// report changes; of one in memory, a copy of its bytes. So a copy costs at
// most the selection's bytes, not twice as many in UTF-16 as well, until a
// paste needs them. A paste that finds no memory gets nothing, and the
// view tells the user so.
class ClipboardText final : public QMimeData {
    Q_OBJECT

  public:
    ClipboardText(SaveSource source, ReportView* view) : source_(std::move(source)), view_(view) {}

    QStringList formats() const override;
    bool hasFormat(const QString& type) const override;

  protected:
    QVariant retrieveData(const QString& type, QMetaType preferred) const override;

  private:
    SaveSource source_;
    QPointer<ReportView> view_;
};

}  // namespace velgor
