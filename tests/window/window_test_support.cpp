/*
 * Lets window tests drive the form by object name: set a range, click, read back the report,
 * indicator and request tag. Runs are observed through PumpHook, which counts event pumps by
 * posting itself one event after another, and a stepping clock replaces real time. RunAndActAt
 * joins the two: it sets the clock, arms the hook and then clicks, and the run takes place inside
 * that click.
 */
#include "window_test_support.h"

#include <QApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <string>

#include "form1.h"
#include "report_box.h"
#include "whole_report.h"

namespace velgor::test {

namespace {

QWidget* Key(QWidget& form, int index) {
    const auto keys = form.findChildren<QPushButton*>(QStringLiteral("Command1"));
    for (QPushButton* key : keys) {
        if (key->property("Index").toInt() == index) {
            return key;
        }
    }
    return nullptr;
}

}  // namespace

QWidget* Control(QWidget& form, const QString& name) {
    // findChild searches only below the form, so the form itself needs its own case.
    if (name == QStringLiteral("Form1")) {
        return &form;
    }
    if (name.startsWith(QStringLiteral("Command1("))) {
        // The prefix has 9 characters: "Command1(5)" becomes "5)" after mid(9) and "5" after
        // chopped(1).
        return Key(form, name.mid(9).chopped(1).toInt());
    }
    return form.findChild<QWidget*>(name);
}

ReportBox* Report(QWidget& form) {
    return ControlAs<ReportBox>(form, QStringLiteral("txtAusgabe"));
}

QString BoxText(ReportBox& box) {
    box.Flush();
    const std::string text = box.Document().Text();
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

QString ReportText(QWidget& form) {
    return BoxText(*Report(form));
}

QString IndicatorText(QWidget& form) {
    return ControlAs<QLineEdit>(form, QStringLiteral("txtRechnung"))->text();
}

QString RequestTag(QWidget& form) {
    return Control(form, QStringLiteral("cmdAnhalten"))->property("Tag").toString();
}

bool ShowAndActivate(Form1& form) {
    form.show();
    QApplication::setActiveWindow(&form);
    return QTest::qWaitForWindowExposed(&form) && QTest::qWaitForWindowActive(&form);
}

QString ReferenceReport(const QString& start, const QString& last) {
    return QString::fromStdString(ReportOf(start.toStdString(), last.toStdString()));
}

QString RunningAt(int n) {
    return QStringLiteral("Rechnung l\u00e4uft, n = %1").arg(n);
}

void Click(QWidget* control) {
    QTest::mouseClick(control, Qt::LeftButton);
}

void SetRange(QWidget& form, const QString& start, const QString& last) {
    ControlAs<QLineEdit>(form, QStringLiteral("txtStart"))->setText(start);
    ControlAs<QLineEdit>(form, QStringLiteral("txtEnde"))->setText(last);
}

PumpHook::~PumpHook() {
    // customEvent re-arms after the last pump too, so an event is still pending when the hook
    // goes.
    QCoreApplication::removePostedEvents(this);
}

void PumpHook::Arm() {
    QCoreApplication::postEvent(this, new QEvent(QEvent::User));
}

void PumpHook::customEvent(QEvent* /*event*/) {
    // Counted before the call, so act_ sees 1 at the first pump.
    act_(++pumps_);
    Arm();
}

PumpClock SteppingClock(std::int64_t stepMs) {
    // The lambda keeps the time and adds before returning: a step of 5 reads 5, 10, 15.
    return [now = std::int64_t{0}, stepMs]() mutable { return now += stepMs; };
}

void RefreshAtEveryPump(Form1& form) {
    form.SetPumpClock(SteppingClock(PumpSchedule::kRefreshMs));
}

bool RunAndActAt(Form1& form, const QString& indicator, const std::function<void()>& action) {
    RefreshAtEveryPump(form);
    bool acted = false;
    PumpHook hook([&](int /*pump*/) {
        auto* box = ControlAs<QLineEdit>(form, QStringLiteral("txtRechnung"));
        // isVisible() also needs the form to be shown; on a form never shown the action is not
        // performed and the result is false.
        if (!acted && box->isVisible() && box->text() == indicator) {
            acted = true;
            action();
        }
    });
    hook.Arm();
    Click(Control(form, QStringLiteral("cmdZerlegung")));
    return acted;
}

}  // namespace velgor::test
