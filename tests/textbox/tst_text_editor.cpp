// The editor without a widget: caret steps, selections, Up and Down with
// their goal column, the edit commands, undo grouping and the size limit;
// the steps and words of the caret on a document, and the undo history.
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <string>
#include <vector>

#include "editor/caret_steps.h"
#include "editor/edit_history.h"
#include "editor/text_editor.h"
#include "textbox_test_support.h"

using velgor::CaretStep;
using velgor::EditHistory;
using velgor::EditKind;
using velgor::ReportDocument;
using velgor::TextEdit;
using velgor::TextEditor;

// QTest::addColumn and QFETCH pass values through QMetaType, which must know std::string. The
// macro specializes a Qt template, so it has to stand at global scope, before the first column of
// this type.
Q_DECLARE_METATYPE(std::string)

namespace {

// A layout of one unit per character, as a fixed-pitch font would lay out.
class CharacterMeasure final : public velgor::LineMeasure {
  public:
    // Keeps a reference and copies nothing, so the document must outlive the measure. Perform
    // makes one for each command and drops it on return.
    explicit CharacterMeasure(const velgor::ReportDocument& document) : document_(document) {}

    // The column is a byte offset within the line, the result a count of characters. In "ääx"
    // column 4 gives 2, as two of the four bytes before it are continuation bytes. A column past
    // the line's end counts the whole line, since substr stops there.
    double XOf(std::size_t line, std::size_t column) const override {
        const std::string text = document_.LineText(line).substr(0, column);
        double x = 0;
        for (const char byte : text) {
            x += IsContinuation(byte) ? 0 : 1;
        }
        return x;
    }

    // The inverse of XOf: the first character boundary whose x is not less than the one asked for.
    // In "abc" an x of 2 gives column 2 and 1.5 gives 2 as well; in "ab" an x of 8 gives 2, the
    // line's end, which is how a goal column meets a short line.
    std::size_t ColumnAt(std::size_t line, double x) const override {
        const std::string text = document_.LineText(line);
        std::size_t column = 0;
        for (double at = 0; column < text.size() && at < x; at += 1) {
            ++column;
            // Takes the rest of a character's bytes along, so that the column can't stop inside
            // it: in "äb" an x of 1 gives column 2, not 1.
            while (column < text.size() && IsContinuation(text[column])) {
                ++column;
            }
        }
        return column;
    }

  private:
    // A UTF-8 continuation byte has 10 as its top two bits. The umlaut ä is C3 A4: C3 masked gives
    // C0, so it starts a character, and A4 masked gives 80, so it goes on with one.
    static bool IsContinuation(char byte) {
        return (static_cast<unsigned char>(byte) & 0xC0U) == 0x80U;
    }

    const velgor::ReportDocument& document_;
};

// Performs one command of a script: "S+" before a caret move keeps the anchor.
//   next, previous, nextword, previousword, linestart, lineend, start, end,
//   down, up, downby:N, moveto:N     caret moves
//   dragmove:N, dragcopy:N           the selection dropped at N
//   type:text, insert:text           typing, and a paste or line break
//   lineseparator                    Shift+Return
//   backspace, delete, wordback, wordforth, erase, eraselineend
//                                    erasing back or on, by character or word,
//                                    the selection, and to the line's end (Ctrl+K)
//   undo, redo, selectall, program:text
//                                    the history, Ctrl+A, the program's writes
// Returns what the command returned, for those that can be refused.
bool Perform(TextEditor& editor, const QString& action) {
    // The prefix reaches the caret moves alone, that is MoveLines, MoveTo and Step. Before an edit
    // command such as "S+delete" it is cut off and has no effect.
    const bool select = action.startsWith(QStringLiteral("S+"));
    const QString command = select ? action.mid(2) : action;
    const QString kind = command.section(QLatin1Char(':'), 0, 0);
    // Everything after the first colon, so a text to type may hold colons itself: "type:a:b" types
    // "a:b". Without a colon the argument is empty.
    const QString argument = command.section(QLatin1Char(':'), 1);
    // toStdString encodes as UTF-8, and so the positions in the scripts and rows count bytes, not
    // characters.
    const std::string bytes = argument.toStdString();
    const CharacterMeasure measure(editor.Document());
    // Serves both the caret moves and the erasures, which differ only in the call made with the
    // step. A name that is missing here would give a default CaretStep from value(), so the
    // branches below check the name first.
    static const QHash<QString, CaretStep> steps = {
        {"next", CaretStep::kNextChar},          {"previous", CaretStep::kPreviousChar},
        {"nextword", CaretStep::kNextWord},      {"previousword", CaretStep::kPreviousWord},
        {"linestart", CaretStep::kLineStart},    {"lineend", CaretStep::kLineEnd},
        {"start", CaretStep::kDocumentStart},    {"end", CaretStep::kDocumentEnd},
        {"backspace", CaretStep::kPreviousChar}, {"delete", CaretStep::kNextChar},
        {"wordback", CaretStep::kPreviousWord},  {"wordforth", CaretStep::kNextWord},
    };
    if (kind == "down" || kind == "up" || kind == "downby") {
        // Down is positive and up negative. A number that can't be parsed becomes 0 here, and in
        // the commands below that take a position, without a message.
        const long lines = kind == "downby" ? argument.toLong() : (kind == "down" ? 1 : -1);
        editor.MoveLines(lines, select, measure);
    } else if (kind == "moveto") {
        editor.MoveTo(argument.toULongLong(), select);
    } else if (kind == "dragmove") {
        editor.MoveSelectionTo(argument.toULongLong());
    } else if (kind == "dragcopy") {
        return editor.CopySelectionTo(argument.toULongLong());
    } else if (kind == "type") {
        return editor.Type(bytes);
    } else if (kind == "insert") {
        return editor.Insert(bytes);
    } else if (kind == "lineseparator") {
        return editor.TypeLineSeparator();
    } else if (kind == "program") {
        // Must come before the table is asked at the end, like the erasures below it: "backspace"
        // and its kin are keys of the table too, and would be taken for plain caret moves if
        // steps.contains were tried first.
        return editor.AppendByProgram(bytes);
    } else if (kind == "backspace" || kind == "delete" || kind == "wordback" ||
               kind == "wordforth") {
        editor.Erase(steps.value(kind));
    } else if (kind == "erase") {
        editor.EraseSelection();
    } else if (kind == "eraselineend") {
        editor.EraseToLineEnd();
    } else if (kind == "undo") {
        return editor.Undo();
    } else if (kind == "redo") {
        return editor.Redo();
    } else if (kind == "selectall") {
        editor.SelectAll();
    } else if (steps.contains(kind)) {
        editor.Step(steps.value(kind), select);
    } else {
        // Ends the whole test program, so that a misspelt command in a row can't pass as one that
        // does nothing.
        qFatal("unknown command %s", qPrintable(action));
    }
    // The commands whose calls aren't returned above end here, so true from them doesn't mean that
    // the text or the caret has changed.
    return true;
}

std::string TextOf(const TextEditor& editor) {
    return editor.Document().Text();
}

// Picks one of the free functions of the caret steps in CaretStepsTest::caretSteps. The scripts
// above use velgor::CaretStep instead, which goes through the editor.
enum class Step { Right, Left, WordRight, WordLeft };

}  // namespace

