#pragma once

#include <QObject>
#include <functional>

class QEvent;

namespace velgor {

// Calls a function before the application handles any user input (mouse
// press or release, key, wheel, context menu, close, drag and drop), with the
// object the input is meant for. Watches the whole application while it lives.
class InputWatcher : public QObject {
  public:
    using Callback = std::function<void(QObject* receiver)>;

    InputWatcher(Callback callback, QObject* parent);
    ~InputWatcher() override;

    static bool IsUserInput(const QEvent& event);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    Callback callback_;
};

}  // namespace velgor
