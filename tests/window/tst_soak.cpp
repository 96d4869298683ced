// A long run of the window with a seeded random user at its event pumps:
// every button clicked, every text field typed into, the pointer over every
// control. At the end the window must hold exactly what a plain model of the
// same script predicts: the literal run's report with the same edits, clears
// and interruption applied at the same pumps, the same field and help line
// texts, and the interruption request in the state its clicks leave.
#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <algorithm>
#include <array>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "form1.h"
#include "literal_run.h"
#include "report_box.h"
#include "run/report_engine.h"
#include "text/number_text.h"
#include "window_test_support.h"

using velgor::Form1;
using namespace velgor::test;

namespace {

// Some 22,600 pumps and 1.8 MB of report; the literal run, which predicts
// it, costs the cube of the last number.
const QString kStart = QStringLiteral("1");
const QString kLast = QStringLiteral("1000");

enum class Act {
    Key,          // keypad key `index`
    ClearFields,  // "C"
    ClearReport,  // "X"
    Info,         // "i", its box opened and closed with OK
    Calculate,    // "Berechnen", which a run ignores
    Interrupt,    // "unterbrechen"
    TypeStart,    // a click into the start field, End, then `text`
    TypeLast,     // the same in the last-number field
    TypeHelp,     // the same in the help line
    TypeReport,   // click into the report, Ctrl+End, then `text` (a trailing "\r" is Return)
    Point,        // the pointer onto pointer target `index`
};

// For failure messages, in the order of Act.
constexpr std::array<const char*, 11> kActNames = {
    {"key", "C", "X", "i", "Berechnen", "unterbrechen", "typing in txtStart", "typing in txtEnde",
     "typing in txtHilfe", "typing in txtAusgabe", "pointer move"}};

struct Step {
    int pump = 0;
    Act act = Act::Key;
    int index = 0;
    QString text;
};

// Where the pointer goes, and the hint that a move there writes (empty: the
// help line keeps its text). A point of (-1, -1) is the control's middle.
struct PointerTarget {
    const char* control;
    QPoint at;
    const char* hint;
};

const QPoint kMiddle(-1, -1);
const std::array<PointerTarget, 25> kTargets = {{
    {"cmdAnhalten", kMiddle, "Berechnung abbrechen"},
    {"cmdZerlegung", kMiddle, "Zerlegung berechnen und anzeigen"},
    {"Command3", kMiddle, "Info"},
    {"Command4", kMiddle, "Bildschirm l\u00f6schden"},
    {"Frame1", QPoint(5, 100), "Startzahl eingeben"},
    {"Line1", QPoint(40, 0), "Startzahl eingeben"},
    {"txtAusgabe", QPoint(200, 200), "Bildschirm kann beschrieben und kopiert werden!"},
    {"txtAusgabe", QPoint(600, 200), ""},  // its scroll bar
    {"Command1(0)", kMiddle, ""},
    {"Command1(1)", kMiddle, ""},
    {"Command1(2)", kMiddle, ""},
    {"Command1(3)", kMiddle, ""},
    {"Command1(4)", kMiddle, ""},
    {"Command1(5)", kMiddle, ""},
    {"Command1(6)", kMiddle, ""},
    {"Command1(7)", kMiddle, ""},
    {"Command1(8)", kMiddle, ""},
    {"Command1(9)", kMiddle, ""},
    {"Command2", kMiddle, ""},
    {"txtStart", kMiddle, ""},
    {"txtEnde", kMiddle, ""},
    {"Label1", kMiddle, ""},
    {"Label2", kMiddle, ""},
    {"txtHilfe", kMiddle, ""},
    {"txtRechnung", kMiddle, ""},  // shown throughout the run
}};
const PointerTarget kBackground = {"Form1", QPoint(60, 450), ""};

enum class Ending { None, Interrupt, InterruptAtLastPump };

QString RandomText(std::mt19937& random, const QString& alphabet, int longest) {
    std::uniform_int_distribution<int> length(1, longest);
    std::uniform_int_distribution<qsizetype> pick(0, alphabet.size() - 1);
    QString text;
    for (int i = length(random); i > 0; --i) {
        text += alphabet.at(pick(random));
    }
    return text;
}

// Every kind of step at least once and every key and pointer target, then
// as many random steps again as there are 50 pumps, all at random pumps up
// to the interruption, if any.
std::vector<Step> MakeScript(unsigned seed, int pumps, Ending ending) {
    std::mt19937 random(seed);
    // The last pump with a step: the interruption's, if any.
    int last = pumps;
    if (ending == Ending::Interrupt) {
        last = std::uniform_int_distribution<int>(pumps / 2, pumps - 1)(random);
    }
    const QString fieldAlphabet = QStringLiteral("0123456789.-abc\u00e4 ");
    const QString reportAlphabet = QStringLiteral("abcxyz\u00e4\u00f6\u00fc019 ");
    auto typed = [&](Act act) {
        if (act != Act::TypeReport) {
            return Step{0, act, 0, RandomText(random, fieldAlphabet, 5)};
        }
        QString text = RandomText(random, reportAlphabet, 8);
        if (std::bernoulli_distribution(0.25)(random)) {
            text += QLatin1Char('\r');
        }
        return Step{0, act, 0, text};
    };

    std::vector<Step> steps;
    steps.reserve(static_cast<std::size_t>(pumps / 50) + 64);
    for (int key = 0; key < Form1::kKeys; ++key) {
        steps.push_back({0, Act::Key, key, {}});
    }
    for (int target = 0; target <= static_cast<int>(kTargets.size()); ++target) {
        steps.push_back({0, Act::Point, target, {}});  // the last one is the background
    }
    for (Act act : {Act::ClearFields, Act::ClearReport, Act::Info, Act::Calculate}) {
        steps.push_back({0, act, 0, {}});
    }
    for (Act act : {Act::TypeStart, Act::TypeLast, Act::TypeHelp, Act::TypeReport}) {
        steps.push_back(typed(act));
    }

    // Kinds in the order of Act, "unterbrechen" left out; "X" is rare so that
    // the report keeps a long stretch to compare.
    std::discrete_distribution<int> kind({10, 3, 0.4, 0.5, 2, 0, 4, 4, 4, 16, 30});
    std::uniform_int_distribution<int> key(0, Form1::kKeys - 1);
    std::uniform_int_distribution<int> target(0, static_cast<int>(kTargets.size()));
    for (int i = last / 50; i > 0; --i) {
        const auto act = static_cast<Act>(kind(random));
        if (act == Act::Key) {
            steps.push_back({0, act, key(random), {}});
        } else if (act == Act::Point) {
            steps.push_back({0, act, target(random), {}});
        } else if (act >= Act::TypeStart) {
            steps.push_back(typed(act));
        } else {
            steps.push_back({0, act, 0, {}});
        }
    }

    std::uniform_int_distribution<int> pump(1, last);
    for (Step& step : steps) {
        step.pump = pump(random);
    }
    std::stable_sort(steps.begin(), steps.end(),
                     [](const Step& a, const Step& b) { return a.pump < b.pump; });
    if (ending != Ending::None) {
        steps.push_back({last, Act::Interrupt, 0, {}});
    }
    return steps;
}

// What the user can see after a step: the three one-line fields and the
// interruption request.
struct Seen {
    QString start;
    QString last;
    QString help;
    QString tag;
    bool operator==(const Seen&) const = default;
};

QString Describe(const Seen& seen) {
    return QStringLiteral("start '%1', last '%2', help '%3', request '%4'")
        .arg(seen.start, seen.last, seen.help, seen.tag);
}

// What a run of the script left, step by step, in the window or the model.
struct Trace {
    std::vector<Seen> afterStep;
    std::vector<QString> reportBeforeClear;  // at each "X"
};

const PointerTarget& TargetOf(int index) {
    return index < static_cast<int>(kTargets.size()) ? kTargets.at(static_cast<std::size_t>(index))
                                                     : kBackground;
}

// The window as the model sees it: plain texts, the request digit, and the
// script applied at each pump of the literal run.
class ModelWindow final : public velgor::ReportHost {
  public:
    std::string start = "100";
    std::string last = "105";
    std::string help;
    std::string report;
    std::string tag = "0";
    int pumps = 0;
    std::function<void(int pump)> onPump;
    Trace trace;

