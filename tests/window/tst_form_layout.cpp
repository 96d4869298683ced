// The window's controls as they are created: kind, place, texts, colours,
// fonts, stacking, tab order and icon.
#include <QAbstractButton>
#include <QFontInfo>
#include <QLabel>
#include <QLineEdit>
#include <QScrollBar>
#include <QTest>

#include "form1.h"
#include "report_box.h"
#include "smiley_icon.h"
#include "window_test_support.h"

using velgor::Form1;
using namespace velgor::test;

namespace {

// Tries each kind in turn and reads the text its own way. A control of none of these kinds, such
// as the frame Frame1 or the line Line1, gives an empty string, which is what their rows in
// controls_data() expect.
QString CaptionOf(QWidget* control) {
    if (auto* button = qobject_cast<QAbstractButton*>(control)) {
        return button->text();
    }
    if (auto* box = qobject_cast<QLineEdit*>(control)) {
        return box->text();
    }
    if (auto* label = qobject_cast<QLabel*>(control)) {
        return label->text();
    }
    if (auto* report = qobject_cast<velgor::ReportBox*>(control)) {
        return velgor::test::BoxText(*report);
    }
    return {};
}

// Sibling widgets from the top of the stack down; the keypad keys, drawn in
// no particular order among themselves, count once.
QStringList StackFromTop(QWidget* container) {
    QStringList names;
    const QObjectList& children = container->children();
    // Qt keeps sibling widgets in the child list from the bottom of the stack to the top, so
    // walking it backwards names the topmost control first.
    for (auto it = children.crbegin(); it != children.crend(); ++it) {
        const QString name = (*it)->objectName();
        // Only neighbours with the same name are merged. If another control came between two
        // keypad keys, "Command1" would appear twice and stackingOrder() would fail. Children that
        // are not widgets or have no name are left out.
        if ((*it)->isWidgetType() && !name.isEmpty() && (names.isEmpty() || names.last() != name)) {
            names.append(name);
        }
    }
    return names;
}

// These are the families the controls ask for. The font actually drawn may be a substitute, which
// fonts_data() lists separately in its shownAs column.
const QString kSans = QStringLiteral("MS Sans Serif");
const QString kSerif = QStringLiteral("Times New Roman");

}  // namespace

// Qt Test runs the private slots one by one and feeds each slot from the one with the same name
// plus _data, once per row. Each test builds its own Form1, so nothing a row changes in the window
// reaches the next one.
class FormLayoutTest : public QObject {
    Q_OBJECT

  private slots:
    void controls_data();
    void controls();
    void keypadKeys();
    void fonts_data();
    void fonts();
    void colours_data();
    void colours();
    void stackingOrder();
    void overlapsDrawTheUpperControl();
    void tabOrder_data();
    void tabOrder();
    void windowCaptionSizeAndResize();
    void reportBoxRunsLongLinesOn();
    void initialStateBeforeLoad();
    void icon_data();
    void icon();
};

