// Find in the report box, offscreen: the "Suchen" dialog's German texts
// and keys, Ctrl+F, F3 and Shift+F3, the message when nothing is found,
// and what a search selects when the user edits while it runs. The
// searches run without threads and are stepped by hand.
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSet>
#include <QTest>
#include <QTimer>
#include <memory>
#include <string>

#include "find/find_dialog.h"
#include "find/report_find.h"
#include "textbox_test_support.h"
#include "view/report_view.h"

using velgor::FindDialog;
using velgor::ReportFind;
using velgor::ReportView;

namespace {

// A view the program writes into, as a run does: nothing to undo.
class View : public velgor::test::ProgramView {
  public:
    void Add(const std::string& text) { QVERIFY(Append(text)); }
};

const std::string kText =
    "Anfang\r\n 12345 = 0^2 + 12345^2\r\n GR\xC3\x96\xC3\x9F"
    "E\r\n gr\xC3\xB6\xC3\x9F"
    "e\r\n"
    " 12345 = 111^2 + 12^2\r\nEnde";

std::size_t At(const char* what, std::size_t from = 0) {
    return kText.find(what, from);
}

}  // namespace

class ReportFindTest : public QObject {
    Q_OBJECT

  private slots:
    void init();
    void cleanup() { view_.reset(); }
    void dialogTextsAndKeys();
    void ctrlFTakesAOneLineSelection();
    void ctrlFGivesTheKeysToTheField();
    void findNextSelectsAndWrapsOnce_data();
    void findNextSelectsAndWrapsOnce();
    void noMatchIsToldInGerman();
    void escapeStopsTheSearchAtOnce();
    void editBeforeTheMatchMovesIt();
    void editOfTheMatchSearchesAgain();
    void threadsLeaveAProcessorToTheWindow_data();
    void threadsLeaveAProcessorToTheWindow();

  private:  // NOLINT(readability-redundant-access-specifiers): ends the slots for moc
    // Steps the search running to its end and takes its outcome.
    void RunSearch();
    FindDialog* OpenDialog();

    std::unique_ptr<View> view_;
};

void ReportFindTest::init() {
    view_ = std::make_unique<View>();
    view_->resize(500, 300);
    view_->show();
    view_->Add(kText);
    view_->Find().SetThreadCount(0);
    view_->SetSelection(0, 0);
}

void ReportFindTest::RunSearch() {
    velgor::TextSearch* search = view_->Find().Search();
    QVERIFY(search != nullptr);
    while (search->Step()) {
    }
    QVERIFY(view_->Find().TakeOutcome());
}

FindDialog* ReportFindTest::OpenDialog() {
    QTest::keySequence(view_.get(), QKeySequence::Find);
    return view_->Find().Dialog();
}

void ReportFindTest::dialogTextsAndKeys() {
    FindDialog* dialog = OpenDialog();
    if (dialog == nullptr) {
        QFAIL("Ctrl+F opened no dialog");
    }
    QVERIFY(dialog->isVisible());
    QVERIFY(!dialog->isModal());
    QCOMPARE(dialog->windowTitle(), QStringLiteral("Suchen"));
    auto* field = dialog->findChild<QLineEdit*>(QStringLiteral("findText"));
    auto* label = dialog->findChild<QLabel*>();
    QCOMPARE(label->text(), QStringLiteral("Suchen &nach:"));
    QCOMPARE(label->buddy(), field);
    auto* matchCase = dialog->findChild<QCheckBox*>(QStringLiteral("matchCase"));
    QCOMPARE(matchCase->text(), QStringLiteral("&Gro\u00df-/Kleinschreibung beachten"));
    QVERIFY(!matchCase->isChecked());
    auto* up = dialog->findChild<QRadioButton*>(QStringLiteral("up"));
    auto* down = dialog->findChild<QRadioButton*>(QStringLiteral("down"));
    QCOMPARE(up->text(), QStringLiteral("Nach &oben"));
    QCOMPARE(down->text(), QStringLiteral("Nach &unten"));
    QVERIFY(down->isChecked());
    auto* findNext = dialog->findChild<QPushButton*>(QStringLiteral("findNext"));
    auto* cancel = dialog->findChild<QPushButton*>(QStringLiteral("cancel"));
    QCOMPARE(findNext->text(), QStringLiteral("&Weitersuchen"));
    QCOMPARE(cancel->text(), QStringLiteral("&Abbrechen"));
    QVERIFY(findNext->isDefault());
    QVERIFY(!findNext->isEnabled());  // nothing to search for yet
    // Every access key once.
    QSet<QChar> keys;
    for (const QString& text : {label->text(), matchCase->text(), up->text(), down->text(),
                                findNext->text(), cancel->text()}) {
        const QChar key = text.at(text.indexOf(QLatin1Char('&')) + 1).toLower();
        QVERIFY2(!keys.contains(key), qPrintable(text));
        keys.insert(key);
    }
    // Return searches: the default button.
    QTest::keyClicks(field, QStringLiteral("ende"));
    QVERIFY(findNext->isEnabled());
    QTest::keyClick(field, Qt::Key_Return);
    RunSearch();
    QCOMPARE(view_->Anchor(), At("Ende"));
    QCOMPARE(view_->CaretPosition(), At("Ende") + 4);
    // Escape closes the dialog when no search runs.
    QTest::keyClick(field, Qt::Key_Escape);
    QVERIFY(!dialog->isVisible());
}