    void Apply(const Step& step) {
        const std::string text = step.text.toStdString();
        switch (step.act) {
            case Act::Key:
                start += std::to_string(step.index);
                last = velgor::NumberText(velgor::FieldValue(start) + 10);
                break;
            case Act::ClearFields:
                start.clear();
                last.clear();
                break;
            case Act::ClearReport:
                trace.reportBeforeClear.push_back(QString::fromStdString(report));
                report.clear();
                break;
            case Act::Interrupt:
                if (velgor::FieldValue(tag) == 0) {
                    tag = "1";
                }
                break;
            case Act::TypeStart:
                start += text;
                break;
            case Act::TypeLast:
                last += text;
                break;
            case Act::TypeHelp:
                help += text;
                break;
            case Act::TypeReport:
                report += text.ends_with('\r') ? text + "\n" : text;
                break;
            case Act::Point:
                if (*TargetOf(step.index).hint != '\0') {
                    help = TargetOf(step.index).hint;
                }
                break;
            case Act::Info:
            case Act::Calculate:
                break;
        }
        trace.afterStep.push_back({QString::fromStdString(start), QString::fromStdString(last),
                                   QString::fromStdString(help), QString::fromStdString(tag)});
    }

    std::string StartText() const override { return start; }
    std::string EndText() const override { return last; }
    void AppendToReport(std::string_view text) override { report.append(text); }
    void SetIndicatorText(std::string_view /*text*/) override {}
    void SetIndicatorVisible(bool /*visible*/) override {}
    std::string InterruptionRequest() const override { return tag; }
    void SetInterruptionRequest(std::string_view digit) override { tag = digit; }
    void PumpEvents() override {
        ++pumps;
        if (onPump) {
            onPump(pumps);
        }
    }
};

QString FieldText(QWidget& form, const char* name) {
    return ControlAs<QLineEdit>(form, QString::fromLatin1(name))->text();
}

// Performs the steps on the window as the user would.
class User {
  public:
    explicit User(Form1& form) : form_(form) {}