// Stands outside the unnamed namespace because the macro needs global scope, and after the enum
// because it names it. The column "step" of caretSteps_data depends on it.
Q_DECLARE_METATYPE(Step)

class TextEditorTest : public QObject {
    Q_OBJECT

  private slots:
    // Qt Test pairs slots by name: the one ending in _data fills the rows, then the other runs
    // once for each row. Renaming one of a pair alone leaves the QFETCH calls without data.
    void commands_data();
    void commands();
    void refusedEditsChangeNothing_data();
    void refusedEditsChangeNothing();
    void listenersHearEveryChange();
    void largeEditsAreUndoneWhole();
    void wholeEditsUndoExactly_data();
    void wholeEditsUndoExactly();
    void historyStaysWithinTheLimit();
    void historyMergesTypingAndForgetsRedo();
    void historyDropsWhatIsTooLarge();
};

// A row holds its name, the text, anchor and caret before, the commands, and the text, anchor and
// caret after. Anchor and caret are byte offsets into the whole text; when they are equal there is
// no selection.
void TextEditorTest::commands_data() {
    velgor::test::AddEditColumns();

    const QString two = QStringLiteral(" 12 =  2 * 2 * 3\r\n        = Summe von");
    // Positions: line 0 is 0..16, its CR LF 16..18, line 1 is 18..37.
    const QString umlaut = QStringLiteral("l\u00e4uft");  // the umlaut is two bytes
    // The lines start at 0, 12 and 16. Column 8 is position 8 on the first line and 24 on the
    // last, and the middle line has just two characters.
    const QString columns = QStringLiteral("abcdefghij\r\nab\r\nabcdefghij");
    const auto row = velgor::test::AddEditRow;
    // CR LF counts as one step for the caret, which goes from 16 to 18 and never rests at 17.
    row("next over the line break", two, 16, 16, {"next"}, two, 18, 18);
    row("previous over the line break", two, 18, 18, {"previous"}, two, 16, 16);
    row("next over an umlaut", umlaut, 1, 1, {"next"}, umlaut, 3, 3);
    // The anchor is behind the caret here, so the collapse goes by the selection's order in the
    // text and not by anchor or caret. The caret goes from 3 to 9, not to 4.
    row("next collapses a selection to its end", two, 9, 3, {"next"}, two, 9, 9);
    row("previous collapses a selection to its start", two, 3, 9, {"previous"}, two, 3, 3);
    row("selecting steps keep the anchor", two, 1, 1, {"S+next", "S+next"}, two, 1, 3);
    // From the 1 of "12" the first step passes the number and the blank to "=" at 4, the second
    // passes two blanks to the 2 at 7. A step to the next word ends at its start, past the blanks.
    row("words", two, 1, 1, {"nextword", "nextword"}, two, 7, 7);
    row("back to the word start", two, 9, 9, {"previousword"}, two, 7, 7);
    row("line start and end", two, 20, 20, {"lineend", "linestart"}, two, 18, 18);
    row("text start and end", two, 5, 5, {"S+end", "start"}, two, 0, 0);
    row("down keeps the column", two, 3, 3, {"down"}, two, 21, 21);
    // On the outermost lines a plain Up or Down stays, while with the anchor kept it runs to the
    // start or end of the text, as the rows with S+up and S+down show.
    row("up on the first line stays", two, 5, 5, {"up"}, two, 5, 5);
    row("down on the last line stays", two, 20, 20, {"down"}, two, 20, 20);
    row("selecting up on the first line goes to the start", two, 5, 5, {"S+up"}, two, 5, 0);
    row("selecting down on the last line goes to the end", two, 20, 20, {"S+down"}, two, 20, 37);
    // The goal column 8 outlives the short line: the caret goes from 8 to 14, the end of "ab", and
    // then to 16 + 8 = 24. Taking the column anew at 14 would give 18.
    row("down through a short line comes back to the column", columns, 8, 8, {"down", "down"},
        columns, 24, 24);
    // Down lands at 14 and previous at 13, which is column 1. The goal is taken afresh from there,
    // so the second Down goes to 16 + 1 = 17 instead of 24.
    row("a step forgets the goal column", columns, 8, 8, {"down", "previous", "down"}, columns, 17,
        17);
    row("a page down", columns, 8, 8, {"downby:2"}, columns, 24, 24);
    // Caret 4 is after two umlauts of two bytes each, so x is 2. The second line starts at 7, and
    // two characters on is 9; with the byte column 4 the caret would end at 10, the end of "abc".
    row("down counts characters, not bytes", QStringLiteral("\u00e4\u00e4x\r\nabc"), 4, 4, {"down"},
        QStringLiteral("\u00e4\u00e4x\r\nabc"), 9, 9);
    row("selecting down", two, 0, 0, {"S+down"}, two, 0, 18);
    row("select all", two, 3, 3, {"selectall"}, two, 0, 37);
    // A plain moveto puts anchor and caret at 4 together; the one with the prefix then moves the
    // caret alone to 20.
    row("moveto and extend", two, 0, 0, {"moveto:4", "S+moveto:20"}, two, 4, 20);
    row("typing", two, 0, 0, {"type:ab"}, "ab" + two, 2, 2);
    row("typing replaces the selection", two, 1, 3, {"type:x"},
        QStringLiteral(" x =  2 * 2 * 3\r\n        = Summe von"), 2, 2);
    row("backspace takes a whole umlaut", umlaut, 3, 3, {"backspace"}, QStringLiteral("luft"), 1,
        1);
    row("backspace takes a whole line break", QStringLiteral("ab\r\ncd"), 4, 4, {"backspace"},
        QStringLiteral("abcd"), 2, 2);
    row("backspace at the start", QStringLiteral("ab"), 0, 0, {"backspace"}, QStringLiteral("ab"),
        0, 0);
    row("delete at the end", QStringLiteral("ab"), 2, 2, {"delete"}, QStringLiteral("ab"), 2, 2);
    // With a selection Erase takes the selection and ignores the step. Here that is the first line
    // with its break, bytes 0 to 18, and nothing beyond it.
    row("delete takes the selection", two, 0, 18, {"delete"}, QStringLiteral("        = Summe von"),
        0, 0);
    // The word step from 4 goes back to 1, so the blank after "12" goes along with the number.
    // Erasing on from 1 covers the same bytes, and so both rows end with the same text.
    row("erasing back by a word", two, 4, 4, {"wordback"},
        QStringLiteral(" =  2 * 2 * 3\r\n        = Summe von"), 1, 1);
    row("erasing on by a word", two, 1, 1, {"wordforth"},
        QStringLiteral(" =  2 * 2 * 3\r\n        = Summe von"), 1, 1);
    // Word steps as a QPlainTextEdit takes them: they stop at the start of
    // an indent's line, and no-break and thin spaces end words.
    const QString indent = QStringLiteral("abc\r\n        = Summe von");  // line 1 from 5
    // The eight blanks run from 5 to 13. The step back stops at 5, the line's start, rather than
    // at a word before the break. Without this stop an erasure would join the line to "abc".
    row("erasing back by a word after an indent keeps the line break", indent, 13, 13, {"wordback"},
        QStringLiteral("abc\r\n= Summe von"), 5, 5);
    row("back by a word after an indent", indent, 13, 13, {"previousword"}, indent, 5, 5);
    row("back by a word from inside an indent", indent, 9, 9, {"previousword"}, indent, 5, 5);
    row("selecting back by a word from inside an indent", indent, 9, 9, {"S+previousword"}, indent,
        9, 5);
    // At the line's start there is no indent left to stop for, so the step crosses the break as a
    // whole, from 5 to 3.
    row("back by a word from a line's start crosses its break", indent, 5, 5, {"previousword"},
        indent, 3, 3);
    row("on by a word from a line's end crosses its break", indent, 3, 3, {"nextword"}, indent, 5,
        5);
    const QString spaces = QStringLiteral("1\u00a0234\u2009567");  // 1, C2 A0, 234, E2 80 89, 567
    row("a no-break space ends a word", spaces, 0, 0, {"nextword"}, spaces, 3, 3);
    row("a thin space ends a word", spaces, 3, 3, {"nextword"}, spaces, 9, 9);
    row("back by a word over a thin space", spaces, 12, 12, {"previousword"}, spaces, 9, 9);
    row("erasing on by a word to a no-break space", spaces, 0, 0, {"wordforth"},
        QStringLiteral("234\u2009567"), 0, 0);
    row("erasing back by a word to a thin space", spaces, 12, 12, {"wordback"},
        QStringLiteral("1\u00a0234\u2009"), 9, 9);
    // Up and Down with no line to go to leave the selection alone.
    row("up on the first line keeps the selection", two, 9, 3, {"up"}, two, 9, 3);
    row("down on the last line keeps the selection", two, 9, 30, {"down"}, two, 9, 30);
    // Ctrl+K: the caret to its line's end, keeping the anchor, then the selection erased.
    const QString lines = QStringLiteral("abc def\r\nxyz");  // line 1 from 9
    row("erasing to the line's end", lines, 4, 4, {"eraselineend"}, QStringLiteral("abc \r\nxyz"),
        4, 4);
    row("erasing to the line's end at its end leaves the break", lines, 7, 7, {"eraselineend"},
        lines, 7, 7);
    // The caret goes from 5 to 7 while the anchor stays at 1, so bytes 1 to 7 go and not just what
    // was selected.
    row("erasing to the line's end from a selection's anchor", lines, 1, 5, {"eraselineend"},
        QStringLiteral("a\r\nxyz"), 1, 1);
    // The anchor is on the line below, so the caret's move from 2 to 7 shrinks the selection to 7
    // up to 10. What goes is the break and the x; the rest of the caret's own line stays.
    row("erasing to the line's end from an anchor below", lines, 10, 2, {"eraselineend"},
        QStringLiteral("abc defyz"), 7, 7);
    row("erasing to the line's end is undone and redone whole", lines, 4, 4,
        {"eraselineend", "undo", "redo"}, QStringLiteral("abc \r\nxyz"), 4, 4);
    // Undo steps as a QPlainTextEdit groups them.
    const QString hello = QStringLiteral("hello world");
    row("typing in a row is one undo step", QStringLiteral("ab"), 2, 2,
        {"type:x", "type:y", "type:z", "undo"}, QStringLiteral("ab"), 2, 2);
    // Whether typing joins the step before depends on where the caret is, not on what it did in
    // between. After x it goes from 3 to 2 and back to 3, and y goes on there.
    row("typing on where it stopped joins it, moves between or not", QStringLiteral("ab"), 2, 2,
        {"type:x", "previous", "next", "type:y", "undo"}, QStringLiteral("ab"), 2, 2);
    // Here y goes in at 2, before the x, and gives "abyx". Undo takes the y alone.
    row("typing elsewhere is a step of its own", QStringLiteral("ab"), 2, 2,
        {"type:x", "previous", "type:y", "undo"}, QStringLiteral("abx"), 2, 2);
    row("Backspaces in a row are one step", hello, 11, 11,
        {"backspace", "backspace", "backspace", "undo"}, hello, 11, 11);
    // Undone, the caret goes after the text that came back, as in Qt's.
    row("Deletes in a row are one step", hello, 0, 0, {"delete", "delete", "delete", "undo"}, hello,
        3, 3);
    // Backspace takes the l at 2, Delete the l that was at 3 and has moved to 2. Merged they are
    // "ll" removed at 2, so the undone caret stands at 2 + 2 = 4.
    row("Backspace and Delete at one place are one step", hello, 3, 3,
        {"backspace", "delete", "undo"}, hello, 4, 4);
    // The four erasures grow one range in both directions: the bytes 2, 3 and 4, then 1. Undo
    // restores "ello" at 1 and leaves the caret at 5.
    row("Backspace, Delete and Backspace again are one step", hello, 3, 3,
        {"backspace", "delete", "delete", "backspace", "undo"}, hello, 5, 5);
    row("Backspace after typing is a step of its own", QStringLiteral("ab"), 2, 2,
        {"type:xy", "backspace", "undo"}, QStringLiteral("abxy"), 4, 4);
    row("typing after Backspace is a step of its own", QStringLiteral("ab"), 2, 2,
        {"type:xy", "backspace", "type:z", "undo"}, QStringLiteral("abx"), 3, 3);
    // The first Backspace joins the lines to "ab", the second leaves "b". Undo gives back the a
    // but not the break, so the two weren't merged.
    row("erasing a line break is a step of its own", QStringLiteral("a\r\nb"), 3, 3,
        {"backspace", "backspace", "undo"}, QStringLiteral("ab"), 1, 1);
    row("erasing a word is a step of its own", hello, 11, 11, {"wordback", "wordback", "undo"},
        QStringLiteral("hello "), 6, 6);
    // The paste starts a new step after x, and w then joins the paste. One undo takes "yzw" and
    // leaves "abx", so joining works forward from a paste but not backward into the typing before
    // it.
    row("typing straight after a paste joins it", QStringLiteral("ab"), 2, 2,
        {"type:x", "insert:yz", "type:w", "undo"}, QStringLiteral("abx"), 3, 3);
    row("a paste does not join the typing before it", QStringLiteral("ab"), 2, 2,
        {"type:x", "insert:yz", "undo"}, QStringLiteral("abx"), 3, 3);
    row("typing after a paste of lines joins it", QStringLiteral("ab"), 2, 2,
        {"insert:y\r\nz", "type:w", "undo"}, QStringLiteral("ab"), 2, 2);
    // Unlike a paste that merely contains a break, one that is a break alone isn't joined by the
    // typing after it. The first undo takes w, the second the break, and x is still there.
    row("typing after a line break is a step of its own", QStringLiteral("ab"), 2, 2,
        {"type:x", "insert:\r\n", "type:w", "undo", "undo"}, QStringLiteral("abx"), 3, 3);
    row("typing over a selection and on is one step", hello, 0, 5, {"type:x", "type:y", "undo"},
        hello, 5, 5);
    // The typed X replaces "abc ", giving "Xdef". Undo restores the text with the caret at 4 and
    // no selection, so Y is inserted at 4 and replaces nothing.
    row("typed over, undone and typed again", QStringLiteral("abc def"), 0, 4,
        {"type:X", "undo", "type:Y"}, QStringLiteral("abc Ydef"), 5, 5);
    row("a backward selection erased and undone", hello, 4, 1, {"delete", "undo"}, hello, 4, 4);
    row("a paste over a selection undone", hello, 1, 4, {"insert:XY", "undo"}, hello, 4, 4);
    row("a selection replaced by a line break, undone", QStringLiteral("line1\r\nline2"), 0, 7,
        {"insert:\r\n", "undo"}, QStringLiteral("line1\r\nline2"), 7, 7);
    // A line separator behaves as a typed character for the grouping: a, the separator and b go in
    // one undo. With "insert:\r\n" in its place, as in the row further down, undo takes b alone.
    row("a line separator joins the typing around it", QStringLiteral(""), 0, 0,
        {"type:a", "lineseparator", "type:b", "undo"}, QStringLiteral(""), 0, 0);
    // The separator replaces the selected x, and an edit that replaces a selection isn't joined to
    // the typing before it. The b joins the separator, so one undo brings back "x world".
    row("a line separator over a selection starts a step", hello, 0, 5,
        {"type:x", "S+previous", "lineseparator", "type:b", "undo"}, QStringLiteral("x world"), 1,
        1);
    row("a line break still does not", QStringLiteral(""), 0, 0,
        {"type:a", "insert:\r\n", "type:b", "undo"}, QStringLiteral("a\r\n"), 3, 3);
    // Drag and drop of the selection "hello".
    row("a selection moved on", hello, 0, 5, {"dragmove:11"}, QStringLiteral(" worldhello"), 11,
        11);
    row("a selection moved back", hello, 6, 11, {"dragmove:0"}, QStringLiteral("worldhello "), 5,
        5);
    // Undone, a move leaves the caret where it was dropped, as Qt's does.
    row("a move is one undo step", hello, 0, 5, {"dragmove:11", "undo"}, hello, 11, 11);
    row("a move back undone", hello, 6, 11, {"dragmove:0", "undo"}, hello, 0, 0);
    // The drop at 3 lies within 0 to 5. The selection stays as well, where a real move would have
    // collapsed it.
    row("a move onto the selection changes nothing", hello, 0, 5, {"dragmove:3"}, hello, 0, 5);
    row("a selection copied", hello, 0, 5, {"dragcopy:11"}, QStringLiteral("hello worldhello"), 16,
        16);
    row("a copy is one undo step", hello, 0, 5, {"dragcopy:6", "undo"}, hello, 6, 6);
    row("undo brings back no selection", QStringLiteral("abc"), 0, 3, {"erase", "undo"},
        QStringLiteral("abc"), 3, 3);
    row("redo puts the caret after the edit", QStringLiteral("ab"), 2, 2,
        {"type:xyz", "undo", "redo"}, QStringLiteral("abxyz"), 5, 5);
    // After y there is nothing left to redo, so the redo is refused and "aby" stays.
    row("a new edit drops what could be redone", QStringLiteral("ab"), 2, 2,
        {"type:x", "undo", "type:y", "redo"}, QStringLiteral("aby"), 3, 3);
    // Undo removes the x at 2 from under the text that the program has added after it. This works
    // because the program writes at the end, so the positions of the steps before still hold.
    row("the program's writes are not undone, the user's edits before them are",
        QStringLiteral("ab"), 2, 2, {"type:x", "program:\r\n7", "undo"}, QStringLiteral("ab\r\n7"),
        2, 2);
    row("and can be redone", QStringLiteral("ab"), 1, 1,
        {"type:x", "undo", "program:\r\n7", "redo"}, QStringLiteral("axb\r\n7"), 2, 2);
    // A caret or selection end at the end goes on with the program's writes.
    row("a caret at the end follows the program", QStringLiteral("abc"), 3, 3,
        {"program:\r\nreport", "type:X"}, QStringLiteral("abc\r\nreportX"), 12, 12);
    row("a caret before the end stays", QStringLiteral("abc"), 2, 2,
        {"program:\r\nreport", "type:X"}, QStringLiteral("abXc\r\nreport"), 3, 3);
    // Both ends of a selection are looked at one by one: the end at 3 moves to 11, the one at 1
    // stays. The next row has the same case with anchor and caret exchanged.
    row("a selection up to the end grows", QStringLiteral("abc"), 1, 3, {"program:\r\nreport"},
        QStringLiteral("abc\r\nreport"), 1, 11);
    row("an anchor at the end follows", QStringLiteral("abc"), 3, 1, {"program:\r\nreport"},
        QStringLiteral("abc\r\nreport"), 11, 1);
    row("the end of an empty text follows", QStringLiteral(""), 0, 0, {"program:ab"},
        QStringLiteral("ab"), 2, 2);
    // The first write ends in a lone CR and the second starts with its LF. The caret must follow
    // both and end at 6, not stop between the halves.
    row("a line break split between writes", QStringLiteral("ab"), 2, 2,
        {"program:\r", "program:\ncd"}, QStringLiteral("ab\r\ncd"), 6, 6);
    // The caret stood at column 2 of the second line and is carried on to column 4 by the write.
    // Up still goes to 2 on the first line, so following the program must not change the goal
    // column.
    row("up aims where the caret was before the write", QStringLiteral("abcdefgh\r\nab"), 12, 12,
        {"program:cd", "up"}, QStringLiteral("abcdefgh\r\nabcd"), 2, 2);
    // The write moves the caret from 8 to 12, onto a new line of two characters. Up goes back to
    // column 8, not to column 2 where the caret now stands.
    row("up from the end after a write", QStringLiteral("abcdefgh"), 8, 8, {"program:\r\nab", "up"},
        QStringLiteral("abcdefgh\r\nab"), 8, 8);
}

