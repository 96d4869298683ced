#pragma once

#include <QAbstractScrollArea>
#include <QBasicTimer>
#include <QClipboard>
#include <QTimer>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "document/report_document.h"
#include "editor/text_editor.h"
#include "view/line_widths.h"
#include "view/pointer_selection.h"

class QDrag;
class QMenu;

namespace velgor {

class ReportFind;
class ReportLine;

// A text box for reports of any size: the text lives in a ReportDocument,
// edited through a TextEditor, and only the lines in view are laid out and
// painted; the view turns keys and the mouse into the editor's commands. It has what the
// user expects of a multi-line text box: a blinking caret, typing (through
// the input method too), selection with mouse and keys, the clipboard,
// undo and redo of the user's own edits, the wheel and a context menu. No
// line is wrapped; both scroll bars are always on. The vertical scroll bar
// counts lines.
//
// Positions are byte offsets into the document's text. What the user types
// or pastes is stored as UTF-8 with CR LF line breaks.
class ReportView : public QAbstractScrollArea, private LineMeasure {
    Q_OBJECT

  public:
    // Lines up to this many bytes are laid out whole; of longer ones only
    // the stretch in view is.
    static constexpr std::size_t kLongestLaidOut = std::size_t{32} * 1024;

    explicit ReportView(QWidget* parent);
    ~ReportView() override;

    const ReportDocument& Document() const { return editor_.Document(); }

    std::size_t CaretPosition() const { return editor_.Caret(); }
    std::size_t Anchor() const { return editor_.Anchor(); }
    bool HasSelection() const { return editor_.HasSelection(); }
    void SetSelection(std::size_t anchor, std::size_t position);
    std::string SelectedUtf8() const { return editor_.SelectedBytes(); }
    // Positions as the UTF-16 offsets that Qt's text interfaces count in.
    std::size_t Utf16OffsetOf(std::size_t position) const {
        return Document().Utf16OffsetOf(position);
    }
    std::size_t PositionOfUtf16(std::size_t offset) const {
        return Document().PositionOfUtf16(offset);
    }

    // The line shown at the top, and the caret position nearest to a point
    // of the viewport.
    std::size_t TopLine() const;
    std::size_t PositionAt(QPoint viewportPoint) const;
    // The caret's rectangle in viewport coordinates, and where the caret
    // would stand at another position.
    QRect CaretRect() const { return RectAt(editor_.Caret()); }
    QRect RectAt(std::size_t position) const;
    QString LineText(std::size_t line) const;

    void setTabChangesFocus(bool changes) { tabChangesFocus_ = changes; }
    bool tabChangesFocus() const { return tabChangesFocus_; }

    void selectAll();
    // False when nothing was copied: no selection, or one larger than the
    // clipboard limit, which the user is told of.
    bool copy();
    void cut();
    void paste();
    void undo();
    void redo();
    // Tells the user that text asked for by a paste, here or in another
    // program, found no memory and was not handed over.
    void TellNoMemoryToHandOver();

    // The largest selection that copy() hands to the clipboard: the
    // clipboard holds it as UTF-16 and again as UTF-8 for whoever pastes it,
    // so a copy of a huge report could exhaust the machine's memory.
    void SetClipboardLimit(std::size_t bytes) { clipboardLimit_ = bytes; }

    // Find: the "Suchen" dialog, F3 and Shift+F3.
    ReportFind& Find() const { return *find_; }

    // The context menu as it would open now; the caller owns it.
    QMenu* CreateContextMenu();

    QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;

    // Puts `text` in place of the selection as the user's edit (line
    // breaks made CR LF); false, with a beep, when it does not fit.
    bool ReplaceWithText(const QString& text);