// The container column holds the object name of the parent, and the rectangle is relative to that
// parent. For controls inside Frame1 it therefore counts from the frame's corner, not the
// window's: txtStart at (8, 40) in a frame at (16, 20) lies at (24, 60) in the window.
void FormLayoutTest::controls_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("container");
    QTest::addColumn<QRect>("pixels");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<bool>("visible");

    const QString button = QStringLiteral("QPushButton");
    const QString box = QStringLiteral("QLineEdit");
    const QString label = QStringLiteral("QLabel");
    const QString form = QStringLiteral("Form1");
    const QString frame = QStringLiteral("Frame1");
    // Twips / 15, rounded: 492 x 252 twips are 33 x 17 pixels.
    QTest::newRow("Command3") << "Command3" << button << form << QRect(16, 512, 33, 17) << "i"
                              << true;
    // The one control that starts hidden. Its text is already set at that point, so the caption is
    // compared all the same.
    QTest::newRow("txtRechnung") << "txtRechnung" << box << form << QRect(312, 248, 265, 33)
                                 << "Rechnung l\u00e4uft" << false;
    QTest::newRow("txtHilfe") << "txtHilfe" << box << form << QRect(16, 544, 737, 21) << "" << true;
    QTest::newRow("Command4") << "Command4" << button << form << QRect(752, 24, 33, 25) << "X"
                              << true;
    QTest::newRow("cmdAnhalten") << "cmdAnhalten" << button << form << QRect(16, 352, 117, 41)
                                 << "unterbrechen" << true;
    QTest::newRow("cmdZerlegung") << "cmdZerlegung" << button << form << QRect(16, 272, 117, 73)
                                  << "Berechnen" << true;
    QTest::newRow("Frame1") << "Frame1" << QStringLiteral("QGroupBox") << form
                            << QRect(16, 20, 117, 241) << "" << true;
    QTest::newRow("txtEnde") << "txtEnde" << box << frame << QRect(20, 212, 81, 21) << "105"
                             << true;
    QTest::newRow("Command2") << "Command2" << button << frame << QRect(76, 152, 25, 25) << "C"
                              << true;
    QTest::newRow("txtStart") << "txtStart" << box << frame << QRect(8, 40, 105, 21) << "100"
                              << true;
    // Every widget inherits QWidget, so the kind says little here; the row rests on the parent and
    // on the height of one pixel.
    QTest::newRow("Line1") << "Line1" << QStringLiteral("QWidget") << frame << QRect(20, 188, 80, 1)
                           << "" << true;
    QTest::newRow("Label2") << "Label2" << label << frame << QRect(20, 192, 77, 17) << "letzte Zahl"
                            << true;
    QTest::newRow("Label1") << "Label1" << label << frame << QRect(20, 20, 33, 17) << "Start"
                            << true;
    // The kind names a base class of the report box, which is enough because controls() accepts
    // subclasses. The empty caption comes from the box's text, read through BoxText().
    QTest::newRow("txtAusgabe") << "txtAusgabe" << QStringLiteral("QAbstractScrollArea") << form
                                << QRect(144, 24, 609, 505) << "" << true;
}

void FormLayoutTest::controls() {
    QFETCH(QString, name);
    QFETCH(QString, kind);
    QFETCH(QString, container);
    QFETCH(QRect, pixels);
    QFETCH(QString, caption);
    QFETCH(bool, visible);

    Form1 form;
    // isVisible() is true only when all the parents are shown too, so without this call the rows
    // expecting a visible control would fail.
    form.show();
    QWidget* control = Control(form, name);
    QVERIFY(control != nullptr);
    // inherits() looks through the whole chain of base classes, so a subclass of the expected kind
    // passes. On failure the real class name is printed.
    QVERIFY2(control->inherits(kind.toLatin1().constData()), control->metaObject()->className());
    QCOMPARE(control->parentWidget()->objectName(), container);
    QCOMPARE(control->geometry(), pixels);
    QCOMPARE(CaptionOf(control), caption);
    QCOMPARE(control->isVisible(), visible);
    QVERIFY(control->isEnabled());
    QVERIFY(control->toolTip().isEmpty());
    if (auto* box = qobject_cast<QLineEdit*>(control)) {
        QVERIFY(!box->isReadOnly());
        QCOMPARE(box->echoMode(), QLineEdit::Normal);
        // The mask drops the vertical bits, which a line edit also sets, so that only the
        // horizontal alignment is compared.
        QCOMPARE(box->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
    }
}

void FormLayoutTest::keypadKeys() {
    Form1 form;
    // Rows from the top; the bottom row holds 0, a gap and "C".
    const int lefts[] = {20, 48, 76};
    const int tops[] = {68, 96, 124};
    // Digits run from left to right and then down, with 1 at the top left. For 6 the column is (6
    // - 1) % 3 = 2 and the row (6 - 1) / 3 = 1, which gives the place (76, 96).
    for (int digit = 1; digit <= 9; ++digit) {
        auto* key = ControlAs<QAbstractButton>(form, QStringLiteral("Command1(%1)").arg(digit));
        QVERIFY(key != nullptr);
        QCOMPARE(key->geometry(), QRect(lefts[(digit - 1) % 3], tops[(digit - 1) / 3], 25, 25));
        QCOMPARE(key->text(), QString::number(digit));
    }
    auto* zero = ControlAs<QAbstractButton>(form, QStringLiteral("Command1(0)"));
    QCOMPARE(zero->geometry(), QRect(20, 152, 25, 25));
    QCOMPARE(zero->text(), QStringLiteral("0"));
    QCOMPARE(zero->parentWidget()->objectName(), QStringLiteral("Frame1"));
    // The point lies in the gap of the bottom row: 0 covers x from 20 to 44 and "C" starts at 76.
    // A null result means that no child of the frame covers it.
    QCOMPARE(form.findChild<QWidget*>(QStringLiteral("Frame1"))->childAt(60, 160), nullptr);
}

void FormLayoutTest::fonts_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("family");  // empty: the window's default font
    QTest::addColumn<double>("points");
    QTest::addColumn<QString>("shownAs");

    const QString sans = QStringLiteral("Liberation Sans");
    const QString serif = QStringLiteral("Liberation Serif");
    // The last column is the family the font system must pick for the requested one, so these rows
    // depend on the Liberation fonts being available where the test runs.
    QTest::newRow("txtRechnung") << "txtRechnung" << kSerif << 16.2 << serif;
    QTest::newRow("txtHilfe") << "txtHilfe" << kSans << 9.6 << sans;
    QTest::newRow("cmdAnhalten") << "cmdAnhalten" << kSans << 9.6 << sans;
    QTest::newRow("cmdZerlegung") << "cmdZerlegung" << kSans << 10.8 << sans;
    QTest::newRow("txtEnde") << "txtEnde" << kSans << 9.6 << sans;
    QTest::newRow("txtStart") << "txtStart" << kSans << 9.6 << sans;
    QTest::newRow("Label2") << "Label2" << kSans << 9.6 << sans;
    QTest::newRow("Label1") << "Label1" << kSans << 9.6 << sans;
    QTest::newRow("txtAusgabe") << "txtAusgabe" << kSerif << 10.8 << serif;
    // Only the empty family matters in these rows. fonts() returns before it reads the size or the
    // shown family, so 0.0 and the empty string are never compared.
    for (const char* name : {"Command1(0)", "Command1(9)", "Command2", "Command3", "Command4"}) {
        QTest::newRow(name) << name << QString() << 0.0 << QString();
    }
}