void TextEditorTest::commands() {
    QFETCH(QString, text);
    QFETCH(int, anchor);
    QFETCH(int, caret);
    QFETCH(QStringList, actions);
    QFETCH(QString, textAfter);
    QFETCH(int, anchorAfter);
    QFETCH(int, caretAfter);

    TextEditor editor;
    // The starting text is put in as the program's write, so it leaves no undo step and an undo in
    // a row reaches only what the commands did.
    QVERIFY(editor.AppendByProgram(text.toStdString()));
    editor.SetSelection(anchor, caret);
    for (const QString& action : actions) {
        // The result is dropped on purpose of the rows: some hold a command that is refused, such
        // as a redo with nothing to redo, and are judged by text and caret alone.
        Perform(editor, action);
    }
    QCOMPARE(QString::fromStdString(TextOf(editor)), textAfter);
    QCOMPARE(static_cast<int>(editor.Anchor()), anchorAfter);
    QCOMPARE(static_cast<int>(editor.Caret()), caretAfter);
}

void TextEditorTest::refusedEditsChangeNothing_data() {
    // The column "done" is what Perform must return. The texts are plain ASCII, so bytes and
    // characters agree.
    QTest::addColumn<int>("anchor");
    QTest::addColumn<int>("caret");
    QTest::addColumn<QString>("action");
    QTest::addColumn<bool>("done");
    QTest::addColumn<QString>("textAfter");

    // "abcdxy" in a document of at most six bytes.
    QTest::newRow("typing at the end") << 6 << 6 << "type:z" << false << "abcdxy";
    QTest::newRow("a paste at the end") << 6 << 6 << "insert:zz" << false << "abcdxy";
    // The size is reckoned with the selection gone: 6 - 2 + 3 = 7 is one byte too many, while the
    // two bytes of the next row give 6 and just fit.
    QTest::newRow("more bytes than selected") << 0 << 2 << "insert:123" << false << "abcdxy";
    QTest::newRow("as many bytes as selected") << 0 << 2 << "insert:12" << true << "12cdxy";
    QTest::newRow("the program's write") << 6 << 6 << "program:z" << false << "abcdxy";
    // A copy leaves the selected bytes in place, so the text would grow to 8.
    QTest::newRow("a dropped copy") << 0 << 2 << "dragcopy:6" << false << "abcdxy";
}

