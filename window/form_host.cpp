#include "form_host.h"

#include <QCoreApplication>
#include <QLineEdit>
#include <QPushButton>

#include "controls.h"
#include "report_box.h"
#include "tag_mirror.h"

namespace velgor {

namespace {

QString FromUtf8(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace

FormHost::FormHost(const HostControls& controls)
    : controls_(controls),
      request_(new TagMirror(controls.stop)),
      clock_(SteadyPumpClock()),
      indicatorText_(controls.indicator->text().toStdString()) {}

void FormHost::SetClock(PumpClock clock) {
    clock_ = std::move(clock);
    schedule_ = PumpSchedule();  // its times were read off the old clock
}

std::string FormHost::StartText() const {
    return controls_.start->text().toStdString();
}

std::string FormHost::EndText() const {
    return controls_.end->text().toStdString();
}

void FormHost::AppendToReport(std::string_view text) {
    // Refused when the box is full, which the next checkpoint sees.
    controls_.report->Append(text);
}

void FormHost::RequestInterruption() {
    SetTag(controls_.stop, QStringLiteral("1"));
}

void FormHost::SetIndicatorText(std::string_view text) {
    // Set for every number, thousands of times a second: setting the
    // control's text each time would repaint it each time. It is written at
    // the next refresh, once, so that what the user types into the control
    // stays until the run names the next number.
    indicatorText_.assign(text);
    indicatorNamed_ = true;
}

void FormHost::SetIndicatorVisible(bool visible) {
    ShowIndicatorText();
    controls_.indicator->setVisible(visible);
}

std::string FormHost::InterruptionRequest() const {
    // A full box ends the run as a click on "unterbrechen" would. It stays
    // full until the run is over, and a new run starts with it not full.
    return controls_.report->IsFull() ? "1" : request_->Value();
}

void FormHost::SetInterruptionRequest(std::string_view digit) {
    SetTag(controls_.stop, FromUtf8(digit));
}

void FormHost::PumpEvents() {
    const PumpSchedule::Work work = schedule_.At(clock_());
    if (work.refresh) {
        controls_.report->Flush();
        ShowIndicatorText();
    }
    if (work.poll) {
        QCoreApplication::processEvents();
    } else {
        // What the run's own code, a handler or a test has posted is
        // delivered at every pump all the same.
        QCoreApplication::sendPostedEvents();
    }
}

void FormHost::ShowIndicatorText() {
    if (!indicatorNamed_) {
        return;
    }
    indicatorNamed_ = false;
    const QString text = FromUtf8(indicatorText_);
    if (controls_.indicator->text() != text) {
        controls_.indicator->setText(text);
    }
}

}  // namespace velgor
