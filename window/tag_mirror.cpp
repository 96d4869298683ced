#include "tag_mirror.h"

#include <QDynamicPropertyChangeEvent>

#include "controls.h"

namespace velgor {

TagMirror::TagMirror(QObject* control) : QObject(control), value_(Tag(control).toStdString()) {
    control->installEventFilter(this);
}

bool TagMirror::eventFilter(QObject* watched, QEvent* event) {
    // Setting a dynamic property sends this event at once, before
    // setProperty returns.
    if (event->type() == QEvent::DynamicPropertyChange &&
        static_cast<QDynamicPropertyChangeEvent*>(event)->propertyName() == TagName()) {
        value_ = Tag(watched).toStdString();
    }
    return false;
}

}  // namespace velgor