void FormLayoutTest::fonts() {
    QFETCH(QString, name);
    QFETCH(QString, family);
    QFETCH(double, points);
    QFETCH(QString, shownAs);

    Form1 form;
    const QFont font = Control(form, name)->font();
    if (family.isEmpty()) {
        // A control without a font of its own takes over the window's, so the two must be equal in
        // every attribute.
        QCOMPARE(font, form.font());
        return;
    }
    QCOMPARE(font.family(), family);
    QCOMPARE(font.pointSizeF(), points);
    QCOMPARE(font.weight(), QFont::Normal);
    QVERIFY(!font.italic() && !font.underline() && !font.strikeOut());
    // QFont only repeats what was asked for, while QFontInfo tells which font was found for it.
    // That is why both families are checked.
    QCOMPARE(QFontInfo(font).family(), shownAs);
}

void FormLayoutTest::colours_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QPoint>("sample");  // a pixel of background, clear of any text
    QTest::addColumn<QColor>("background");

    QTest::newRow("txtRechnung") << "txtRechnung" << QPoint(4, 4) << QColor(0xFF, 0x00, 0x00);
    QTest::newRow("txtHilfe") << "txtHilfe" << QPoint(4, 4) << QColor(0xFF, 0xE0, 0xC0);
    QTest::newRow("Command4") << "Command4" << QPoint(3, 3) << QColor(0xFF, 0xFF, 0xC0);
    QTest::newRow("cmdAnhalten") << "cmdAnhalten" << QPoint(3, 3) << QColor(0xFF, 0x80, 0x00);
    QTest::newRow("cmdZerlegung") << "cmdZerlegung" << QPoint(3, 3) << QColor(0xFF, 0xFF, 0x00);
    QTest::newRow("txtEnde") << "txtEnde" << QPoint(4, 4) << QColor(0xE0, 0xE0, 0xE0);
    QTest::newRow("Command2") << "Command2" << QPoint(3, 3) << QColor(0xFF, 0xFF, 0x00);
    QTest::newRow("Command1(0)") << "Command1(0)" << QPoint(3, 3) << QColor(0xFF, 0xFF, 0xFF);
    QTest::newRow("Command1(7)") << "Command1(7)" << QPoint(3, 3) << QColor(0xFF, 0xFF, 0xFF);
    // These two boxes are expected in the style's normal field colour. It is read from the
    // application's palette, so the rows hold under a style with another base colour.
    const QColor base = QApplication::palette("QLineEdit").color(QPalette::Base);
    QTest::newRow("txtStart") << "txtStart" << QPoint(4, 4) << base;
    QTest::newRow("txtAusgabe") << "txtAusgabe" << QPoint(8, 8) << base;
}

void FormLayoutTest::colours() {
    QFETCH(QString, name);
    QFETCH(QPoint, sample);
    QFETCH(QColor, background);

    Form1 form;
    QCOMPARE(PaintedPixel(Control(form, name), sample), background);
}

