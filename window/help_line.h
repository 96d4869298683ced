#pragma once

#include <QHash>
#include <QObject>
#include <QString>

class QLineEdit;
class QWidget;

namespace velgor {

// Writes a control's hint into the help line on every pointer movement over
// the control's own surface (not over its children). The hint stays until
// the next one is written; nothing clears it.
class HelpLine : public QObject {
  public:
    HelpLine(QLineEdit* line, QObject* parent);

    // `surface` is the widget that receives the control's pointer events:
    // the control itself or, for a scroll area, its viewport.
    void Watch(QWidget* surface, const QString& hint);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    QLineEdit* line_;
    QHash<const QObject*, QString> hints_;
};

}  // namespace velgor