void TextEditorTest::refusedEditsChangeNothing() {
    QFETCH(int, anchor);
    QFETCH(int, caret);
    QFETCH(QString, action);
    QFETCH(bool, done);
    QFETCH(QString, textAfter);

    TextEditor editor;
    editor.SetLimit(6);
    QVERIFY(editor.AppendByProgram("abcd"));
    editor.MoveTo(4, false);
    // Makes "xy" the one undo step on top of the program's "abcd". The check after a refusal
    // relies on it.
    QVERIFY(editor.Type("xy"));
    editor.SetSelection(anchor, caret);
    QCOMPARE(Perform(editor, action), done);
    QCOMPARE(QString::fromStdString(TextOf(editor)), textAfter);
    // After an edit that was done, the caret has moved and the last step is the edit itself, so
    // these checks hold for the refused ones alone.
    if (!done) {
        QCOMPARE(static_cast<int>(editor.Anchor()), anchor);
        QCOMPARE(static_cast<int>(editor.Caret()), caret);
        QVERIFY(editor.Undo());  // the typing before is still the last step
        QCOMPARE(QString::fromStdString(TextOf(editor)), QStringLiteral("abcd"));
    }
}

void TextEditorTest::listenersHearEveryChange() {
    TextEditor editor;
    QStringList heard;
    editor.SetChangeListener([&](const velgor::TextChange& change) {
        // A change marked untold is noted by its position alone, without reading its texts.
        if (change.untold) {
            heard << QStringLiteral("%1:all").arg(change.at);
            return;
        }
        // The two texts are filled in by one call of arg, so a percent sign in the first can't be
        // taken for the place of the second.
        heard << QStringLiteral("%1:-%2+%3")
                     .arg(change.at)
                     .arg(QString::fromStdString(std::string(change.removed)),
                          QString::fromStdString(std::string(change.inserted)));
    });
    // The listener is set already, yet the expected list has no entry for this write: it hears the
    // user's edits and their undoing, not what the program appends.
    QVERIFY(editor.AppendByProgram("abc"));
    editor.SetSelection(1, 2);
    QVERIFY(editor.Type("X"));
    // Takes the typed X again as a step of its own, so the two undos that follow are heard apart:
    // first X comes back, then X gives way to b.
    editor.Erase(CaretStep::kPreviousChar);
    QVERIFY(editor.Undo());
    QVERIFY(editor.Undo());
    editor.Clear();  // emptied: everything from the start has changed
    QCOMPARE(heard, QStringList({"1:-b+X", "1:-X+", "1:-+X", "1:-X+b", "0:all"}));
}