    Trace trace;
    QStringList problems;

    void Perform(const Step& step) {
        switch (step.act) {
            case Act::Key:
                Click(Control(form_, QStringLiteral("Command1(%1)").arg(step.index)));
                break;
            case Act::ClearFields:
                Click(Control(form_, QStringLiteral("Command2")));
                break;
            case Act::ClearReport:
                trace.reportBeforeClear.push_back(ReportText(form_));
                Click(Control(form_, QStringLiteral("Command4")));
                break;
            case Act::Interrupt:
                Click(Control(form_, QStringLiteral("cmdAnhalten")));
                break;
            case Act::Info:
                OpenAndCloseInfo();
                break;
            case Act::Calculate:
                Click(Control(form_, QStringLiteral("cmdZerlegung")));
                if (!form_.IsRunning() ||
                    !Control(form_, QStringLiteral("txtRechnung"))->isVisible()) {
                    problems
                        << QStringLiteral("pump %1: Berechnen disturbed the run").arg(step.pump);
                }
                break;
            case Act::TypeStart:
                TypeInto(QStringLiteral("txtStart"), Qt::NoModifier, step.text);
                break;
            case Act::TypeLast:
                TypeInto(QStringLiteral("txtEnde"), Qt::NoModifier, step.text);
                break;
            case Act::TypeHelp:
                TypeInto(QStringLiteral("txtHilfe"), Qt::NoModifier, step.text);
                break;
            case Act::TypeReport:
                TypeInto(QStringLiteral("txtAusgabe"), Qt::ControlModifier, step.text);
                break;
            case Act::Point:
                MovePointer(TargetOf(step.index));
                break;
        }
        trace.afterStep.push_back({FieldText(form_, "txtStart"), FieldText(form_, "txtEnde"),
                                   FieldText(form_, "txtHilfe"), RequestTag(form_)});
    }

