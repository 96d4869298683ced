#include "form_host.h"

#include <QCoreApplication>
#include <QLineEdit>
#include <QPushButton>

#include "controls.h"
#include "report_box.h"

namespace velgor {

namespace {

QString FromUtf8(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// The indicator's text changes once per number, thousands of times a second;
// painting it each time would cost more than the run. Its text is always
// current, but while it is shown it is repainted at the event pump at most
// every 50 ms (and when it is shown or hidden).
constexpr qint64 kRepaintIntervalMs = 50;

}  // namespace

FormHost::FormHost(const HostControls& controls) : controls_(controls) {
    sinceRepaint_.start();
}

std::string FormHost::StartText() const {
    return controls_.start->text().toStdString();
}

std::string FormHost::EndText() const {
    return controls_.end->text().toStdString();
}

void FormHost::AppendToReport(std::string_view text) {
    controls_.report->Append(text);
}

void FormHost::SetIndicatorText(std::string_view text) {
    controls_.indicator->setText(FromUtf8(text));
}

void FormHost::SetIndicatorVisible(bool visible) {
    controls_.indicator->setUpdatesEnabled(true);
    controls_.indicator->setVisible(visible);
}

std::string FormHost::InterruptionRequest() const {
    return Tag(controls_.stop).toStdString();
}

void FormHost::SetInterruptionRequest(std::string_view digit) {
    SetTag(controls_.stop, FromUtf8(digit));
}

void FormHost::PumpEvents() {
    controls_.report->FlushIfDue();
    if (sinceRepaint_.elapsed() >= kRepaintIntervalMs) {
        sinceRepaint_.restart();
        // Enabling updates schedules a repaint with the current text.
        controls_.indicator->setUpdatesEnabled(true);
    }
    QCoreApplication::processEvents();
    // Until the next repaint, text changes schedule none.
    controls_.indicator->setUpdatesEnabled(!controls_.indicator->isVisible());
}

}  // namespace velgor
