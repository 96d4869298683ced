// The report box: chunked appending that keeps the text exact, the user's
// caret and view, its limit, and its context menu with the save entry.
#include <sched.h>
#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QMenu>
#include <QScrollBar>
#include <QSet>
#include <QSignalSpy>
#include <QTest>
#include <memory>

#include "find/report_find.h"
#include "fonts.h"
#include "form1.h"
#include "report_box.h"
#include "window_test_support.h"

using velgor::Form1;
using velgor::ReportBox;
using namespace velgor::test;

namespace {

QString Lines(int from, int to) {
    QString text;
    for (int i = from; i <= to; ++i) {
        text += QStringLiteral("Zeile %1\r\n").arg(i);
    }
    return text;
}

void AppendAndFlush(ReportBox* box, const QString& text) {
    box->Append(text.toStdString());
    box->Flush();
}

// A shown report box with the window's font and size, holding `text`, the
// caret at the start.
struct Box {
    explicit Box(const QString& text) {
        box.setFont(velgor::SerifFont(10.8));
        box.resize(609, 505);
        box.show();
        QApplication::setActiveWindow(&box);
        box.setFocus();
        AppendAndFlush(&box, text);
        box.SetSelection(0, 0);
    }
    ReportBox box{nullptr};
};

QString Text(ReportBox& box) {
    return BoxText(box);
}

// The text of the line at the top of the report's view.
QString TopLine(ReportBox* box) {
    return box->LineText(box->Document().LineOf(box->PositionAt(QPoint(2, 2))));
}

}  // namespace

class ReportBoxTest : public QObject {
    Q_OBJECT

  private slots:
    void lineBreaksSurviveChunking_data();
    void lineBreaksSurviveChunking();
    void caretAndSelectionStay_data();
    void caretAndSelectionStay();
    void viewStaysWhileAppending();
    void newRunStartsAtTheTopOfTheView();
    void userScrollKeepsTheView();
    void collectedTextLandsBeforeInput_data();
    void collectedTextLandsBeforeInput();
    void copiedTextHasLfLineBreaks();
    void undoTakesBackTheNoteNotTheReport();
    void contextMenu();
    void saveEntryAsksForSaving();
    void appendPastTheLimitIsRefused();
    void searchCountsTheProcessorsAsTheRunDoes();
};

void ReportBoxTest::lineBreaksSurviveChunking_data() {
    QTest::addColumn<QStringList>("pieces");  // each piece flushed by itself
    QTest::addColumn<QString>("text");

    QTest::newRow("pair in one piece") << QStringList{"a\r\nb"} << "a\r\nb";
    QTest::newRow("pair split across flushes") << QStringList{"a\r", "\nb\r", "\n"} << "a\r\nb\r\n";
    QTest::newRow("empty lines") << QStringList{"\r\n\r", "\n\r\n"} << "\r\n\r\n\r\n";
    QTest::newRow("umlaut") << QStringList{"l\u00e4uft\r\n"} << "l\u00e4uft\r\n";
}

void ReportBoxTest::lineBreaksSurviveChunking() {
    QFETCH(QStringList, pieces);
    QFETCH(QString, text);

    Form1 form;
    ReportBox* box = Report(form);
    for (const QString& piece : pieces) {
        AppendAndFlush(box, piece);
    }
    QCOMPARE(BoxText(*box), text);
    QCOMPARE(box->Document().LineCount(),
             static_cast<std::size_t>(text.count(QLatin1Char('\n')) + 1));
}

// Before the end they stay; at the end (-1) they go on with the run, as a
// cursor of Qt's text boxes does where text is inserted.
void ReportBoxTest::caretAndSelectionStay_data() {
    QTest::addColumn<int>("anchor");
    QTest::addColumn<int>("position");
    QTest::newRow("caret at the start") << 0 << 0;
    QTest::newRow("selection inside") << 3 << 12;
    QTest::newRow("selection backwards") << 12 << 3;
    QTest::newRow("caret at the end") << -1 << -1;
    QTest::newRow("selection up to the end") << 3 << -1;
    QTest::newRow("selection back from the end") << -1 << 3;
}