void ReportFindTest::ctrlFTakesAOneLineSelection() {
    view_->SetSelection(At("12345"), At("12345") + 7);
    FindDialog* dialog = OpenDialog();
    QCOMPARE(dialog->Text(), QStringLiteral("12345 ="));
    dialog->hide();
    view_->SetSelection(0, At("12345"));  // two lines: the field keeps its text
    OpenDialog();
    QCOMPARE(dialog->Text(), QStringLiteral("12345 ="));
}

// However the dialog was left, Ctrl+F leaves the field ready to be typed over.
void ReportFindTest::ctrlFGivesTheKeysToTheField() {
    FindDialog* dialog = OpenDialog();
    auto* field = dialog->findChild<QLineEdit*>(QStringLiteral("findText"));
    QTest::keyClicks(field, QStringLiteral("ende"));
    auto* findNext = dialog->findChild<QPushButton*>(QStringLiteral("findNext"));
    findNext->setFocus(Qt::ShortcutFocusReason);  // as its access key leaves it
    QCOMPARE(dialog->focusWidget(), findNext);
    QTest::keyClick(findNext, Qt::Key_Escape);
    QVERIFY(!dialog->isVisible());
    OpenDialog();
    QCOMPARE(dialog->focusWidget(), field);
    QCOMPARE(field->selectedText(), QStringLiteral("ende"));
}

void ReportFindTest::findNextSelectsAndWrapsOnce_data() {
    QTest::addColumn<QString>("needle");
    QTest::addColumn<bool>("matchCase");
    QTest::addColumn<qulonglong>("caret");
    QTest::addColumn<bool>("backward");
    QTest::addColumn<qulonglong>("expected");
    const std::size_t second = At(" 12345 =", At(" 12345 =") + 1);
    QTest::newRow("F3 finds the next block")
        << " 12345 =" << false << qulonglong{At(" 12345 =") + 1} << false << qulonglong{second};
    QTest::newRow("F3 wraps to the start once")
        << " 12345 =" << false << qulonglong{second + 1} << false << qulonglong{At(" 12345 =")};
    QTest::newRow("Shift+F3 finds the one before")
        << " 12345 =" << false << qulonglong{second} << true << qulonglong{At(" 12345 =")};
    QTest::newRow("Shift+F3 wraps to the end once")
        << " 12345 =" << false << qulonglong{At(" 12345 =")} << true << qulonglong{second};
    QTest::newRow("small umlauts find capitals")
        << QStringLiteral("gr\u00f6\u00dfe") << false << 0ULL << false << qulonglong{At("GR")};
    QTest::newRow("case matters when asked") << QStringLiteral("gr\u00f6\u00dfe") << true << 0ULL
                                             << false << qulonglong{At("gr\xC3\xB6")};
}

void ReportFindTest::findNextSelectsAndWrapsOnce() {
    QFETCH(QString, needle);
    QFETCH(bool, matchCase);
    QFETCH(qulonglong, caret);
    QFETCH(bool, backward);
    QFETCH(qulonglong, expected);
    FindDialog* dialog = OpenDialog();
    dialog->SetText(needle);
    dialog->findChild<QCheckBox*>(QStringLiteral("matchCase"))->setChecked(matchCase);
    dialog->hide();
    view_->SetSelection(caret, caret);
    QTest::keySequence(view_.get(), backward ? QKeySequence::FindPrevious : QKeySequence::FindNext);
    RunSearch();
    QCOMPARE(view_->Anchor(), std::size_t{expected});
    QCOMPARE(view_->CaretPosition(), expected + needle.toUtf8().size());
    QVERIFY(view_->Document().Text() == kText);  // a search changes no text
    const std::unique_ptr<QMenu> menu(view_->CreateContextMenu());
    QVERIFY(!menu->findChild<QAction*>(QStringLiteral("undo"))->isEnabled());  // nor the undo
    QVERIFY(!view_->Find().IsSearching());
}

