// Qt's own texts in the window are German, whatever the locale the program
// is started in.
#include <QLineEdit>
#include <QMenu>
#include <QTest>

#include "german_texts.h"

namespace {

// Keeps the order of the menu and leaves the texts as they are, with the & of the access key and
// the shortcut after the tab. Separators have no text to compare.
QStringList ActionTexts(const QMenu& menu) {
    QStringList texts;
    for (const QAction* action : menu.actions()) {
        if (!action->isSeparator()) {
            texts << action->text();
        }
    }
    return texts;
}

}  // namespace

class GermanTextsTest : public QObject {
    Q_OBJECT

  private slots:
    void initTestCase();
    void fieldContextMenu();
    void scrollBarMenu_data();
    void scrollBarMenu();
};

// Qt Test calls this once before the other tests, which need the translations in place. If it
// fails, they are not run.
void GermanTextsTest::initTestCase() {
    // The test runs in whatever locale CI gives it, usually C or English.
    QVERIFY(velgor::InstallGermanTexts(*QCoreApplication::instance()));
}

void GermanTextsTest::fieldContextMenu() {
    QLineEdit field;
    // The caller owns the menu that createStandardContextMenu() returns, so the pointer deletes it
    // at the end of the test.
    const std::unique_ptr<QMenu> menu(field.createStandardContextMenu());
    const QStringList expected = {
        QStringLiteral("&Rückgängig\tStrg+Z"),    QStringLiteral("Wieder&herstellen\tStrg+Y"),
        QStringLiteral("&Ausschneiden\tStrg+X"),  QStringLiteral("&Kopieren\tStrg+C"),
        QStringLiteral("Einf&ügen\tStrg+V"),      QStringLiteral("Löschen"),
        QStringLiteral("Alles auswählen\tStrg+A")};
    QCOMPARE(ActionTexts(*menu), expected);
}

void GermanTextsTest::scrollBarMenu_data() {
    QTest::addColumn<QString>("english");
    QTest::addColumn<QString>("german");
    QTest::newRow("scroll here") << "Scroll here" << QStringLiteral("Hierher scrollen");
    QTest::newRow("top") << "Top" << QStringLiteral("Anfang");
    QTest::newRow("page up") << "Page up" << QStringLiteral("Eine Seite nach oben");
    QTest::newRow("left edge") << "Left edge" << QStringLiteral("Linker Rand");
}

void GermanTextsTest::scrollBarMenu() {
    QFETCH(QString, english);
    QFETCH(QString, german);
    // translate() gives back the source text when it finds no translation, so a missing entry
    // shows up as English and fails the row. The temporary byte array lives until the call is
    // done.
    QCOMPARE(QCoreApplication::translate("QScrollBar", english.toUtf8().constData()), german);
}

QTEST_MAIN(GermanTextsTest)
#include "tst_german_texts.moc"
