// What screen readers see of the view: offsets in characters, as Qt's own
// text boxes count them, however many bytes the characters before take.
#include <QAccessible>
#include <QAccessibleTextInterface>
#include <QApplication>
#include <QTest>

#include "accessibility/report_accessible.h"
#include "view/report_view.h"

using velgor::ReportView;

namespace {

// Checks that the view's accessible text interface speaks in character offsets while the view
// itself takes byte positions. Qt Test calls init() before each test, which fills a fresh view
// with this text and fetches its interfaces; the tests then go in through one side and read back
// through the other. The text mixes one-, two- and three-byte characters with CR LF, so an offset
// mistaken for a byte position shows.
const QString kText =
    QStringLiteral("Z\u00e4hler l\u00e4uft \u00fcber\r\nGr\u00fc\u00dfe \u2026 ja\r\n");

// The byte position of a character offset of kText.
std::size_t BytesBefore(int offset) {
    // The view's own positions are bytes: offset 21 has three two-byte letters before it and
    // becomes byte 24.
    return static_cast<std::size_t>(kText.left(offset).toUtf8().size());
}

}  // namespace

class ReportAccessibleTest : public QObject {
    Q_OBJECT

  private slots:
    void initTestCase() { velgor::ReportAccessible::Install(); }
    void init() {
        view = std::make_unique<ReportView>(nullptr);
        view->resize(400, 300);
        view->show();
        QVERIFY(view->ReplaceWithText(kText));
        accessible = QAccessible::queryAccessibleInterface(view.get());
        QVERIFY(accessible != nullptr);
        text = accessible->textInterface();
        QVERIFY(text != nullptr);
    }
    // Both interface pointers are borrowed and go with the view; init() fetches them anew.
    void cleanup() { view.reset(); }

    void offsetsCountCharacters();
    void everyCharacterReadsAsItself();
    void selectionsAndEditsByCharacters();

  private:  // NOLINT(readability-redundant-access-specifiers): ends the slots for moc
    std::unique_ptr<ReportView> view;
    QAccessibleInterface* accessible = nullptr;
    QAccessibleTextInterface* text = nullptr;
};

void ReportAccessibleTest::offsetsCountCharacters() {
    QCOMPARE(text->characterCount(), static_cast<int>(kText.size()));
    const int second = static_cast<int>(kText.indexOf(QStringLiteral("Gr")));
    view->SetSelection(BytesBefore(second + 2), BytesBefore(second + 2));
    QCOMPARE(text->cursorPosition(), second + 2);
    int start = -1;
    int end = -1;
    // The line comes with its CR LF, so its end, 31, is the size of the whole text.
    QCOMPARE(text->textAtOffset(second + 3, QAccessible::LineBoundary, &start, &end),
             QStringLiteral("Gr\u00fc\u00dfe \u2026 ja\r\n"));
    QCOMPARE(start, second);
    QCOMPARE(end, static_cast<int>(kText.size()));
    QCOMPARE(text->textAtOffset(8, QAccessible::WordBoundary, &start, &end),
             QStringLiteral("l\u00e4uft"));
    QCOMPARE(start, 7);
    QCOMPARE(end, 12);
    // A point on a character leads back to its offset.
    const int u = static_cast<int>(kText.indexOf(QStringLiteral("\u00fcber")));
    // Offset 14 is byte 17, so an answer in bytes would differ.
    QCOMPARE(text->offsetAtPoint(text->characterRect(u + 1).center()), u + 1);
}

void ReportAccessibleTest::everyCharacterReadsAsItself() {
    for (int offset = 0; offset < kText.size(); ++offset) {
        // CR and LF are read singly too: offsets 17 and 18 give one each.
        QCOMPARE(text->text(offset, offset + 1), kText.mid(offset, 1));
    }
    QCOMPARE(text->text(0, static_cast<int>(kText.size())), kText);
}

void ReportAccessibleTest::selectionsAndEditsByCharacters() {
    text->setSelection(0, 7, 12);  // "läuft"
    QCOMPARE(QString::fromStdString(view->SelectedUtf8()), QStringLiteral("l\u00e4uft"));
    int start = -1;
    int end = -1;
    text->selection(0, &start, &end);
    QCOMPARE(start, 7);
    QCOMPARE(end, 12);
    auto* editable = static_cast<QAccessibleEditableTextInterface*>(
        accessible->interface_cast(QAccessible::EditableTextInterface));
    QVERIFY(editable != nullptr);
    // Four characters make room for three, so the line now ends at 13 + 3 = 16.
    editable->replaceText(13, 17, QStringLiteral("\u00f6de"));  // "über" gives way
    QCOMPARE(text->text(0, 16), QStringLiteral("Z\u00e4hler l\u00e4uft \u00f6de"));
}

QTEST_MAIN(ReportAccessibleTest)
#include "tst_report_accessible.moc"
