// Creates the controls of Form1 at their fixed places, in their stacking and
// tab order.
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "controls.h"
#include "fonts.h"
#include "form1.h"
#include "help_line.h"
#include "report_box.h"
#include "separator_line.h"
#include "smiley_icon.h"
#include "twips.h"

namespace velgor {

namespace {

const QColor kYellow(0xFF, 0xFF, 0x00);
const QColor kPaleYellow(0xFF, 0xFF, 0xC0);
const QColor kOrange(0xFF, 0x80, 0x00);
const QColor kWhite(0xFF, 0xFF, 0xFF);
const QColor kRed(0xFF, 0x00, 0x00);
const QColor kLightGrey(0xE0, 0xE0, 0xE0);
const QColor kLightPeach(0xFF, 0xE0, 0xC0);

// Left and top edges of each keypad key, by Index.
struct KeyPlace {
    // Twips, measured from the corner of Frame1, the keys' parent.
    int left;
    int top;
};
// The position in this array is the digit, so the order must stay 0 to 9. Columns and rows are 420
// twips apart and a key is 375 wide, which leaves a gap of 45.
constexpr std::array<KeyPlace, Form1::kKeys> kKeyPlaces = {{
    {300, 2280},  // 0
    {300, 1020},
    {720, 1020},
    {1140, 1020},  // 1 2 3
    {300, 1440},
    {720, 1440},
    {1140, 1440},  // 4 5 6
    {300, 1860},
    {720, 1860},
    {1140, 1860},  // 7 8 9
}};
constexpr int kKeySize = 375;

// Returns the box it was given, so that creating and styling fit in one expression.
QLineEdit* CentredBox(QLineEdit* box, const QFont& font) {
    box->setFont(font);
    box->setAlignment(Qt::AlignCenter);
    return box;
}

}  // namespace

// The order matters: font substitutes come before the first font is made, and stacking, tab order
// and help line use the pointers that the Create methods fill in. The constructor calls this
// before it builds FormHost, which receives several of these controls.
void Form1::CreateControls() {
    InstallFontSubstitutes();
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QStringLiteral("Velgor "));
    setWindowIcon(SmileyIcon());
    resize(Pixels(11880), Pixels(8640));

    CreateFrame();
    CreateKeypad();
    CreateCommands();
    CreateTextBoxes();
    ApplyStackingOrder();
    ApplyTabOrder();
    WatchHelpLine();
    txtAusgabe->setFocus();
}

// The controls made here are children of Frame1, so their coordinates count from its corner and
// they move with it.
void Form1::CreateFrame() {
    Frame1 = new QGroupBox(this);
    Frame1->setObjectName(QStringLiteral("Frame1"));
    Frame1->setGeometry(TwipsRect(240, 300, 1755, 3615));
    Frame1->setFocusPolicy(Qt::NoFocus);

    Label1 = MakeLabel(Frame1, QStringLiteral("Label1"), QStringLiteral("Start"),
                       TwipsRect(300, 300, 495, 255));
    Label1->setFont(SansFont(9.6));
    Label2 = MakeLabel(Frame1, QStringLiteral("Label2"), QStringLiteral("letzte Zahl"),
                       TwipsRect(300, 2880, 1155, 255));
    Label2->setFont(SansFont(9.6));

    Line1 = new SeparatorLine(Frame1);
    Line1->setObjectName(QStringLiteral("Line1"));
    // The line runs from 300 to 1500 twips, hence the subtraction; its height is one pixel, not a
    // twips value.
    Line1->setGeometry(Pixels(300), Pixels(2820), Pixels(1500 - 300), 1);

    // This text and the one of txtEnde below are what the fields hold when Load() starts the first
    // run.
    txtStart = CentredBox(MakeTextBox(Frame1, QStringLiteral("txtStart"), QStringLiteral("100"),
                                      TwipsRect(120, 600, 1575, 315)),
                          SansFont(9.6));
    txtEnde = CentredBox(MakeTextBox(Frame1, QStringLiteral("txtEnde"), QStringLiteral("105"),
                                     TwipsRect(300, 3180, 1215, 315)),
                         SansFont(9.6));
    SetBoxColours(txtEnde, kLightGrey);
}

void Form1::CreateKeypad() {
    // The keys share one object name and differ by their Index property. Each handler captures its
    // index by value, since the loop variable is gone when a click arrives. With 100 in txtStart,
    // key 7 makes it 1007 and sets txtEnde to 1017.
    for (int index = 0; index < kKeys; ++index) {
        const KeyPlace place = kKeyPlaces.at(static_cast<std::size_t>(index));
        QPushButton* key = MakeButton(Frame1, QStringLiteral("Command1"), QString::number(index),
                                      TwipsRect(place.left, place.top, kKeySize, kKeySize), kWhite,
                                      [this, index] { Command1_Click(index); });
        key->setProperty("Index", index);
        Command1.at(static_cast<std::size_t>(index)) = key;
    }
    Command2 = MakeButton(Frame1, QStringLiteral("Command2"), QStringLiteral("C"),
                          TwipsRect(1140, 2280, kKeySize, kKeySize), kYellow,
                          [this] { Command2_Click(); });
}

