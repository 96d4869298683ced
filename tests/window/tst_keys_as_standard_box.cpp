// The report box against the standard text box: every row runs on a
// QPlainTextEdit set up as the window's box is (no wrapping, both scroll
// bars, the window's font) and on the report box, and both must end with
// the same text, caret and selection. The rows go through every standard
// key binding of the platform the test runs on, the word steps from every
// position of lines with indents, no-break and thin spaces, and typed
// characters with every modifier.
#include <QApplication>
#include <QClipboard>
#include <QMetaEnum>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QShortcut>
#include <QTest>
#include <QTextBlock>
#include <memory>

#include "fonts.h"
#include "report_box.h"
#include "window_test_support.h"

using velgor::ReportBox;

namespace {

// One action: a key with its modifiers and the text it types, or a
// double-click on the character after caret position `at`.
struct Action {
    Qt::Key key = Qt::Key_unknown;
    Qt::KeyboardModifiers modifiers;
    QString text;
    int doubleClickAt = -1;
};

// What a box holds after a row: its text with LF line breaks, and the
// anchor and caret in UTF-16 units of that text.
// and how often a shortcut of the window fired.
struct State {
    QString text;
    int anchor = 0;
    int caret = 0;
    int shortcuts = 0;
    bool operator==(const State& other) const {
        return text == other.text && anchor == other.anchor && caret == other.caret &&
               shortcuts == other.shortcuts;
    }
};

char* Describe(const State& state) {
    return qstrdup(qPrintable(QStringLiteral("\"%1\" anchor %2 caret %3 shortcuts %4")
                                  .arg(state.text)
                                  .arg(state.anchor)
                                  .arg(state.caret)
                                  .arg(state.shortcuts)));
}

const QString kClipboard = QStringLiteral("clip\u00e4");
const QString kSelection = QStringLiteral("prim");

// The box in its window, active and focused, with a shortcut of the window
// for `shortcut` (none when empty) that counts into `fired`.
void SetUp(QWidget& window, QWidget& box, const QKeySequence& shortcut, int& fired) {
    box.setFont(velgor::SerifFont(10.8));
    box.resize(609, 505);
    if (!shortcut.isEmpty()) {
        auto* taker = new QShortcut(shortcut, &window);
        QObject::connect(taker, &QShortcut::activated, &window, [&fired] { ++fired; });
    }
    window.show();
    QApplication::setActiveWindow(&window);
    box.setFocus();
}

// The clipboards as each row finds them, whatever the row before left.
void FillClipboards() {
    QClipboard* clipboard = QGuiApplication::clipboard();
    clipboard->setText(kClipboard);
    if (clipboard->supportsSelection()) {
        clipboard->setText(kSelection, QClipboard::Selection);
    }
}

void Send(QWidget* target, const Action& action) {
    QTest::sendKeyEvent(QTest::Press, target, action.key, action.text, action.modifiers);
    QTest::sendKeyEvent(QTest::Release, target, action.key, action.text, action.modifiers);
}

// A point in the left half of the character between two caret rectangles,
// which both boxes take for the caret position before it.
QPoint LeftPart(const QRect& from, const QRect& to) {
    return {from.left() + (to.left() - from.left()) / 3, from.center().y()};
}

State RunOnStandard(const QString& text, int anchor, int caret, const QList<Action>& actions,
                    const QKeySequence& shortcut) {
    QWidget window;
    auto* box = new QPlainTextEdit(&window);
    velgor::test::SetUpAsStandardBox(*box);
    int fired = 0;
    SetUp(window, *box, shortcut, fired);
    box->setPlainText(text);
    QTextCursor cursor(box->document());
    cursor.setPosition(anchor);
    cursor.setPosition(caret, QTextCursor::KeepAnchor);
    box->setTextCursor(cursor);
    FillClipboards();
    for (const Action& action : actions) {
        if (action.doubleClickAt < 0) {
            Send(box, action);
            continue;
        }
        QTextCursor at(box->document());
        at.setPosition(action.doubleClickAt);
        const QRect from = box->cursorRect(at);
        at.movePosition(QTextCursor::NextCharacter);
        QTest::mouseDClick(box->viewport(), Qt::LeftButton, {},
                           LeftPart(from, box->cursorRect(at)));
    }
    QStringList lines;
    for (QTextBlock block = box->document()->begin(); block.isValid(); block = block.next()) {
        // A line break typed with Shift stays in its block, a line of its own.
        lines << block.text().replace(QChar::LineSeparator, QLatin1Char('\n'));
    }
    return {lines.join(QLatin1Char('\n')), box->textCursor().anchor(), box->textCursor().position(),
            fired};
}

// Byte offsets of the report box from UTF-16 offsets of LF text, and back.
std::size_t ByteOffset(const QString& text, int offset) {
    QString before = text.left(offset);
    before.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    return static_cast<std::size_t>(before.toUtf8().size());
}

int Utf16Offset(ReportBox& box, std::size_t position) {
    const std::string before = box.Document().Slice(0, position);
    QString text = QString::fromUtf8(before.data(), static_cast<qsizetype>(before.size()));
    return static_cast<int>(text.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).size());
}

