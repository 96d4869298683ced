#pragma once

#include <QObject>
#include <string>

namespace velgor {

// Keeps a copy of a control's Tag, updated whenever the Tag is set. A run
// reads the interruption request at every checkpoint, hundreds of thousands
// of times a second; a property look-up by name each time cost a third of
// the window's run.
class TagMirror : public QObject {
  public:
    // Watches `control`, which owns the mirror.
    explicit TagMirror(QObject* control);

    const std::string& Value() const { return value_; }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    std::string value_;
};

}  // namespace velgor
