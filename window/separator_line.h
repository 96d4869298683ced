#pragma once

#include <QWidget>

namespace velgor {

// A straight horizontal line, one pixel wide, in the window text colour. It
// takes no pointer events, so the pointer over it is over its container.
class SeparatorLine : public QWidget {
  public:
    explicit SeparatorLine(QWidget* parent);

  protected:
    void paintEvent(QPaintEvent* event) override;
};

}  // namespace velgor
