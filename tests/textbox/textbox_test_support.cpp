#include "textbox_test_support.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

namespace velgor::test {

std::unique_ptr<QTimer> AnswerModalBox(std::function<void(QWidget* box)> inspect) {
    auto timer = std::make_unique<QTimer>();
    timer->setInterval(10);
    QTimer* raw = timer.get();
    QObject::connect(raw, &QTimer::timeout, [raw, inspect = std::move(inspect)] {
        QWidget* modal = QApplication::activeModalWidget();
        if (modal == nullptr) {
            return;
        }
        raw->stop();
        inspect(modal);
        if (!modal->isVisible()) {
            return;  // `inspect` answered it
        }
        auto* box = qobject_cast<QMessageBox*>(modal);
        if (box != nullptr && box->button(QMessageBox::Ok) != nullptr) {
            box->button(QMessageBox::Ok)->click();
        } else {
            modal->close();
        }
    });
    timer->start();
    return timer;
}

QColor PaintedPixel(QWidget* control, QPoint at) {
    return control->grab().toImage().pixelColor(at);
}

}  // namespace velgor::test