// Both lists run from the top down, and siblings are compared only with siblings. The indicator
// txtRechnung must come before txtAusgabe, since its place lies inside the report box and it would
// otherwise be covered.
void FormLayoutTest::stackingOrder() {
    Form1 form;
    QCOMPARE(StackFromTop(&form),
             QStringList({"Command3", "txtRechnung", "txtHilfe", "Command4", "cmdAnhalten",
                          "cmdZerlegung", "Frame1", "txtAusgabe"}));
    QCOMPARE(
        StackFromTop(Control(form, QStringLiteral("Frame1"))),
        QStringList({"txtEnde", "Command2", "Command1", "txtStart", "Line1", "Label2", "Label1"}));
}

void FormLayoutTest::overlapsDrawTheUpperControl() {
    Form1 form;
    // "X" overlaps the report box's right edge by one pixel.
    QCOMPARE(form.childAt(752, 30), Control(form, QStringLiteral("Command4")));
    QWidget* indicator = Control(form, QStringLiteral("txtRechnung"));
    // The indicator is a direct child of the form, so its geometry is already in the form's
    // coordinates and can go to childAt() unchanged.
    const QPoint middle = indicator->geometry().center();
    // While the indicator is hidden, childAt() passes over it. It returns the innermost widget at
    // the point, which may be a part inside the report box, so the check asks for an ancestor and
    // not for the box itself.
    QVERIFY(Report(form)->isAncestorOf(form.childAt(middle)));
    indicator->show();
    QCOMPARE(form.childAt(middle), indicator);
}

void FormLayoutTest::tabOrder_data() {
    QTest::addColumn<bool>("indicatorShown");
    QTest::newRow("indicator hidden") << false;
    QTest::newRow("indicator shown") << true;
}

void FormLayoutTest::tabOrder() {
    QFETCH(bool, indicatorShown);

    Form1 form;
    // Set before the window is shown, because Tab passes over hidden controls and the expected
    // path depends on this.
    Control(form, QStringLiteral("txtRechnung"))->setVisible(indicatorShown);
    QVERIFY(ShowAndActivate(form));
    // The path starts with the control that has the focus once the window is active, so the first
    // entry also checks the initial focus.
    QStringList expected = {"txtAusgabe", "txtStart"};
    for (int key = 0; key <= 9; ++key) {
        expected << QStringLiteral("Command1(%1)").arg(key);
    }
    expected << "Command2"
             << "cmdZerlegung"
             << "txtEnde"
             << "cmdAnhalten"
             << "Command4"
             << "txtHilfe";
    // The indicator has its place between txtHilfe and Command3 and drops out of the path while it
    // is hidden.
    if (indicatorShown) {
        expected << "txtRechnung";
    }
    // The report box is named a second time to prove that the path closes into a ring after
    // Command3.
    expected << "Command3"
             << "txtAusgabe";

    QStringList visited;
    // Each step notes the focus first and then presses Tab. With the indicator hidden the list has
    // 20 entries, so 20 controls are noted, and the Tab after the last one no longer counts. The
    // report box must pass Tab on rather than type it, or the path would never leave it.
    for (int step = 0; step < expected.size(); ++step) {
        QWidget* focus = QApplication::focusWidget();
        QVERIFY(focus != nullptr);
        // The keypad keys share one object name, so the number in their Index property tells them
        // apart. Other controls have no such property and give an invalid value.
        const QVariant index = focus->property("Index");
        visited << (index.isValid() ? QStringLiteral("Command1(%1)").arg(index.toInt())
                                    : focus->objectName());
        QTest::keyClick(focus, Qt::Key_Tab);
    }
    QCOMPARE(visited, expected);
}

void FormLayoutTest::windowCaptionSizeAndResize() {
    Form1 form;
    // The blank at the end belongs to the expected title.
    QCOMPARE(form.windowTitle(), QStringLiteral("Velgor "));
    QCOMPARE(form.size(), QSize(792, 576));
    form.show();
    // Pending layout events are handled before the places are recorded; otherwise a late first
    // layout could look like a change caused by resizing.
    QCoreApplication::processEvents();
    QHash<QWidget*, QRect> places;
    // The search goes through all levels, so the parts inside the report box and the controls in
    // the frame are recorded as well.
    for (QWidget* control : form.findChildren<QWidget*>()) {
        places.insert(control, control->geometry());
    }
    // Makes sure that the search found the controls, since the comparison below would pass with an
    // empty map.
    QVERIFY(places.contains(Control(form, QStringLiteral("txtAusgabe"))));
    // One size is larger than the original 792 x 576 and one smaller, so controls that stretch or
    // shrink with the window are caught either way.
    for (const QSize size : {QSize(1100, 900), QSize(300, 200)}) {
        form.resize(size);
        QCoreApplication::processEvents();
        for (auto it = places.cbegin(); it != places.cend(); ++it) {
            QCOMPARE(it.key()->geometry(), it.value());
        }
    }
}