void ReportFindTest::noMatchIsToldInGerman() {
    FindDialog* dialog = OpenDialog();
    dialog->SetText(QStringLiteral("Nirgends"));
    QString told;
    const auto answer = velgor::test::AnswerModalBox(
        [&](QWidget* box) { told = qobject_cast<QMessageBox*>(box)->text(); });
    QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("findNext")), Qt::LeftButton);
    RunSearch();
    QCOMPARE(told, QStringLiteral("\u201eNirgends\u201c wurde nicht gefunden."));
    QCOMPARE(view_->CaretPosition(), std::size_t{0});
}

// Escape, in the dialog or in the box, stops a search; the dialog stays.
void ReportFindTest::escapeStopsTheSearchAtOnce() {
    FindDialog* dialog = OpenDialog();
    dialog->SetText(QStringLiteral("Ende"));
    QTest::keyClick(dialog->findChild<QLineEdit*>(), Qt::Key_Return);
    QVERIFY(view_->Find().IsSearching());
    QTest::keyClick(dialog->findChild<QLineEdit*>(), Qt::Key_Escape);
    QVERIFY(!view_->Find().IsSearching());
    QVERIFY(dialog->isVisible());
    QTest::keySequence(view_.get(), QKeySequence::FindNext);
    QVERIFY(view_->Find().IsSearching());
    QTest::keyClick(view_.get(), Qt::Key_Escape);
    QVERIFY(!view_->Find().IsSearching());
    QCOMPARE(view_->CaretPosition(), std::size_t{0});
}

// Typed before the match while the search runs: the match found in the
// text as it was is selected where it stands now.
void ReportFindTest::editBeforeTheMatchMovesIt() {
    FindDialog* dialog = OpenDialog();
    dialog->SetText(QStringLiteral("Ende"));
    dialog->hide();
    QTest::keySequence(view_.get(), QKeySequence::FindNext);
    QTest::keyClicks(view_.get(), QStringLiteral("xy"));  // at the start
    RunSearch();
    QCOMPARE(view_->Anchor(), At("Ende") + 2);
    QCOMPARE(view_->SelectedUtf8(), std::string("Ende"));
}

// An edit inside the match makes it stale: it is not selected, and the
// search begins again over the text as it is now.
void ReportFindTest::editOfTheMatchSearchesAgain() {
    FindDialog* dialog = OpenDialog();
    dialog->SetText(QStringLiteral("12345 ="));
    dialog->hide();
    QTest::keySequence(view_.get(), QKeySequence::FindNext);
    const std::size_t first = At("12345 =");
    view_->SetSelection(first + 2, first + 3);  // its "3"
    QTest::keyClicks(view_.get(), QStringLiteral("9"));
    RunSearch();
    QVERIFY(view_->Find().IsSearching());  // again, from the caret
    RunSearch();
    QVERIFY(!view_->Find().IsSearching());
    QCOMPARE(view_->SelectedUtf8(), std::string("12345 ="));
    QCOMPARE(view_->Anchor(), At("12345 =", first + 1));
}

void ReportFindTest::threadsLeaveAProcessorToTheWindow_data() {
    QTest::addColumn<unsigned>("processors");
    QTest::addColumn<unsigned>("threads");
    // The search's threads would take the window's turns on its processor.
    QTest::newRow("none counted: the event loop steps it") << 0U << 0U;
    QTest::newRow("one: the event loop steps it") << 1U << 0U;
    QTest::newRow("two: one for the window") << 2U << 1U;
    QTest::newRow("four: one for the window") << 4U << 3U;
    QTest::newRow("five: four read at the page cache's speed") << 5U << 4U;
    QTest::newRow("fifteen: no more than four") << 15U << 4U;
}

void ReportFindTest::threadsLeaveAProcessorToTheWindow() {
    QFETCH(unsigned, processors);
    QFETCH(unsigned, threads);
    QCOMPARE(ReportFind::ThreadsFor(processors), threads);
}

QTEST_MAIN(ReportFindTest)
#include "tst_report_find.moc"