void ReportBoxTest::caretAndSelectionStay() {
    QFETCH(int, anchor);
    QFETCH(int, position);

    Form1 form;
    QVERIFY(ShowAndActivate(form));
    ReportBox* box = Report(form);
    AppendAndFlush(box, Lines(1, 5));
    const auto end = static_cast<int>(box->Document().Size());
    box->SetSelection(anchor < 0 ? end : anchor, position < 0 ? end : position);

    AppendAndFlush(box, Lines(6, 400));
    const auto newEnd = static_cast<int>(box->Document().Size());
    QVERIFY(newEnd > end);
    QCOMPARE(static_cast<int>(box->Anchor()), anchor < 0 ? newEnd : anchor);
    QCOMPARE(static_cast<int>(box->CaretPosition()), position < 0 ? newEnd : position);
}

void ReportBoxTest::viewStaysWhileAppending() {
    Form1 form;
    QVERIFY(ShowAndActivate(form));
    ReportBox* box = Report(form);
    AppendAndFlush(box, Lines(1, 300));
    box->verticalScrollBar()->setValue(120);
    QCoreApplication::processEvents();
    const QString top = TopLine(box);
    AppendAndFlush(box, Lines(301, 2000));
    QCoreApplication::processEvents();
    QCOMPARE(TopLine(box), top);
}

void ReportBoxTest::newRunStartsAtTheTopOfTheView() {
    Form1 form;
    QVERIFY(ShowAndActivate(form));
    form.Load();
    SetRange(form, QStringLiteral("1"), QStringLiteral("80"));
    Click(Control(form, QStringLiteral("cmdZerlegung")));
    QCoreApplication::processEvents();
    QCOMPARE(TopLine(Report(form)), QStringLiteral(" 1 = "));
    // The caret, at the end since the start-up run, is still there; the
    // view does not follow it.
    QCOMPARE(Report(form)->CaretPosition(), Report(form)->Document().Size());
}