State RunOnReportBox(const QString& text, int anchor, int caret, const QList<Action>& actions,
                     const QKeySequence& shortcut) {
    QWidget window;
    auto* box = new ReportBox(&window);
    int fired = 0;
    SetUp(window, *box, shortcut, fired);
    QString report = text;
    box->Append(report.replace(QLatin1Char('\n'), QStringLiteral("\r\n")).toStdString());
    box->Flush();
    box->SetSelection(ByteOffset(text, anchor), ByteOffset(text, caret));
    FillClipboards();
    for (const Action& action : actions) {
        if (action.doubleClickAt < 0) {
            Send(box, action);
            continue;
        }
        const std::size_t at = ByteOffset(text, action.doubleClickAt);
        const std::size_t next = ByteOffset(text, action.doubleClickAt + 1);
        QTest::mouseDClick(box->viewport(), Qt::LeftButton, {},
                           LeftPart(box->RectAt(at), box->RectAt(next)));
    }
    QString after = velgor::test::BoxText(*box);
    return {after.replace(QStringLiteral("\r\n"), QStringLiteral("\n")),
            Utf16Offset(*box, box->Anchor()), Utf16Offset(*box, box->CaretPosition()), fired};
}

Action Key(Qt::Key key, Qt::KeyboardModifiers modifiers, const QString& text = QString()) {
    return {key, modifiers, text, -1};
}

// The key of a binding as a keyboard sends it, with the text that a plain
// or shifted key types.
Action KeyOf(const QKeyCombination& combination) {
    const Qt::Key key = combination.key();
    const Qt::KeyboardModifiers modifiers = combination.keyboardModifiers();
    QString text;
    if (key == Qt::Key_Tab) {
        text = QStringLiteral("\t");
    } else if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        text = QStringLiteral("\r");
    } else if (key >= Qt::Key_Space && key <= Qt::Key_AsciiTilde) {
        const QChar typed(static_cast<char16_t>(key));
        text = (modifiers & Qt::ShiftModifier) != 0 ? typed.toUpper() : typed.toLower();
    }
    return Key(key, modifiers, text);
}

// Every caret position of `text` that does not split a surrogate pair.
QList<int> CaretPositions(const QString& text) {
    QList<int> positions;
    for (int at = 0; at <= text.size(); ++at) {
        if (at == text.size() || !text.at(at).isLowSurrogate()) {
            positions << at;
        }
    }
    return positions;
}

}  // namespace

Q_DECLARE_METATYPE(Action)
Q_DECLARE_METATYPE(QList<Action>)

namespace QTest {
template <>
char* toString(const State& state) {
    return Describe(state);
}
}  // namespace QTest

