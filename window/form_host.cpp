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

}  // namespace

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
    QCoreApplication::processEvents();
}

}  // namespace velgor