void ReportBoxTest::userScrollKeepsTheView() {
    // The first flush of a run that comes after the user scrolled must not
    // take the view away from where the user put it.
    Form1 form;
    QVERIFY(ShowAndActivate(form));
    ReportBox* box = Report(form);
    AppendAndFlush(box, Lines(1, 300));
    box->BeginRun();
    box->Append(Lines(301, 305).toStdString());
    QWidget* viewport = box->viewport();
    QWheelEvent wheel(QPointF(50, 50), viewport->mapToGlobal(QPointF(50, 50)), QPoint(),
                      QPoint(0, -120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(viewport, &wheel);
    const QString top = TopLine(box);
    QVERIFY(top != QStringLiteral("Zeile 1"));
    AppendAndFlush(box, Lines(306, 900));
    box->EndRun();
    QCoreApplication::processEvents();
    QCOMPARE(TopLine(box), top);
}

void ReportBoxTest::collectedTextLandsBeforeInput_data() {
    QTest::addColumn<QString>("input");
    QTest::newRow("mouse press on a button") << "press";
    QTest::newRow("key press in a field") << "key";
    QTest::newRow("wheel over the report") << "wheel";
    QTest::newRow("close request") << "close";
}

void ReportBoxTest::collectedTextLandsBeforeInput() {
    QFETCH(QString, input);

    Form1 form;
    QVERIFY(ShowAndActivate(form));
    ReportBox* box = Report(form);
    box->Append(Lines(1, 300).toStdString());
    QCOMPARE(box->verticalScrollBar()->maximum(), 0);  // added, not yet shown

    int seenAtInput = 0;  // the scroll range that the input met
    struct Spy : QObject {
        int* seen;
        ReportBox* box;
        bool eventFilter(QObject* /*watched*/, QEvent* event) override {
            const QEvent::Type type = event->type();
            if (type == QEvent::MouseButtonPress || type == QEvent::KeyPress ||
                type == QEvent::Wheel || type == QEvent::Close) {
                *seen = box->verticalScrollBar()->maximum();
            }
            return false;
        }
    } spy;
    spy.seen = &seenAtInput;
    spy.box = box;
    if (input == QStringLiteral("press")) {
        QWidget* key = Control(form, QStringLiteral("Command1(3)"));
        key->installEventFilter(&spy);
        QTest::mousePress(key, Qt::LeftButton);
        QTest::mouseRelease(key, Qt::LeftButton);
    } else if (input == QStringLiteral("key")) {
        QWidget* field = Control(form, QStringLiteral("txtEnde"));
        field->installEventFilter(&spy);
        QTest::keyClick(field, Qt::Key_A);
    } else if (input == QStringLiteral("wheel")) {
        box->viewport()->installEventFilter(&spy);
        QWheelEvent wheel(QPointF(40, 40), box->viewport()->mapToGlobal(QPointF(40, 40)), QPoint(),
                          QPoint(0, -120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(box->viewport(), &wheel);
    } else {
        form.installEventFilter(&spy);
        form.close();
    }
    QVERIFY(seenAtInput > 0);  // every line shown before the input is handled
    QCOMPARE(seenAtInput, box->verticalScrollBar()->maximum());
}

void ReportBoxTest::copiedTextHasLfLineBreaks() {
    Form1 form;
    QVERIFY(ShowAndActivate(form));
    form.Load();
    ReportBox* box = Report(form);
    box->selectAll();
    box->copy();
    // As Qt's text boxes hand text over: LF line breaks. The box keeps its
    // CR LF.
    QVERIFY(BoxText(*box).contains(QStringLiteral("\r\n")));
    QCOMPARE(QGuiApplication::clipboard()->text(),
             BoxText(*box).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
}

void ReportBoxTest::undoTakesBackTheNoteNotTheReport() {
    // A note typed before a run stays undoable after it; the run's text is
    // not the user's to undo.
    Form1 form;
    QVERIFY(ShowAndActivate(form));
    ReportBox* box = Report(form);
    QTest::keyClicks(box, QStringLiteral("Notiz"));
    AppendAndFlush(box, QStringLiteral("\r\n 5 = "));
    QTest::keyClick(box, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(BoxText(*box), QStringLiteral("\r\n 5 = "));
    QTest::keyClick(box, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(BoxText(*box), QStringLiteral("\r\n 5 = "));
    QTest::keyClick(box, Qt::Key_Y, Qt::ControlModifier);
    QCOMPARE(BoxText(*box), QStringLiteral("Notiz\r\n 5 = "));
}

void ReportBoxTest::contextMenu() {
    Box fixture(QStringLiteral("abc"));
    ReportBox& box = fixture.box;
    QTest::keyClicks(&box, QStringLiteral("x"));
    box.SetSelection(0, 2);
    QGuiApplication::clipboard()->setText(QStringLiteral("y"));
    std::unique_ptr<QMenu> menu(box.CreateContextMenu());
    QStringList texts;
    QStringList enabled;
    for (QAction* action : menu->actions()) {
        if (!action->isSeparator()) {
            texts << action->text().section(QLatin1Char('\t'), 0, 0);
            enabled << (action->isEnabled() ? QStringLiteral("on") : QStringLiteral("off"));
        }
    }
    // Qt's own German texts and access keys: no two entries share a key.
    QCOMPARE(texts,
             QStringList({"&R\u00fcckg\u00e4ngig", "Wieder&herstellen", "&Ausschneiden",
                          "&Kopieren", "Einf&\u00fcgen", "L\u00f6schen", "Alles ausw\u00e4hlen",
                          "&Suchen \u2026", "&Weitersuchen", "Bericht speichern \u2026"}));
    QSet<QChar> keys;
    for (const QString& text : texts) {
        const qsizetype amp = text.indexOf(QLatin1Char('&'));
        if (amp >= 0) {
            QVERIFY2(!keys.contains(text.at(amp + 1).toLower()), qPrintable(text));
            keys.insert(text.at(amp + 1).toLower());
        }
    }
    QCOMPARE(enabled, QStringList({"on", "off", "on", "on", "on", "on", "on", "on", "on", "on"}));
    // The shortcut stands beside the entry, as the platform writes it.
    QCOMPARE(menu->actions().first()->text().section(QLatin1Char('\t'), 1),
             QKeySequence(QKeySequence::Undo).toString(QKeySequence::NativeText));
    QCOMPARE(menu->findChild<QAction*>(QStringLiteral("findNext"))->text().section('\t', 1),
             QKeySequence(QKeySequence::FindNext).toString(QKeySequence::NativeText));
    menu->findChild<QAction*>(QStringLiteral("delete"))->trigger();
    QCOMPARE(Text(box), QStringLiteral("bc"));
}

void ReportBoxTest::saveEntryAsksForSaving() {
    Box fixture{QString()};
    ReportBox& box = fixture.box;
    QSignalSpy asked(&box, &ReportBox::SaveRequested);
    std::unique_ptr<QMenu> menu(box.CreateContextMenu());
    menu->findChild<QAction*>(QStringLiteral("saveReport"))->trigger();
    QCOMPARE(asked.count(), 1);
    box.SetSaveEnabled(false);  // while a save runs
    menu.reset(box.CreateContextMenu());
    QVERIFY(!menu->findChild<QAction*>(QStringLiteral("saveReport"))->isEnabled());
}

void ReportBoxTest::appendPastTheLimitIsRefused() {
    Box fixture{QString()};
    ReportBox& box = fixture.box;
    box.SetLimit(10);
    QVERIFY(box.Append("12345"));
    QVERIFY(!box.Append("678901"));  // whole or not at all
    QVERIFY(!box.Append("6"));       // full until emptied or shrunk
    QCOMPARE(BoxText(box), QStringLiteral("12345"));
    box.SetSelection(0, 2);
    QTest::keyClick(&box, Qt::Key_Delete);  // the user makes room
    QVERIFY(box.Append("6"));
    QCOMPARE(BoxText(box), QStringLiteral("3456"));
    QVERIFY(!box.Append("1234567"));
    QVERIFY(box.IsFull());
    QVERIFY(!box.Append("7"));
    box.BeginRun();  // a new run tries again with what room there is
    QVERIFY(!box.IsFull());
    QVERIFY(box.Append("78"));
    box.EndRun();
    QCOMPARE(BoxText(box), QStringLiteral("345678"));
    box.Clear();
    QVERIFY(box.Append("1234567890"));
    QCOMPARE(BoxText(box), QStringLiteral("1234567890"));
}

// On the one processor that taskset leaves it, the window's search takes no
// thread of its own, which would take the window's turns there: the event
// loop steps it.
void ReportBoxTest::searchCountsTheProcessorsAsTheRunDoes() {
    cpu_set_t all;
    QCOMPARE(sched_getaffinity(0, sizeof all, &all), 0);
    cpu_set_t one;
    CPU_ZERO(&one);
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
        if (CPU_ISSET(cpu, &all)) {
            CPU_SET(cpu, &one);
            break;
        }
    }
    QCOMPARE(sched_setaffinity(0, sizeof one, &one), 0);
    const unsigned threads = [] {
        Form1 form;
        return Report(form)->Find().ThreadCount();
    }();
    QCOMPARE(sched_setaffinity(0, sizeof all, &all), 0);
    QCOMPARE(threads, velgor::ReportFind::ThreadsFor(1));
}

QTEST_MAIN(ReportBoxTest)
#include "tst_report_box.moc"