void FormLayoutTest::reportBoxRunsLongLinesOn() {
    Form1 form;
    form.show();
    velgor::ReportBox* report = Report(form);
    QCOMPARE(report->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    QCOMPARE(report->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    QVERIFY(report->testAttribute(Qt::WA_InputMethodEnabled));  // typing goes in
    report->Append(std::string(400, '7') + "\r\n");
    report->Flush();
    QCoreApplication::processEvents();
    // The line break ends the first line and opens a second, empty one, hence two lines.
    QCOMPARE(report->Document().LineCount(), std::size_t{2});
    QCOMPARE(report->LineText(0).size(), 400);
    // 400 digits in a box 609 pixels wide would leave about 1.5 pixels for each, so the line must
    // reach beyond the view.
    QVERIFY(report->horizontalScrollBar()->maximum() > 0);
    // Not wrapped: the line's end is reached by scrolling to the right.
    report->SetSelection(400, 400);
    QVERIFY(report->horizontalScrollBar()->value() > 0);
    QVERIFY(report->viewport()->rect().contains(report->CaretRect().topLeft()));
}

// Checks what the constructor alone sets up, so Load() must not be called here.
void FormLayoutTest::initialStateBeforeLoad() {
    Form1 form;
    QCOMPARE(CaptionOf(Control(form, QStringLiteral("txtStart"))), QStringLiteral("100"));
    QCOMPARE(CaptionOf(Control(form, QStringLiteral("txtEnde"))), QStringLiteral("105"));
    QCOMPARE(ReportText(form), QString());
    QCOMPARE(CaptionOf(Control(form, QStringLiteral("txtHilfe"))), QString());
    // The form is not shown, so isVisible() would be false for every control. isHidden() looks at
    // the control's own state instead.
    QVERIFY(Control(form, QStringLiteral("txtRechnung"))->isHidden());
    QCOMPARE(RequestTag(form), QStringLiteral("0"));
}

void FormLayoutTest::icon_data() {
    QTest::addColumn<int>("size");
    QTest::newRow("32 x 32") << 32;
    QTest::newRow("16 x 16") << 16;
}

void FormLayoutTest::icon() {
    QFETCH(int, size);

    Form1 form;
    // The icon must carry both sizes itself, as availableSizes() lists what it holds and not what
    // it could scale to.
    QVERIFY(form.windowIcon().availableSizes().contains(QSize(size, size)));
    const QImage image = velgor::SmileyImage(size);
    QCOMPARE(image.size(), QSize(size, size));
    QVERIFY(image.colorCount() <= 17);  // the 16 colours and transparency

    const QColor yellow(0xFF, 0xFF, 0x00);
    const QColor black(Qt::black);
    // Points are given on a 32 x 32 grid and scaled to the tested size, with fractions cut off.
    // The left eye at 11.5 is pixel 11 in the large image and, from 5.75, pixel 5 in the small
    // one; the outline at 1.5 becomes row 1 or row 0.
    auto at = [&](double x, double y) {
        return image.pixelColor(static_cast<int>(x * size / 32), static_cast<int>(y * size / 32));
    };
    QCOMPARE(at(0, 0).alpha(), 0);  // background corner
    QCOMPARE(at(31, 31).alpha(), 0);
    QCOMPARE(at(16, 4), yellow);      // forehead
    QCOMPARE(at(16, 1.5), black);     // outline at the top
    QCOMPARE(at(11.5, 11.5), black);  // left eye
    QCOMPARE(at(20, 11.5), black);    // right eye
    QCOMPARE(at(16, 11.5), yellow);   // between the eyes
    QCOMPARE(at(16, 24), black);      // bottom of the smile
    QCOMPARE(at(16, 20), yellow);     // above the smile
}

// Supplies a main() that creates the QApplication the widgets need. The class is defined in a
// source file, so its moc output has to be included below.
QTEST_MAIN(FormLayoutTest)
#include "tst_form_layout.moc"