class KeysAsStandardBoxTest : public QObject {
    Q_OBJECT

  private slots:
    void sameAsStandardBox_data();
    void sameAsStandardBox();
    void windowShortcutsTakeTheSameKeys_data();
    void windowShortcutsTakeTheSameKeys();
};

namespace {

void AddStandardKeyRows() {
    // Every binding of every standard key on this platform, from places
    // where lines, words, an indent and selections meet.
    const QString text = QStringLiteral("abc def.\n        = Summe von\nxyz");
    const QList<QPair<int, int>> selections = {{5, 5}, {17, 17}, {8, 8}, {9, 9}, {1, 12}, {12, 1}};
    const QMetaEnum keys = QMetaEnum::fromType<QKeySequence::StandardKey>();
    for (int k = 0; k < keys.keyCount(); ++k) {
        const auto key = static_cast<QKeySequence::StandardKey>(keys.value(k));
        for (const QKeySequence& binding : QKeySequence::keyBindings(key)) {
            for (const auto& [anchor, caret] : selections) {
                const QString name = QStringLiteral("%1 %2 at %3-%4")
                                         .arg(keys.key(k), binding.toString())
                                         .arg(anchor)
                                         .arg(caret);
                QTest::newRow(qPrintable(name))
                    << text << anchor << caret << QList<Action>{KeyOf(binding[0])};
            }
        }
    }
}

void AddWordRows() {
    // Word steps and double-clicks from every position: an indent after a
    // line break, no-break and thin spaces, punctuation, umlauts and a
    // character beyond the BMP.
    const QStringList texts = {
        QStringLiteral("abc\n        = Summe von"),
        QStringLiteral("1\u00a0234\u2009567 x\u00a0\u00a0y\n\u2009z"),
        QStringLiteral(" 100 =  2 * 2 * 5\n    1 Quadratzahl:   100    (Quadrate von   10)"),
        QStringLiteral("gr\u00fc\u00dfe \U0001F600x, (a-b) \u00e4.\n\n end. "),
    };
    const QList<QPair<const char*, Action>> steps = {
        {"C+Left", Key(Qt::Key_Left, Qt::ControlModifier)},
        {"C+Right", Key(Qt::Key_Right, Qt::ControlModifier)},
        {"CS+Left", Key(Qt::Key_Left, Qt::ControlModifier | Qt::ShiftModifier)},
        {"CS+Right", Key(Qt::Key_Right, Qt::ControlModifier | Qt::ShiftModifier)},
        {"C+Backspace", Key(Qt::Key_Backspace, Qt::ControlModifier)},
        {"C+Delete", Key(Qt::Key_Delete, Qt::ControlModifier)},
    };
    for (int t = 0; t < texts.size(); ++t) {
        const QString& text = texts.at(t);
        for (const int at : CaretPositions(text)) {
            for (const auto& [name, action] : steps) {
                QTest::newRow(
                    qPrintable(QStringLiteral("text %1, %2 at %3").arg(t).arg(name).arg(at)))
                    << text << at << at << QList<Action>{action};
            }
            if (at < text.size() && text.at(at) != QLatin1Char('\n')) {
                Action click;
                click.doubleClickAt = at;
                QTest::newRow(
                    qPrintable(QStringLiteral("text %1, double-click at %2").arg(t).arg(at)))
                    << text << 0 << 0 << QList<Action>{click};
            }
        }
    }
}

void AddTypingRows() {
    // Characters as key events, with every modifier that may come with them.
    const QStringList typed = {
        QStringLiteral("a"),      QStringLiteral("\U0001F600"), QStringLiteral("\ue000"),
        QStringLiteral("\u200c"), QStringLiteral("\u200d"),     QStringLiteral("\u00ad"),
        QStringLiteral("\u00e4"), QStringLiteral("\t"),         QStringLiteral("\u0001"),
        QStringLiteral("\u007f"), QStringLiteral("xy"),         QStringLiteral("\U000F0000"),
    };
    const QList<Qt::KeyboardModifiers> modifiers = {
        Qt::NoModifier,
        Qt::ShiftModifier,
        Qt::ControlModifier,
        Qt::ControlModifier | Qt::ShiftModifier,
        Qt::ControlModifier | Qt::AltModifier,
        Qt::AltModifier,
        Qt::MetaModifier,
        Qt::KeypadModifier,
        Qt::ControlModifier | Qt::KeypadModifier,
    };
    for (const QString& text : typed) {
        for (const Qt::KeyboardModifiers modifier : modifiers) {
            const QString name = QStringLiteral("typing U+%1 with modifiers %2")
                                     .arg(QString::number(text.toUcs4().first(), 16))
                                     .arg(QString::number(static_cast<int>(modifier.toInt()), 16));
            QTest::newRow(qPrintable(name)) << QStringLiteral("ab\ncd") << 1 << 1
                                            << QList<Action>{Key(Qt::Key_unknown, modifier, text)};
        }
    }
}

}  // namespace