void Form1::CreateCommands() {
    cmdZerlegung =
        MakeButton(this, QStringLiteral("cmdZerlegung"), QStringLiteral("Berechnen"),
                   TwipsRect(240, 4080, 1752, 1092), kYellow, [this] { cmdZerlegung_Click(); });
    cmdZerlegung->setFont(SansFont(10.8));
    cmdAnhalten =
        MakeButton(this, QStringLiteral("cmdAnhalten"), QStringLiteral("unterbrechen"),
                   TwipsRect(240, 5280, 1755, 615), kOrange, [this] { cmdAnhalten_Click(); });
    cmdAnhalten->setFont(SansFont(9.6));
    // cmdAnhalten_Click passes a request on only while this tag reads as zero, so the button
    // starts out ready.
    SetTag(cmdAnhalten, QStringLiteral("0"));
    Command4 =
        MakeButton(this, QStringLiteral("Command4"), QStringLiteral("X"),
                   TwipsRect(11280, 360, 495, 375), kPaleYellow, [this] { Command4_Click(); });
    Command3 =
        MakeButton(this, QStringLiteral("Command3"), QStringLiteral("i"),
                   TwipsRect(240, 7680, 492, 252), std::nullopt, [this] { Command3_Click(); });
}

void Form1::CreateTextBoxes() {
    txtAusgabe = new ReportBox(this);
    txtAusgabe->setObjectName(QStringLiteral("txtAusgabe"));
    txtAusgabe->setGeometry(TwipsRect(2160, 360, 9132, 7572));
    txtAusgabe->setFont(SerifFont(10.8));
    // Tab moves on to the next control; the report box has the focus at the start, so the tab
    // order has to lead out of it.
    txtAusgabe->setTabChangesFocus(true);

    txtRechnung = CentredBox(
        MakeTextBox(this, QStringLiteral("txtRechnung"), QStringLiteral("Rechnung l\u00e4uft"),
                    TwipsRect(4680, 3720, 3972, 492)),
        SerifFont(16.2));
    SetBoxColours(txtRechnung, kRed, kWhite);
    // The box lies inside the report box's area and would cover text. A child hidden explicitly
    // stays hidden when the window is shown.
    txtRechnung->hide();

    txtHilfe = CentredBox(
        MakeTextBox(this, QStringLiteral("txtHilfe"), QString(), TwipsRect(240, 8160, 11052, 315)),
        SansFont(9.6));
    SetBoxColours(txtHilfe, kLightPeach);
}

void Form1::ApplyStackingOrder() {
    // Bottom first: each raise() puts a control above those raised before.
    for (QWidget* control :
         std::initializer_list<QWidget*>{txtAusgabe, Frame1, cmdZerlegung, cmdAnhalten, Command4,
                                         txtHilfe, txtRechnung, Command3}) {
        // raise() orders only siblings, so the window's children and those of Frame1 need separate
        // lists. txtRechnung has to follow txtAusgabe, or the report would cover it. Command4 does
        // too: it begins at 11280 twips, while the report box reaches 2160 + 9132 = 11292.
        control->raise();
    }
    std::vector<QWidget*> inFrame = {Label1, Label2, Line1, txtStart};
    inFrame.insert(inFrame.end(), Command1.begin(), Command1.end());
    inFrame.insert(inFrame.end(), {Command2, txtEnde});
    for (QWidget* control : inFrame) {
        control->raise();
    }
}

// Needs all controls to exist. The keys come in index order, so Tab goes from txtStart to 0, then
// 1 to 9, then Command2.
void Form1::ApplyTabOrder() {
    std::vector<QWidget*> cycle = {txtAusgabe, txtStart};
    cycle.insert(cycle.end(), Command1.begin(), Command1.end());
    cycle.insert(cycle.end(), {Command2, cmdZerlegung, txtEnde, cmdAnhalten, Command4, txtHilfe,
                               txtRechnung, Command3});
    // setTabOrder puts its second widget right after its first, so the pairs must be linked from
    // front to back: 20 controls take 19 links.
    for (std::size_t i = 0; i + 1 < cycle.size(); ++i) {
        QWidget::setTabOrder(cycle[i], cycle[i + 1]);
    }
}

void Form1::WatchHelpLine() {
    // The MouseMove handlers of cmdAnhalten, cmdZerlegung, Command3, Command4,
    // Frame1 and txtAusgabe.
    helpLine_ = new HelpLine(txtHilfe, this);
    // The window's own help texts go to txtHilfe through this object, so CreateTextBoxes must have
    // run before.
    helpLine_->Watch(cmdAnhalten, QStringLiteral("Berechnung abbrechen"));
    helpLine_->Watch(cmdZerlegung, QStringLiteral("Zerlegung berechnen und anzeigen"));
    helpLine_->Watch(Command3, QStringLiteral("Info"));
    helpLine_->Watch(Command4, QStringLiteral("Bildschirm l\u00f6schden"));
    helpLine_->Watch(Frame1, QStringLiteral("Startzahl eingeben"));
    // In a scroll area the mouse events over the content reach the viewport, so the viewport is
    // watched rather than the box itself.
    helpLine_->Watch(txtAusgabe->viewport(),
                     QStringLiteral("Bildschirm kann beschrieben und kopiert werden!"));
}

}  // namespace velgor
