#pragma once

#include <QColor>
#include <QRect>
#include <QString>
#include <functional>
#include <optional>

class QLabel;
class QLineEdit;
class QObject;
class QPushButton;
class QWidget;

namespace velgor {

// Makes a command button and binds its Click. A background colour makes a
// graphical button drawn in that colour; without one it is a standard button.
QPushButton* MakeButton(QWidget* parent, const QString& name, const QString& caption,
                        const QRect& place, std::optional<QColor> background,
                        std::function<void()> onClick);

QLineEdit* MakeTextBox(QWidget* parent, const QString& name, const QString& text,
                       const QRect& place);

QLabel* MakeLabel(QWidget* parent, const QString& name, const QString& caption, const QRect& place);

// Background and, where given, text colour of a text box.
void SetBoxColours(QWidget* box, const QColor& background, std::optional<QColor> text = {});

// A button's Tag, the free text that the interruption request lives in.
const char* TagName();
QString Tag(const QObject* control);
void SetTag(QObject* control, const QString& text);

}  // namespace velgor