void TextEditorTest::largeEditsAreUndoneWhole() {
    // Texts of several megabytes, erased and pasted, come back byte for byte.
    std::string large;
    for (int i = 0; large.size() < (std::size_t{3} << 20); ++i) {
        large += std::to_string(i) + " = Summe von\r\n";
    }
    TextEditor editor;
    QVERIFY(editor.AppendByProgram(large));
    // Leaves five bytes at each end, ten in all. The text is ASCII, so the cuts can't fall inside
    // a character.
    editor.SetSelection(5, large.size() - 5);
    editor.EraseSelection();
    QCOMPARE(editor.Document().Size(), std::size_t{10});
    QVERIFY(editor.Undo());
    QCOMPARE(TextOf(editor), large);
    // The caret stands after the text that came back, and the anchor with it: undo restores no
    // selection.
    QCOMPARE(editor.Anchor(), large.size() - 5);
    QCOMPARE(editor.Caret(), large.size() - 5);
    QVERIFY(editor.Redo());
    QCOMPARE(TextOf(editor), large.substr(0, 5) + large.substr(large.size() - 5));
    // Brings back the full text for the paste, which then ends what could be redone of the
    // erasure.
    QVERIFY(editor.Undo());
    editor.SetSelection(0, 0);
    QVERIFY(editor.Insert(large));  // a paste of the same
    QCOMPARE(editor.Document().Size(), 2 * large.size());
    QVERIFY(editor.Undo());
    QCOMPARE(TextOf(editor), large);
    QVERIFY(editor.Redo());
    QCOMPARE(TextOf(editor), large + large);
}

