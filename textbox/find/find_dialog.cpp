/*
 * Runs a modeless find dialog that does no searching itself: it emits FindRequested with a
 * direction, and is told of the search through SetSearching and ShowProgress. The button takes its
 * direction from the radio buttons, while the find keys bring their own. While a search is marked
 * as running, dismissing the dialog emits StopRequested and leaves it open.
 */
#include "find/find_dialog.h"

#include <QAction>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace velgor {

namespace {

// Laying the buttons out in the box makes it their parent, and Qt keeps radio buttons of one
// parent exclusive. Down starts checked, so Backward() is false until the user chooses otherwise.
QGroupBox* DirectionBox(QRadioButton* up, QRadioButton* down) {
    auto* box = new QGroupBox(QStringLiteral("Richtung"));
    auto* layout = new QHBoxLayout(box);
    layout->addWidget(up);
    layout->addWidget(down);
    down->setChecked(true);
    return box;
}

}  // namespace

FindDialog::FindDialog(QWidget* parent)
    : QDialog(parent),
      text_(new QLineEdit(this)),
      matchCase_(new QCheckBox(QStringLiteral("&Gro\u00df-/Kleinschreibung beachten"), this)),
      up_(new QRadioButton(QStringLiteral("Nach &oben"), this)),
      down_(new QRadioButton(QStringLiteral("Nach &unten"), this)),
      findNext_(new QPushButton(QStringLiteral("&Weitersuchen"), this)),
      progress_(new QProgressBar(this)) {
    setWindowTitle(QStringLiteral("Suchen"));
    setObjectName(QStringLiteral("findDialog"));
    setModal(false);
    text_->setObjectName(QStringLiteral("findText"));
    matchCase_->setObjectName(QStringLiteral("matchCase"));
    up_->setObjectName(QStringLiteral("up"));
    down_->setObjectName(QStringLiteral("down"));
    findNext_->setObjectName(QStringLiteral("findNext"));
    findNext_->setDefault(true);
    // The field starts empty and textChanged comes only with a change, so the starting state is
    // set here.
    findNext_->setEnabled(false);
    auto* cancel = new QPushButton(QStringLiteral("&Abbrechen"), this);
    cancel->setObjectName(QStringLiteral("cancel"));
    progress_->setObjectName(QStringLiteral("progress"));
    progress_->setRange(0, 100);
    progress_->hide();
    auto* label = new QLabel(QStringLiteral("Suchen &nach:"), this);
    label->setBuddy(text_);

    auto* layout = new QGridLayout(this);
    layout->addWidget(label, 0, 0);
    layout->addWidget(text_, 0, 1);
    layout->addWidget(findNext_, 0, 2);
    layout->addWidget(matchCase_, 1, 0, 1, 2, Qt::AlignBottom);
    layout->addWidget(cancel, 1, 2);
    layout->addWidget(DirectionBox(up_, down_), 2, 0, 1, 2);
    layout->addWidget(progress_, 3, 0, 1, 3);

    connect(text_, &QLineEdit::textChanged, this,
            [this](const QString& text) { findNext_->setEnabled(!text.isEmpty()); });
    connect(findNext_, &QPushButton::clicked, this, [this] { emit FindRequested(Backward()); });
    connect(cancel, &QPushButton::clicked, this, &FindDialog::reject);
    AddFindKeys();
}

void FindDialog::AddFindKeys() {
    const auto add = [this](QKeySequence::StandardKey key, bool backward) {
        auto* action = new QAction(this);
        action->setShortcuts(key);
        // The keys work wherever the focus is within the dialog, which requires the action to be
        // added to the dialog itself.
        action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        connect(action, &QAction::triggered, this, [this, backward] {
            // The shortcut stays active when the button is disabled, so empty text is checked here
            // again.
            if (!Text().isEmpty()) {
                emit FindRequested(backward);
            }
        });
        addAction(action);
    };
    add(QKeySequence::FindNext, false);
    add(QKeySequence::FindPrevious, true);
}

QString FindDialog::Text() const {
    return text_->text();
}

void FindDialog::SetText(const QString& text) {
    text_->setText(text);
    text_->selectAll();
}

void FindDialog::FocusText() {
    text_->selectAll();
    text_->setFocus(Qt::ShortcutFocusReason);
}

bool FindDialog::MatchCase() const {
    return matchCase_->isChecked();
}

bool FindDialog::Backward() const {
    return up_->isChecked();
}

void FindDialog::SetSearching(bool searching) {
    searching_ = searching;
    // Starting a search does not show the bar; the first ShowProgress does. A ShowProgress after
    // the search has ended would bring it back.
    if (!searching) {
        progress_->hide();
    }
}

void FindDialog::ShowProgress(int percent) {
    progress_->setValue(percent);
    progress_->show();
}

// Cancel and Escape both arrive here. During a search the first press only asks for a stop; once
// SetSearching(false) has been called, the next one closes the dialog.
void FindDialog::reject() {
    if (searching_) {
        emit StopRequested();
        return;
    }
    QDialog::reject();
}

}  // namespace velgor
