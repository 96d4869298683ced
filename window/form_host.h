#pragma once

#include <string>
#include <string_view>

#include "host/report_host.h"
#include "pump_schedule.h"

class QLineEdit;
class QPushButton;

namespace velgor {

class ReportBox;
class TagMirror;

// The window side of the items a run works on: the range fields, the report
// box, the running indicator, the interruption request in the Tag of the
// stop button, and the event pump.
//
// The host owns the interruption request: a click on "unterbrechen" and the
// closing of the window set it here, and a full report box asks for it
// while the box is full.
struct HostControls {
    QLineEdit* start = nullptr;
    QLineEdit* end = nullptr;
    ReportBox* report = nullptr;
    QLineEdit* indicator = nullptr;
    QPushButton* stop = nullptr;
};

class FormHost final : public ReportHost {
  public:
    explicit FormHost(const HostControls& controls);

    std::string StartText() const override;
    std::string EndText() const override;
    void AppendToReport(std::string_view text) override;
    void SetIndicatorText(std::string_view text) override;
    void SetIndicatorVisible(bool visible) override;
    std::string InterruptionRequest() const override;
    void SetInterruptionRequest(std::string_view digit) override;
    void PumpEvents() override;

    // An injected clock for the pumps' schedule, for tests that drive time
    // themselves (through Form1::SetPumpClock); the program keeps the
    // steady clock the host starts with.
    void SetClock(PumpClock clock);

    // Asks the run to end at its next checkpoint.
    void RequestInterruption();

  private:
    void ShowIndicatorText();

    HostControls controls_;
    const TagMirror* request_;  // owned by the stop button
    PumpClock clock_;
    PumpSchedule schedule_;
    // The indicator's text as the run last set it; the control shows it at
    // the schedule's next refresh, if the run has set it since the last.
    std::string indicatorText_;
    bool indicatorNamed_ = false;
};

}  // namespace velgor