namespace {

constexpr std::size_t kMB = std::size_t{1} << 20;

// Lines numbered from `first`, of at least `bytes` in all.
std::string Lines(std::size_t bytes, int first = 1) {
    std::string text;
    // Stops after the line that reaches the size, so the text may be up to one line longer than
    // asked. The numbers make the lines differ, and a piece put back in the wrong place shows when
    // the texts are compared.
    for (int n = first; text.size() < bytes; ++n) {
        text += std::to_string(n) + " = Summe von\r\n";
    }
    return text;
}

}  // namespace

void TextEditorTest::wholeEditsUndoExactly_data() {
    // Edits of more than a megabyte are cut out of the document as its
    // blocks and put back: each row is done, undone and done again, and
    // compared with the same edit on a plain string each time.
    QTest::addColumn<int>("from");  // the selection, in thousandths of the text
    QTest::addColumn<int>("to");
    QTest::addColumn<QString>("action");
    QTest::addColumn<int>("at");  // the drop point of a move, the same way
    QTest::newRow("erase the middle") << 150 << 800 << "erase" << 0;
    QTest::newRow("erase everything") << 0 << 1000 << "erase" << 0;
    QTest::newRow("erase from the start") << 0 << 600 << "erase" << 0;
    QTest::newRow("a small paste over a large selection") << 100 << 700 << "paste" << 0;
    // One thousandth of about 3 MB is some 3 KB, so here the large part is the text put in and not
    // the one cut out.
    QTest::newRow("a large paste over a small selection") << 300 << 301 << "bigpaste" << 0;
    QTest::newRow("move forward") << 100 << 500 << "move" << 900;
    QTest::newRow("move backward") << 400 << 950 << "move" << 50;
    QTest::newRow("move to the end") << 0 << 600 << "move" << 1000;
}

void TextEditorTest::wholeEditsUndoExactly() {
    QFETCH(int, from);
    QFETCH(int, to);
    QFETCH(QString, action);
    QFETCH(int, at);
    const std::string text = Lines(3 * kMB);
    // Multiplies before it divides, as a division first would lose up to 999 bytes per
    // thousandth's count. 1000 gives the text's size exactly, which the rows that reach the end
    // need.
    const auto place = [&](int thousandths) {
        return text.size() * static_cast<std::size_t>(thousandths) / 1000;
    };
    const std::size_t start = place(from);
    const std::size_t end = place(to);
    // The large paste starts numbering at 7, so it isn't a copy of the text's own beginning.
    const std::string pasted = action == "bigpaste" ? Lines(2 * kMB, 7) : "eingefuegt\r\n";
    std::string after;
    if (action == "move") {
        const std::size_t drop = place(at);
        const std::string moved = text.substr(start, end - start);
        after = text.substr(0, start) + text.substr(end);
        // The drop point counts before the cut, so behind the selection it moves back by the
        // length moved: with 100 to 500 dropped at 900, the text goes in at 500. This holds for a
        // drop outside the selection, and a new row must keep to that.
        after.insert(drop < start ? drop : drop - moved.size(), moved);
    } else {
        after = text.substr(0, start) + (action == "erase" ? "" : pasted) + text.substr(end);
    }

    TextEditor editor;
    QVERIFY(editor.AppendByProgram(text));
    editor.SetSelection(start, end);
    if (action == "move") {
        editor.MoveSelectionTo(place(at));
    } else if (action == "erase") {
        editor.EraseSelection();
    } else {
        QVERIFY(editor.Insert(pasted));
    }
    QVERIFY(TextOf(editor) == after);
    // The second round undoes what a redo has rebuilt, not what the first edit made, so the step
    // must survive being undone and redone.
    for (int round = 0; round < 2; ++round) {
        QVERIFY(editor.Undo());
        QVERIFY(TextOf(editor) == text);
        // After the text that came back, or where a move was dropped.
        const std::size_t caret = action == "move" ? place(at) : end;
        QCOMPARE(editor.Anchor(), caret);
        QCOMPARE(editor.Caret(), caret);
        QVERIFY(editor.Redo());
        QVERIFY(TextOf(editor) == after);
    }
    // Checks the document's own count of lines after the cuts and redos against the line feeds in
    // the plain string. The line after the last break counts too, so an empty text has one.
    QCOMPARE(editor.Document().LineCount(),
             static_cast<std::size_t>(std::count(after.begin(), after.end(), '\n')) + 1);
}