  private:
    void OpenAndCloseInfo() {
        QString title;
        const auto answer = AnswerModalBox([&](QWidget* box) { title = box->windowTitle(); });
        Click(Control(form_, QStringLiteral("Command3")));
        if (title != QStringLiteral("Freeware von")) {
            problems << QStringLiteral("the info box did not show: '%1'").arg(title);
        }
    }

    // Clicks into the control, puts the caret at the end and types; a
    // trailing "\r" is pressed as Return.
    void TypeInto(const QString& name, Qt::KeyboardModifier toEnd, QString text) {
        QWidget* control = Control(form_, name);
        Click(control);
        QTest::keyClick(control, Qt::Key_End, toEnd);
        const bool returnAfter = text.endsWith(QLatin1Char('\r'));
        if (returnAfter) {
            text.chop(1);
        }
        for (const QChar typed : text) {
            // Qt's key codes for these are the upper-case Latin-1 codes.
            const auto key = static_cast<Qt::Key>(typed.toUpper().unicode());
            QTest::sendKeyEvent(QTest::Click, control, key, QString(typed), Qt::NoModifier);
        }
        if (returnAfter) {
            QTest::keyClick(control, Qt::Key_Return);
        }
    }

    // Through the platform, so the move goes to whatever lies under the
    // point. Successive moves alternate by a pixel: a move to where the
    // pointer already is is no movement and writes no hint.
    void MovePointer(const PointerTarget& target) {
        QWidget* control = Control(form_, QString::fromLatin1(target.control));
        const QPoint at = target.at == kMiddle ? control->rect().center() : target.at;
        nudge_ = 1 - nudge_;
        QTest::mouseMove(form_.windowHandle(), control->mapTo(&form_, at + QPoint(nudge_, 0)));
    }

    Form1& form_;
    int nudge_ = 0;
};

// Where two long texts first differ, with some context, for the failure message.
QString FirstDifference(const QString& seen, const QString& expected) {
    qsizetype at = 0;
    while (at < seen.size() && at < expected.size() && seen.at(at) == expected.at(at)) {
        ++at;
    }
    const qsizetype from = std::max<qsizetype>(0, at - 40);
    auto shown = [&](const QString& text) {
        return text.mid(from, 80)
            .replace(QLatin1Char('\r'), QLatin1String("\\r"))
            .replace(QLatin1Char('\n'), QLatin1String("\\n"));
    };
    return QStringLiteral(
               "lengths %1 and %2, first difference at %3:\n  seen:     %4\n  expected: %5")
        .arg(seen.size())
        .arg(expected.size())
        .arg(at)
        .arg(shown(seen), shown(expected));
}

// The first step after which the window and the model differ, if any.
QString FirstDifference(const Trace& window, const Trace& model, const std::vector<Step>& script) {
    for (std::size_t i = 0; i < window.afterStep.size() && i < model.afterStep.size(); ++i) {
        if (window.afterStep[i] != model.afterStep[i]) {
            return QStringLiteral(
                       "after step %1 (pump %2, kind %3):\n  seen:     %4\n  expected: %5")
                .arg(i)
                .arg(script[i].pump)
                .arg(static_cast<int>(script[i].act))
                .arg(Describe(window.afterStep[i]), Describe(model.afterStep[i]));
        }
    }
    for (std::size_t i = 0;
         i < window.reportBeforeClear.size() && i < model.reportBeforeClear.size(); ++i) {
        if (window.reportBeforeClear[i] != model.reportBeforeClear[i]) {
            return QStringLiteral("the report before \"X\" number %1: ").arg(i + 1) +
                   FirstDifference(window.reportBeforeClear[i], model.reportBeforeClear[i]);
        }
    }
    if (window.afterStep.size() != model.afterStep.size() ||
        window.reportBeforeClear.size() != model.reportBeforeClear.size()) {
        return QStringLiteral("%1 steps and %2 clears done, %3 and %4 expected")
            .arg(window.afterStep.size())
            .arg(window.reportBeforeClear.size())
            .arg(model.afterStep.size())
            .arg(model.reportBeforeClear.size());
    }
    return {};
}

}  // namespace

