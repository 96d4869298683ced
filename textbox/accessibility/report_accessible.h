#pragma once

#include <QAccessibleWidget>
#include <cstddef>
#include <utility>

namespace velgor {

class ReportView;

// How the report view presents itself to screen readers: an editable,
// multi-line text whose lines can be read one by one. Offsets count UTF-16
// units, as Qt's own text boxes do, not the document's bytes, so that they
// stay right after an umlaut; only the neighbourhood asked for is ever
// turned into Qt text, so a reader never makes a copy of a large report.
//
// Whoever uses the view installs it (Install), so the view itself knows
// nothing of it.
class ReportAccessible : public QAccessibleWidget,
                         public QAccessibleTextInterface,
                         public QAccessibleEditableTextInterface {
  public:
    explicit ReportAccessible(ReportView* view);

    // Makes Qt use this class for every report view.
    static void Install();

    QAccessible::State state() const override;
    void* interface_cast(QAccessible::InterfaceType type) override;
    QString text(QAccessible::Text kind) const override;

    void selection(int selectionIndex, int* startOffset, int* endOffset) const override;
    int selectionCount() const override;
    void addSelection(int startOffset, int endOffset) override;
    void removeSelection(int selectionIndex) override;
    void setSelection(int selectionIndex, int startOffset, int endOffset) override;
    int cursorPosition() const override;
    void setCursorPosition(int position) override;
    QString text(int startOffset, int endOffset) const override;
    QString textBeforeOffset(int offset, QAccessible::TextBoundaryType boundary, int* startOffset,
                             int* endOffset) const override;
    QString textAfterOffset(int offset, QAccessible::TextBoundaryType boundary, int* startOffset,
                            int* endOffset) const override;
    QString textAtOffset(int offset, QAccessible::TextBoundaryType boundary, int* startOffset,
                         int* endOffset) const override;
    int characterCount() const override;
    QRect characterRect(int offset) const override;
    int offsetAtPoint(const QPoint& point) const override;
    void scrollToSubstring(int startIndex, int endIndex) override;
    QString attributes(int offset, int* startOffset, int* endOffset) const override;

    void deleteText(int startOffset, int endOffset) override;
    void insertText(int offset, const QString& text) override;
    void replaceText(int startOffset, int endOffset, const QString& text) override;

  private:
    ReportView* View() const;
    std::size_t PositionOf(int offset) const;
    int OffsetOf(std::size_t position) const;
    // The stretch of the given kind around `offset`, as start and end.
    std::pair<int, int> UnitAt(int offset, QAccessible::TextBoundaryType boundary) const;
};

}  // namespace velgor