void TextEditorTest::historyStaysWithinTheLimit() {
    // What large edits keep for undo counts against the text's limit beside
    // the text (issue: the undo file grew without bound, outside every
    // limit): the oldest step gives way, the newest still undoes exactly,
    // and the program's writes make room the same way.
    TextEditor editor;
    // The limit holds for the text and what the steps keep together. After the first erasure that
    // is 1.5 + 1.5 = 3 MB, after the paste of b 4.5 + 1.5 = 6 MB.
    editor.SetLimit(8 * kMB);
    const std::string a(3 * kMB, 'a');
    QVERIFY(editor.AppendByProgram(a));
    editor.SetSelection(0, a.size() / 2);
    editor.EraseSelection();  // keeps 1.5 MB away
    const std::string half = a.substr(a.size() / 2);
    const std::string b(3 * kMB, 'b');
    editor.MoveTo(half.size(), false);
    QVERIFY(editor.Insert(b));  // keeps nothing away
    editor.SelectAll();
    editor.EraseSelection();  // 4.5 MB away, 6 MB with the first
    const std::string c(5 * kMB / 2, 'c');
    // With c the sum would be 2.5 + 6 = 8.5 MB, over the limit of 8. Dropping the first step frees
    // 1.5 MB and leaves 7.
    QVERIFY(editor.Insert(c));  // 2.5 MB beside the 6: the first step goes
    QCOMPARE(TextOf(editor), c);
    QVERIFY(editor.Undo());
    QVERIFY(TextOf(editor).empty());
    QVERIFY(editor.Undo());
    // The 4.5 MB kept by the second erasure come back whole, although an older step has been
    // dropped meanwhile.
    QVERIFY(TextOf(editor) == half + b);
    QVERIFY(editor.Undo());
    QVERIFY(TextOf(editor) == half);
    QVERIFY(!editor.Undo());  // the oldest was dropped
    QVERIFY(TextOf(editor) == half);
    // Redo returns false once nothing is left, which ends the loop with the paste of c done again.
    while (editor.Redo()) {
    }
    QVERIFY(TextOf(editor) == c);

    const std::string d(5 * kMB, 'd');
    // 10 MB alone are over the limit, so dropping steps couldn't make room. The write must be
    // refused before it costs any history, which the next line checks.
    QVERIFY(!editor.AppendByProgram(d + d));  // past the limit whatever goes
    QVERIFY(editor.CanUndo());
    // 2.5 + 5 = 7.5 MB of text fit beside nothing of 4.5 MB. Dropping the erasure takes the older
    // paste of b with it, and the paste of c stays.
    QVERIFY(editor.AppendByProgram(d));  // the steps keeping 4.5 MB away go
    // Takes c out from before d, which leaves d alone.
    QVERIFY(editor.Undo());              // the paste of c, after which nothing
    QVERIFY(TextOf(editor) == d);
    QVERIFY(!editor.CanUndo());
}

void TextEditorTest::historyMergesTypingAndForgetsRedo() {
    EditHistory history;
    history.Record({0, "", "a"}, EditKind::kTyping);
    // Position 1 is just behind the "a" put in at 0, and both are typing, so the step becomes "ab"
    // at 0.
    history.Record({1, "", "b"}, EditKind::kTyping);  // typing on: the same step
    history.Record({2, "", "\r\n"}, EditKind::kOther);
    // NextUndo only shows the step; Undone is what moves past it. Whoever applies a step must call
    // both, in this order.
    const TextEdit* undone = history.NextUndo();
    QVERIFY(undone != nullptr);
    QCOMPARE(undone->inserted, std::string("\r\n"));
    history.Undone();
    undone = history.NextUndo();
    QVERIFY(undone != nullptr);
    QCOMPARE(undone->inserted, std::string("ab"));
    history.Undone();
    QVERIFY(!history.CanUndo());
    QVERIFY(history.CanRedo());
    history.Record({0, "", "z"}, EditKind::kTyping);  // it ends what could be redone
    QVERIFY(!history.CanRedo());
    // Without the seal y would join z, since it is typed right behind it just as b was behind a.
    history.Seal();
    history.Record({1, "", "y"}, EditKind::kTyping);
    for (const char* step : {"y", "z"}) {  // two steps
        QVERIFY(history.NextUndo() != nullptr);
        QCOMPARE(history.NextUndo()->inserted, std::string(step));
        history.Undone();
    }
    QVERIFY(!history.CanUndo());
    QVERIFY(history.NextRedo() != nullptr);
    // Redo runs in the order of the edits: z was undone last and so comes first.
    QCOMPARE(history.NextRedo()->inserted, std::string("z"));
    history.Redone();
    QVERIFY(history.CanUndo());
}

void TextEditorTest::historyDropsWhatIsTooLarge() {
    EditHistory history;
    history.Record({0, "", "a", 0, 0}, EditKind::kTyping);
    // One byte more than the history may hold, so no dropping of older steps can make room for it.
    TextEdit huge{0, std::string(EditHistory::kMaxBytes + 1, 'r'), "", 0, 0};
    history.Record(std::move(huge), EditKind::kOther);
    // The "a" recorded before must go too: its position belongs to the text before the large edit,
    // which can't be reached any more.
    QVERIFY(!history.CanUndo());  // not undoable, and nothing older either
    // Each half fits by itself, but two come to more than kMaxBytes, whether that is even or odd.
    const std::string half(EditHistory::kMaxBytes / 2 + 1, 'h');
    history.Record({0, half, "", 0, 0}, EditKind::kOther);
    history.Record({0, half, "", 0, 0}, EditKind::kOther);
    QVERIFY(history.NextUndo() != nullptr);
    history.Undone();
    QVERIFY(!history.CanUndo());  // the older one was dropped to stay in bounds
}

// The caret's steps and the words it selects, read from a document: each
// case runs with the text in memory and again in a block file with a cache
// of four blocks.
class CaretStepsTest : public QObject {
    Q_OBJECT

    ReportDocument NewDocument() { return velgor::test::DocumentForStorage(directory_); }

    // A member, so the directory lasts through all the tests of the class. The documents are
    // locals of the tests and are gone before it is removed.
    QTemporaryDir directory_;

  private slots:
    // Qt Test takes this slot as the global data table: the data rows of the tests below run once
    // for each storage row added here.
    void initTestCase_data() { velgor::test::AddStorageRows(); }
    void caretSteps_data();
    void caretSteps();
    void wordAround_data();
    void wordAround();
    void clickedWord_data();
    void clickedWord();
};