void KeysAsStandardBoxTest::sameAsStandardBox_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("anchor");
    QTest::addColumn<int>("caret");
    QTest::addColumn<QList<Action>>("actions");
    AddStandardKeyRows();
    AddWordRows();
    AddTypingRows();
}

void KeysAsStandardBoxTest::sameAsStandardBox() {
    QFETCH(QString, text);
    QFETCH(int, anchor);
    QFETCH(int, caret);
    QFETCH(QList<Action>, actions);
    const State standard = RunOnStandard(text, anchor, caret, actions, {});
    const State report = RunOnReportBox(text, anchor, caret, actions, {});
    QCOMPARE(report, standard);
}

void KeysAsStandardBoxTest::windowShortcutsTakeTheSameKeys_data() {
    // A shortcut of the window on every binding of every standard key, and
    // on keys that type: the box keeps some from it, as Qt's boxes do.
    QTest::addColumn<Action>("key");
    const QMetaEnum keys = QMetaEnum::fromType<QKeySequence::StandardKey>();
    for (int k = 0; k < keys.keyCount(); ++k) {
        const auto key = static_cast<QKeySequence::StandardKey>(keys.value(k));
        for (const QKeySequence& binding : QKeySequence::keyBindings(key)) {
            QTest::newRow(qPrintable(QStringLiteral("%1 %2").arg(keys.key(k), binding.toString())))
                << KeyOf(binding[0]);
        }
    }
    QTest::newRow("Alt+B") << Key(Qt::Key_B, Qt::AltModifier, QStringLiteral("b"));
    QTest::newRow("Shift+B") << Key(Qt::Key_B, Qt::ShiftModifier, QStringLiteral("B"));
    QTest::newRow("B") << Key(Qt::Key_B, Qt::NoModifier, QStringLiteral("b"));
    QTest::newRow("Ctrl+Alt+Q") << Key(Qt::Key_Q, Qt::ControlModifier | Qt::AltModifier,
                                       QStringLiteral("@"));
    QTest::newRow("Escape") << Key(Qt::Key_Escape, Qt::NoModifier, QStringLiteral("\x1b"));
    QTest::newRow("F2") << Key(Qt::Key_F2, Qt::NoModifier);
}

void KeysAsStandardBoxTest::windowShortcutsTakeTheSameKeys() {
    QFETCH(Action, key);
    const QKeySequence shortcut(QKeyCombination(key.modifiers, key.key));
    const QString text = QStringLiteral("abc def.\n        = Summe von");
    const State standard = RunOnStandard(text, 5, 5, {key}, shortcut);
    const State report = RunOnReportBox(text, 5, 5, {key}, shortcut);
    QCOMPARE(report, standard);
}

QTEST_MAIN(KeysAsStandardBoxTest)
#include "tst_keys_as_standard_box.moc"