class SoakTest : public QObject {
    Q_OBJECT

  private slots:
    void randomUserDuringLongRun_data();
    void randomUserDuringLongRun();
};

void SoakTest::randomUserDuringLongRun_data() {
    QTest::addColumn<unsigned>("seed");
    QTest::addColumn<Ending>("ending");
    QTest::addColumn<QString>("requestAfter");  // as the clicks and checkpoints leave it

    QTest::newRow("seed 1, runs to its end") << 1U << Ending::None << "0";
    QTest::newRow("seed 2, interrupted") << 2U << Ending::Interrupt << "0";
    // 1000 = 31² + 39: the last pump, at the outer root 31, has no checkpoint
    // after it, so the run completes and the request stays pending.
    QTest::newRow("seed 3, interrupt at the last pump") << 3U << Ending::InterruptAtLastPump << "1";
}

void SoakTest::randomUserDuringLongRun() {
    QFETCH(unsigned, seed);
    QFETCH(Ending, ending);
    QFETCH(QString, requestAfter);

    // The model: start-up, the range, then the scripted run. The script is
    // spread over the pumps of the run as it goes without interference.
    ModelWindow model;
    velgor::reference::LiteralRun(model);
    model.pumps = 0;
    model.start = kStart.toStdString();
    model.last = kLast.toStdString();
    ModelWindow plain = model;
    velgor::ReportEngine(plain).Run();
    const std::vector<Step> script = MakeScript(seed, plain.pumps, ending);
    std::size_t modelNext = 0;
    model.onPump = [&](int pump) {
        for (; modelNext < script.size() && script[modelNext].pump == pump; ++modelNext) {
            model.Apply(script[modelNext]);
        }
    };
    velgor::reference::LiteralRun(model);
    QCOMPARE(modelNext, script.size());

    // The window, through the same steps at the same pumps.
    Form1 form;
    form.Load();
    QVERIFY(ShowAndActivate(form));
    SetRange(form, kStart, kLast);
    User user(form);
    std::size_t windowNext = 0;
    PumpHook hook([&](int pump) {
        for (; windowNext < script.size() && script[windowNext].pump == pump; ++windowNext) {
            user.Perform(script[windowNext]);
        }
    });
    hook.Arm();
    Click(Control(form, QStringLiteral("cmdZerlegung")));
    QCoreApplication::removePostedEvents(&hook);

    QVERIFY2(user.problems.isEmpty(), qPrintable(user.problems.join(QLatin1Char('\n'))));
    QCOMPARE(hook.Pumps(), model.pumps);
    const QString stepDifference = FirstDifference(user.trace, model.trace, script);
    QVERIFY2(stepDifference.isEmpty(), qPrintable(stepDifference));
    QVERIFY(!form.IsRunning());
    QVERIFY(Control(form, QStringLiteral("txtRechnung"))->isHidden());
    QCOMPARE(model.tag, requestAfter.toStdString());
    QCOMPARE(RequestTag(form), requestAfter);
    const QString report = ReportText(form);
    const QString expected = QString::fromStdString(model.report);
    QVERIFY2(report == expected, qPrintable(FirstDifference(report, expected)));
    QCOMPARE(FieldText(form, "txtStart"), QString::fromStdString(model.start));
    QCOMPARE(FieldText(form, "txtEnde"), QString::fromStdString(model.last));
    QCOMPARE(FieldText(form, "txtHilfe"), QString::fromStdString(model.help));
}

QTEST_MAIN(SoakTest)
#include "tst_soak.moc"
