/*
 * Builds push buttons, labels and line edits with a parent, an object name and a fixed place, and
 * hands them back for further setup. The Qt parent owns each control, so callers keep plain
 * pointers. Colours take two routes: a button's go into a style sheet, a text box's into its
 * palette. The tag functions store text as a dynamic property, with one key shared by reading and
 * writing.
 */
#include "controls.h"

#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QPushButton>
#include <QVariant>

namespace velgor {

namespace {

constexpr const char* kTag = "Tag";

// A style sheet, unlike the palette, is honoured by every style. The light
// top and left edges and the dark bottom and right ones keep the raised look
// of a button; pressed, they swap.
QString GraphicalButtonStyle(const QColor& background) {
    // HexRgb gives #rrggbb without alpha: yellow (255, 255, 0) replaces %1 as #ffff00.
    return QStringLiteral(
               "QPushButton { background-color: %1; padding: 0px; border: 2px solid;"
               " border-color: #FFFFFF #404040 #404040 #FFFFFF; }"
               "QPushButton:pressed { border-color: #404040 #FFFFFF #FFFFFF #404040; }")
        .arg(background.name(QColor::HexRgb));
}

}  // namespace

QPushButton* MakeButton(QWidget* parent, const QString& name, const QString& caption,
                        const QRect& place, std::optional<QColor> background,
                        std::function<void()> onClick) {
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(name);
    button->setGeometry(place);
    button->setAutoDefault(false);
    if (background) {
        button->setStyleSheet(GraphicalButtonStyle(*background));
    }
    // The button is sender and context at once, so the connection and the captured handler end
    // with it.
    QObject::connect(button, &QPushButton::clicked, button,
                     [onClick = std::move(onClick)] { onClick(); });
    return button;
}

QLineEdit* MakeTextBox(QWidget* parent, const QString& name, const QString& text,
                       const QRect& place) {
    auto* box = new QLineEdit(text, parent);
    box->setObjectName(name);
    box->setGeometry(place);
    return box;
}

QLabel* MakeLabel(QWidget* parent, const QString& name, const QString& caption,
                  const QRect& place) {
    auto* label = new QLabel(caption, parent);
    label->setObjectName(name);
    label->setGeometry(place);
    label->setFocusPolicy(Qt::NoFocus);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    return label;
}

void SetBoxColours(QWidget* box, const QColor& background, std::optional<QColor> text) {
    // Starting from the box's own palette keeps every role not set here, including the text colour
    // when none is given.
    QPalette palette = box->palette();
    palette.setColor(QPalette::Base, background);
    if (text) {
        palette.setColor(QPalette::Text, *text);
    }
    box->setPalette(palette);
}

const char* TagName() {
    return kTag;
}

QString Tag(const QObject* control) {
    return control->property(kTag).toString();
}

void SetTag(QObject* control, const QString& text) {
    control->setProperty(kTag, text);
}

}  // namespace velgor