void CaretStepsTest::caretSteps_data() {
    QTest::addColumn<std::string>("text");
    QTest::addColumn<Step>("step");
    // The rows write std::size_t{...} and std::string(...) because a value must have exactly the
    // column's type; a plain 1 would be an int, and a literal would become a QString.
    QTest::addColumn<std::size_t>("from");
    QTest::addColumn<std::size_t>("to");

    const std::string umlauts = "a\u00e4b";  // a, two bytes, b
    QTest::newRow("right over an umlaut")
        << umlauts << Step::Right << std::size_t{1} << std::size_t{3};
    QTest::newRow("left over an umlaut")
        << umlauts << Step::Left << std::size_t{3} << std::size_t{1};
    const std::string lines = "ab\r\ncd";
    QTest::newRow("right over CR LF") << lines << Step::Right << std::size_t{2} << std::size_t{4};
    QTest::newRow("left over CR LF") << lines << Step::Left << std::size_t{4} << std::size_t{2};
    QTest::newRow("right at the end") << lines << Step::Right << std::size_t{6} << std::size_t{6};
    QTest::newRow("left at the start") << lines << Step::Left << std::size_t{0} << std::size_t{0};
    // A CR at the very end may be the first half of a break whose LF is still to come. The caret
    // stays before it, so that it won't stand inside the break later.
    QTest::newRow("right stops before an open CR")
        << std::string("ab\r") << Step::Right << std::size_t{2} << std::size_t{2};
    const std::string words = " 12 =  2 * 2 * 3";
    QTest::newRow("word right from a word")
        << words << Step::WordRight << std::size_t{1} << std::size_t{4};
    QTest::newRow("word right from blanks")
        << words << Step::WordRight << std::size_t{0} << std::size_t{1};
    QTest::newRow("word right over punctuation")
        << words << Step::WordRight << std::size_t{4} << std::size_t{7};
    QTest::newRow("word left to the word start")
        << words << Step::WordLeft << std::size_t{3} << std::size_t{1};
    QTest::newRow("word left over blanks")
        << words << Step::WordLeft << std::size_t{7} << std::size_t{4};
    QTest::newRow("word right to the line break")
        << std::string("ab\r\ncd") << Step::WordRight << std::size_t{0} << std::size_t{2};
    QTest::newRow("word right over the line break")
        << std::string("ab\r\ncd") << Step::WordRight << std::size_t{2} << std::size_t{4};
    QTest::newRow("word left over the line break")
        << std::string("ab\r\ncd") << Step::WordLeft << std::size_t{4} << std::size_t{2};
    // The two umlaut letters take two bytes each, so the word ends at 7 and the step goes past the
    // blank to 8.
    QTest::newRow("word right over umlauts") << std::string("gr\u00fc\u00dfe dich")
                                             << Step::WordRight << std::size_t{0} << std::size_t{8};
}

void CaretStepsTest::caretSteps() {
    QFETCH(std::string, text);
    QFETCH(Step, step);
    QFETCH(std::size_t, from);
    QFETCH(std::size_t, to);

    ReportDocument document = NewDocument();
    QVERIFY(document.Append(text));
    std::size_t reached = 0;
    switch (step) {
        case Step::Right:
            reached = velgor::NextPosition(document, from);
            break;
        case Step::Left:
            reached = velgor::PreviousPosition(document, from);
            break;
        case Step::WordRight:
            reached = velgor::NextWordStart(document, from);
            break;
        case Step::WordLeft:
            reached = velgor::PreviousWordStart(document, from);
            break;
    }
    QCOMPARE(reached, to);
}

void CaretStepsTest::wordAround_data() {
    QTest::addColumn<std::size_t>("at");
    QTest::addColumn<std::string>("word");
    // The number is at 1 to 4, "=" at 5, the blanks at 6 and 7, and the last word at 8 to 14 with
    // its umlaut at 9 and 10. Position 4 still belongs to the number that ends there.
    QTest::newRow("inside a number") << std::size_t{2} << std::string("120");
    QTest::newRow("just after a word") << std::size_t{4} << std::string("120");
    QTest::newRow("in a run of blanks") << std::size_t{7} << std::string("  ");
    QTest::newRow("an umlaut word") << std::size_t{12} << std::string("l\u00e4uft");
}

void CaretStepsTest::wordAround() {
    QFETCH(std::size_t, at);
    QFETCH(std::string, word);
    ReportDocument document = NewDocument();
    QVERIFY(document.Append(" 120 =  l\u00e4uft\r\n"));
    const auto [start, end] = velgor::WordAround(document, at);
    // Slice takes a start and a length, while WordAround gives a start and an end.
    QCOMPARE(document.Slice(start, end - start), word);
}

void CaretStepsTest::clickedWord_data() {
    QTest::addColumn<std::string>("line");
    QTest::addColumn<std::size_t>("at");
    QTest::addColumn<std::string>("word");
    // As a QPlainTextEdit selects them, measured on the report's lines.
    const std::string factors = " 100 =  2 * 2 * 5 * 5";
    const std::string squares =
        "                        1 Quadratzahl:   100    (Quadrate von   10)";
    const std::string roots = "(Quadrate von   1, 1, 7, 7)";
    QTest::newRow("inside a number") << factors << std::size_t{2} << std::string("100");
    QTest::newRow("just after a number") << factors << std::size_t{4} << std::string("100");
    // Position 7 is the second blank after "=", and the separator before the blanks is selected.
    // WordAround differs here: in a run of blanks it gives the blanks.
    QTest::newRow("blanks after a separator") << factors << std::size_t{7} << std::string("=");
    QTest::newRow("the blank that starts the line") << factors << std::size_t{0} << std::string();
    QTest::newRow("past the line's last word") << factors << factors.size() << std::string("5");
    QTest::newRow("in the blanks that start a line") << squares << std::size_t{10} << std::string();
    // Between two candidates the separator after the position wins over the digit before it, here
    // as well as for the comma at 17 of the roots.
    QTest::newRow("between a number and a bracket")
        << squares << squares.size() - 1 << std::string(")");
    // At the line's end a word before the position is selected, as in the row with "5", but a
    // bracket is not.
    QTest::newRow("past a closing bracket") << squares << squares.size() << std::string();
    QTest::newRow("just after a colon") << squares << std::size_t{38} << std::string(":");
    QTest::newRow("between a digit and a comma") << roots << std::size_t{17} << std::string(",");
    // Position 3 lies between the two bytes of the umlaut, which are at 2 and 3, and the whole
    // word must still come back.
    QTest::newRow("an umlaut word")
        << std::string(" l\u00e4uft ") << std::size_t{3} << std::string("l\u00e4uft");
}

void CaretStepsTest::clickedWord() {
    QFETCH(std::string, line);
    QFETCH(std::size_t, at);
    QFETCH(std::string, word);
    ReportDocument document = NewDocument();
    // The line gets neighbours on both sides, so positions at its start and end test that the
    // selection doesn't cross a break. "x\r\n" takes three bytes, hence the 3 added to each
    // position.
    QVERIFY(document.Append("x\r\n" + line + "\r\ny"));
    const auto [start, end] = velgor::ClickedWord(document, 3 + at);
    QCOMPARE(document.Slice(start, end - start), word);
}

int main(int argc, char** argv) {
    TextEditorTest editor;
    CaretStepsTest steps;
    // Both classes run even when the first has failures, and the exit code is the sum, so it is
    // zero only if neither has any.
    const int editorFailures = QTest::qExec(&editor, argc, argv);
    return editorFailures + QTest::qExec(&steps, argc, argv);
}

#include "tst_text_editor.moc"
