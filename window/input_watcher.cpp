/*
 * Filters events at the application object, ahead of the receivers' own filters and handlers, and
 * runs the callback synchronously for the listed types, so its work is done before the input takes
 * effect.
 */
#include "input_watcher.h"

#include <QCoreApplication>
#include <QEvent>

namespace velgor {

InputWatcher::InputWatcher(Callback callback, QObject* parent)
    : QObject(parent), callback_(std::move(callback)) {
    QCoreApplication::instance()->installEventFilter(this);
}

InputWatcher::~InputWatcher() {
    // Null once the application object is gone; there is then no filter left to remove.
    if (QCoreApplication* app = QCoreApplication::instance()) {
        app->removeEventFilter(this);
    }
}

bool InputWatcher::IsUserInput(const QEvent& event) {
    switch (event.type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        // Qt sends this ahead of KeyPress, so one keystroke can run the callback several times.
        case QEvent::ShortcutOverride:
        case QEvent::Shortcut:
        case QEvent::InputMethod:
        case QEvent::Wheel:
        case QEvent::ContextMenu:
        case QEvent::Close:
        case QEvent::DragEnter:
        case QEvent::DragMove:
        case QEvent::Drop:
        case QEvent::TouchBegin:
        case QEvent::TouchUpdate:
        case QEvent::TouchEnd:
        case QEvent::TabletPress:
        case QEvent::TabletRelease:
            return true;
        default:
            return false;
    }
}

bool InputWatcher::eventFilter(QObject* watched, QEvent* event) {
    if (IsUserInput(*event)) {
        callback_(watched);
    }
    // True would stop the event here, and the receiver would never get it.
    return false;
}

}  // namespace velgor
