#pragma once

#include <QWidget>
#include <array>
#include <cstddef>
#include <memory>

#include "pump_schedule.h"
#include "run/run_options.h"

class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace velgor {

class FormHost;
class HelpLine;
class ReportBox;
class ReportEngine;
class SaveControl;
class SeparatorLine;

// The program's one window. It owns the controls, the report and the engine
// whose host it is; its handlers are named by control and event.
class Form1 : public QWidget {
  public:
    static constexpr int kKeys = 10;

    explicit Form1(QWidget* parent = nullptr);
    ~Form1() override;

    // Raised once by the program, after creation and before the first show.
    void Load();

    // Seams for the tests and the benchmarks, which watch and drive the
    // window from outside; the program itself calls none of them.

    // Whether a run is active, as the window's own handlers ask the engine.
    bool IsRunning() const;
    // The clock that paces a run's event pumps: an injected clock, so that
    // tests drive time themselves; the program keeps the steady clock.
    void SetPumpClock(PumpClock clock);
    // How the runs list large numbers, while no run is active: tests set
    // the workers and hold them as a scheduler might; the program keeps
    // the options made from the processors it may use.
    void SetRunOptions(const RunOptions& options);

  protected:
    void closeEvent(QCloseEvent* event) override;

  private:
    void CreateControls();
    void CreateFrame();
    void CreateKeypad();
    void CreateCommands();
    void CreateTextBoxes();
    void ApplyStackingOrder();
    void ApplyTabOrder();
    void WatchHelpLine();

    void PerformRun();
    QString FullReportMessage() const;

    void cmdZerlegung_Click();
    void cmdAnhalten_Click();
    void Command1_Click(int index);
    void Command2_Click();
    void Command3_Click();
    void Command4_Click();

    QGroupBox* Frame1 = nullptr;
    QLabel* Label1 = nullptr;
    QLabel* Label2 = nullptr;
    SeparatorLine* Line1 = nullptr;
    QLineEdit* txtStart = nullptr;
    QLineEdit* txtEnde = nullptr;
    std::array<QPushButton*, kKeys> Command1{};
    QPushButton* Command2 = nullptr;
    QPushButton* Command3 = nullptr;
    QPushButton* Command4 = nullptr;
    QPushButton* cmdZerlegung = nullptr;
    QPushButton* cmdAnhalten = nullptr;
    ReportBox* txtAusgabe = nullptr;
    QLineEdit* txtRechnung = nullptr;
    QLineEdit* txtHilfe = nullptr;

    HelpLine* helpLine_ = nullptr;
    std::unique_ptr<FormHost> host_;
    std::unique_ptr<ReportEngine> engine_;
    SaveControl* saving_ = nullptr;
    bool closeAfterRun_ = false;
};

}  // namespace velgor
