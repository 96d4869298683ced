/*
 * Fills the whole widget with the palette's window text colour, so the line is as thick as the
 * widget is high.
 */
#include "separator_line.h"

#include <QPainter>

namespace velgor {

SeparatorLine::SeparatorLine(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
}

void SeparatorLine::paintEvent(QPaintEvent* /*event*/) {
    QPainter painter(this);
    painter.fillRect(rect(), palette().color(QPalette::WindowText));
}

}  // namespace velgor
