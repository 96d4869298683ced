// The report view's context menu, in German.
#include <QClipboard>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QKeySequence>
#include <QMenu>
#include <QMimeData>

#include "find/report_find.h"
#include "view/report_view.h"

namespace velgor {

namespace {

// A menu entry's text with its shortcut, as Qt's own text boxes show it.
QString WithShortcut(const QString& text, QKeySequence::StandardKey key) {
    // Empty when the key has no binding, as with UnknownKey; the text then goes without a tab.
    // Otherwise the tab makes the menu set the shortcut in its own column.
    const QString shortcut = QKeySequence(key).toString(QKeySequence::NativeText);
    return shortcut.isEmpty() ? text : text + QLatin1Char('\t') + shortcut;
}

}  // namespace

// Each entry's enabled state is taken once, here, so a menu kept for later would show stale
// states; contextMenuEvent builds a new one for each request.
QMenu* ReportView::CreateContextMenu() {
    auto* menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("txtAusgabeMenu"));
    // The references captured here last only as long as this call, which is enough because `add`
    // is used only within it. The handlers outlive it: connect keeps a copy of each, so they
    // capture nothing but `this`, and as the view is the connection's context, they are dropped
    // with it.
    auto add = [&](const QString& text, QKeySequence::StandardKey key, bool enabled,
                   const char* name, auto handler) {
        QAction* action = menu->addAction(WithShortcut(text, key));
        action->setObjectName(QString::fromLatin1(name));
        action->setEnabled(enabled);
        connect(action, &QAction::triggered, this, handler);
        return action;
    };
    add(QStringLiteral("&R\u00fcckg\u00e4ngig"), QKeySequence::Undo, editor_.CanUndo(), "undo",
        [this] { undo(); });
    add(QStringLiteral("Wieder&herstellen"), QKeySequence::Redo, editor_.CanRedo(), "redo",
        [this] { redo(); });
    menu->addSeparator();
    add(QStringLiteral("&Ausschneiden"), QKeySequence::Cut, HasSelection(), "cut",
        [this] { cut(); });
    add(QStringLiteral("&Kopieren"), QKeySequence::Copy, HasSelection(), "copy",
        [this] { copy(); });
    // The clipboard may give no data object at all, hence the null test before hasText().
    const QMimeData* clip = QGuiApplication::clipboard()->mimeData();
    add(QStringLiteral("Einf&\u00fcgen"), QKeySequence::Paste, clip != nullptr && clip->hasText(),
        "paste", [this] { paste(); });
    add(QStringLiteral("L\u00f6schen"), QKeySequence::UnknownKey, HasSelection(), "delete",
        [this] { EraseSelection(); });
    menu->addSeparator();
    add(QStringLiteral("Alles ausw\u00e4hlen"), QKeySequence::SelectAll, !Document().IsEmpty(),
        "selectAll", [this] { selectAll(); });
    menu->addSeparator();
    add(QStringLiteral("&Suchen \u2026"), QKeySequence::Find, !Document().IsEmpty(), "find",
        [this] { find_->OpenDialog(); });
    add(QStringLiteral("&Weitersuchen"), QKeySequence::FindNext, !Document().IsEmpty(), "findNext",
        [this] { find_->FindNext(false); });
    // Comes after the standard entries, so that an extension finds them in place and can append to
    // them or look them up by object name.
    ExtendContextMenu(*menu);
    return menu;
}

void ReportView::ExtendContextMenu(QMenu& /*menu*/) {}

void ReportView::contextMenuEvent(QContextMenuEvent* event) {
    QMenu* menu = CreateContextMenu();
    // popup() returns while the menu is still open, so it cannot be deleted here. Without this
    // attribute every request would leave another menu behind as a child of the view.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(event->globalPos());
}

}  // namespace velgor
