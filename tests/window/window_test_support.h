#pragma once

#include <QColor>
#include <QObject>
#include <QPoint>
#include <QString>
#include <QWidget>
#include <functional>
#include <memory>

#include "pump_schedule.h"
#include "textbox_test_support.h"

class QTimer;

namespace velgor {
class Form1;
class ReportBox;
}  // namespace velgor

namespace velgor::test {

// A control of the window by its object name; "Command1(5)" is the keypad
// key with Index 5.
QWidget* Control(QWidget& form, const QString& name);

template <class T>
T* ControlAs(QWidget& form, const QString& name) {
    return dynamic_cast<T*>(Control(form, name));
}

ReportBox* Report(QWidget& form);
// The report as it stands, with what was added but not yet shown.
QString BoxText(ReportBox& box);
QString ReportText(QWidget& form);
QString IndicatorText(QWidget& form);
QString RequestTag(QWidget& form);

// Shows the window and waits until it is on the (offscreen) screen and active.
bool ShowAndActivate(Form1& form);

// The report that the engine writes for a range into an empty report.
QString ReferenceReport(const QString& start, const QString& last);

// "Rechnung läuft, n =" followed by the number text of n.
QString RunningAt(int n);

void Click(QWidget* control);
void SetRange(QWidget& form, const QString& start, const QString& last);

// Calls a function once at every event pump of a run, and only there: it
// answers a posted event and posts the next when the function is done, so
// event loops that the function itself runs (a pointer move, a modal box)
// find nothing of it pending. Every pump delivers posted events, however
// seldom it asks the window system for input.
class PumpHook : public QObject {
  public:
    explicit PumpHook(std::function<void(int pump)> act) : act_(std::move(act)) {}
    ~PumpHook() override;
    void Arm();
    int Pumps() const { return pumps_; }

  protected:
    void customEvent(QEvent* event) override;

  private:
    std::function<void(int pump)> act_;
    int pumps_ = 0;
};

// A pump clock that moves on by `stepMs` at every reading, so that a run's
// pumps refresh the view and the indicator at counted pumps, whatever the
// machine's speed.
PumpClock SteppingClock(std::int64_t stepMs);

// Makes every event pump of the form's runs show the collected report and
// the indicator's current text.
void RefreshAtEveryPump(Form1& form);

// Presses "Berechnen" and, at the first event pump at which the running
// indicator reads `indicator`, performs `action` once. Every pump of the run
// refreshes the indicator. Returns whether the action was performed.
bool RunAndActAt(Form1& form, const QString& indicator, const std::function<void()>& action);

}  // namespace velgor::test
