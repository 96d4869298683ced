#pragma once

#include <QColor>
#include <QPoint>
#include <QString>
#include <QWidget>
#include <functional>
#include <memory>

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

// Presses "Berechnen" and, at the first event pump at which the running
// indicator reads `indicator`, performs `action` once. Returns whether the
// action was performed.
bool RunAndActAt(QWidget& form, const QString& indicator, const std::function<void()>& action);

// Calls `inspect` with the first modal widget that appears, then closes it
// with its OK button. The returned timer keeps watching while it lives.
std::unique_ptr<QTimer> AnswerModalBox(std::function<void(QWidget* box)> inspect);

// A pixel of how the control paints itself.
QColor PaintedPixel(QWidget* control, QPoint at);

}  // namespace velgor::test
