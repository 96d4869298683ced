#include "help_line.h"

#include <QEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QWidget>

namespace velgor {

HelpLine::HelpLine(QLineEdit* line, QObject* parent) : QObject(parent), line_(line) {}

void HelpLine::Watch(QWidget* surface, const QString& hint) {
    surface->setMouseTracking(true);
    surface->installEventFilter(this);
    hints_.insert(surface, hint);
}

bool HelpLine::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::MouseMove) {
        return false;
    }
    const auto* surface = static_cast<const QWidget*>(watched);
    const auto* move = static_cast<const QMouseEvent*>(event);
    // A move that a child passed up is over the child, not over the surface;
    // a child that takes no pointer events (the frame's line) does not count.
    if (surface->childAt(move->position().toPoint()) == nullptr) {
        line_->setText(hints_.value(watched));
    }
    return false;
}

}  // namespace velgor