  protected:
    // The program's side of the box: its writes go straight to the editor
    // (TextEditor::AppendByProgram, SetLimit, UseFile, Clear), not through
    // the view, and the user's edits before them can no longer be undone.
    // The view only shows them, when told.
    TextEditor& ProgramSide() { return editor_; }
    // After text was added at the end by the program: the view follows.
    void AppendedAtEnd(std::size_t oldLineCount);
    // After the program emptied the text: the view starts afresh.
    void Emptied();
    // Entries a subclass adds at the end of the context menu.
    virtual void ExtendContextMenu(QMenu& menu);
    // Runs a drag of the selection to its drop, as QDrag::exec does, and
    // returns what the drop did.
    virtual Qt::DropAction ExecDrag(QDrag& drag);
    void ScrollToLine(std::size_t line);

    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void changeEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void timerEvent(QTimerEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

  private:
    // Layout and scrolling (report_view.cpp).
    // The line laid out, or of a long line the stretch from x fromX to toX.
    ReportLine LayOut(std::size_t line, qreal fromX = 0, qreal toX = 0) const;
    ReportLine LayOutColumns(std::size_t line, std::size_t first, std::size_t last) const;
    bool IsLong(std::size_t line) const;
    qreal LineWidth(std::size_t line) const;
    void NoteWidth(std::size_t line, qreal width) const;
    void ForgetWidest();
    ReportLine Surrounding(std::size_t line) const;
    int FullLinesInView() const;
    // The lines in full view at the present top line, and the margin above it.
    int RowsInView() const;
    int TopMargin() const;
    qreal LeftOfText() const;
    int TopOfLine(std::size_t line) const;
    void UpdateMetrics();
    void UpdateScrollRanges();
    void EnsureCaretVisible();
    void ScrollToShow(std::size_t line);
    void RepaintCaretLine() { RepaintLineOf(editor_.Caret()); }
    void RepaintLineOf(std::size_t position);
    void RepaintLines(std::size_t from, std::size_t to);
    void RestartBlink();
    void PaintLine(QPainter& painter, std::size_t line);

    // Up and Down aim by the layout's x (LineMeasure).
    double XOf(std::size_t line, std::size_t column) const override;
    std::size_t ColumnAt(std::size_t line, double x) const override;

    // The editor's commands, each followed by showing what it changed
    // (report_view_edit.cpp). An edit that returns false is refused with a
    // beep.
    void MoveCaretBy(const std::function<void()>& command);
    void MoveCaret(std::size_t position, bool keepAnchor);
    void ShowCaretMove(std::size_t oldCaret, std::size_t oldAnchor);
    bool Edit(const std::function<bool()>& command);
    // Runs an action; a failed allocation ends it with `message` in a box
    // instead of ending the program. False then.
    bool WithinMemory(const std::function<void()>& action, const QString& message);
    bool InsertText(const QString& text, bool typed);
    void PasteFrom(QClipboard::Mode mode);
    // Shift+Return, which joins the typing around it into one undo step.
    bool TypeLineSeparator();
    bool KeepsUndo(std::size_t bytes) const;
    void TellIfNotUndoable(bool undoable);
    void EraseSelection();
    void TextChanged(const TextChange& change);
    void TellScreenReaders(const TextChange& change);
    void AfterEdit();
    void OfferSelection();

    // Keys and the mouse (report_view_input.cpp).
    bool HandleMoveKey(QKeyEvent* event);
    // Paging (report_view_paging.cpp).
    void MoveByPages(long pages, bool select);
    std::size_t LineOfPageDown(std::size_t line, int& caretY);
    std::size_t LineOfPageUp(std::size_t line, int& caretY);
    bool HandleEditKey(QKeyEvent* event);
    bool HandleFindKey(QKeyEvent* event);  // report_view_find.cpp
    bool HandleChangeKey(QKeyEvent* event);
    void AutoScroll();
    QPoint InsideView(QPoint point) const;
    PointerSelection::Hit HitAt(QPoint viewportPoint) const;
    void ExtendTo(QPoint viewportPoint);
    void Show(const PointerSelection::Result& result);

    // The input method (report_view_input_method.cpp). Offsets in UTF-16
    // units, a line break counting as one, as in Qt's text documents.
    std::size_t StepUnits(std::size_t from, long units) const;
    long UnitsBetween(std::size_t from, std::size_t to) const;
    void CommitText(const QInputMethodEvent& event);
    // A click or double-click elsewhere ends the composition.
    void CommitPreedit();
    // The composition's cursor position under a point, or -1.
    int PreeditOffsetAt(QPoint viewportPoint) const;
    QRectF InputRectAt(std::size_t position) const;
    QString SelectionForInputMethod() const;
    QString TextBeforeCaret() const;
    QString TextAfterCaret() const;

    // Drag and drop (report_view_drag.cpp).
    void DragSelection();
    bool IsOwnDrag(const QDropEvent& event) const;
    bool TakesDrop(const QDropEvent& event) const;
    void ShowDropAt(std::size_t position);

    TextEditor editor_;
    int lineHeight_ = 1;
    int margin_ = 4;
    static constexpr int kHorizontalStep = 20;
    static constexpr std::size_t kNoLine = static_cast<std::size_t>(-1);
    mutable qreal widest_ = 0;  // the widest line laid out, and which it is
    mutable std::size_t widestLine_ = kNoLine;
    std::unique_ptr<LineWidths> widths_;  // places the columns of long lines
    bool tabChangesFocus_ = false;
    std::size_t clipboardLimit_ = static_cast<std::size_t>(-1);
    bool caretShown_ = true;
    // While the user pages on, the caret keeps the height in the view it
    // had before the first page.
    std::size_t pagedCaret_ = static_cast<std::size_t>(-1);
    int pagedCaretY_ = 0;
    PointerSelection pointer_{*this};
    std::size_t dropAt_ = kNoLine;  // where dragged text would go, shown as a caret
    std::size_t offeredFrom_ = 0;   // the primary selection last offered
    std::size_t offeredTo_ = 0;
    QString preedit_;
    int preeditCursor_ = 0;
    bool preeditHidesCaret_ = false;  // the input method's cursor has no length
    bool pressedOnPreedit_ = false;   // and where: a drag from there ends it
    QPoint preeditPressAt_;
    QBasicTimer blink_;
    QTimer* autoScroll_;  // a child, "autoScroll": its interval follows the pointer
    ReportFind* find_;    // a child
};

}  // namespace velgor
