#include "form1.h"

#include <QCloseEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>

#include "controls.h"
#include "form_host.h"
#include "number_text.h"
#include "report_accessible.h"
#include "report_box.h"
#include "report_engine.h"
#include "report_limit.h"
#include "report_saver.h"

namespace velgor {

namespace {

const QString kInfoTitle = QStringLiteral("Freeware von");
const QString kInfoCredit = QStringLiteral("Das Velgor-Projektteam, Velgor " VELGOR_VERSION);
const QString kRefusalTitle = QStringLiteral("Velgor");
const QString kReportFull = QStringLiteral(
    "Das Berichtsfeld ist voll, die Rechnung wurde deshalb beendet. Berichte beliebiger "
    "L\u00e4nge schreibt das Programm velgor-report in eine Datei.");

double FieldValueOf(const QString& text) {
    return FieldValue(text.toStdString());
}

QString FromStd(const std::string& text) {
    return QString::fromStdString(text);
}

}  // namespace

Form1::Form1(QWidget* parent) : QWidget(parent) {
    ReportAccessible::Install();
    CreateControls();
    host_ = std::make_unique<FormHost>(
        HostControls{txtStart, txtEnde, txtAusgabe, txtRechnung, cmdAnhalten});
    engine_ = std::make_unique<ReportEngine>(*host_);
    txtAusgabe->SetLimit(ReportLimitBytes());
    txtAusgabe->SetClipboardLimit(ClipboardLimitBytes());
    connect(txtAusgabe, &ReportBox::SaveRequested, this,
            [this] { SaveReportInteractively(this, txtAusgabe->TextUtf8()); });
}

Form1::~Form1() = default;

void Form1::Load() {
    PerformRun();
}

bool Form1::IsRunning() const {
    return engine_->IsRunning();
}

void Form1::SetPumpClock(PumpClock clock) {
    host_->SetClock(std::move(clock));
}

void Form1::closeEvent(QCloseEvent* event) {
    if (!engine_->IsRunning()) {
        event->accept();
        return;
    }
    // The run is a handler further down the stack: let it end at its next
    // checkpoint, then close.
    closeAfterRun_ = true;
    SetTag(cmdAnhalten, QStringLiteral("1"));
    event->ignore();
}

void Form1::PerformRun() {
    if (engine_->IsRunning()) {
        return;  // a nested run would garble the report; the engine refuses it too
    }
    txtAusgabe->BeginRun();
    const RunOutcome outcome = engine_->Run();
    txtAusgabe->EndRun();
    const std::string_view refusal = RefusalMessage(outcome);
    if (!refusal.empty()) {
        QMessageBox::warning(this, kRefusalTitle, FromStd(std::string(refusal)));
    }
    if (host_->TakeReportFull() && !closeAfterRun_) {
        QMessageBox::warning(this, kRefusalTitle, kReportFull);
    }
    if (closeAfterRun_) {
        closeAfterRun_ = false;
        close();
    }
}

void Form1::cmdZerlegung_Click() {
    PerformRun();
}

void Form1::cmdAnhalten_Click() {
    if (FieldValueOf(Tag(cmdAnhalten)) == 0) {
        SetTag(cmdAnhalten, QStringLiteral("1"));
    }
}

void Form1::Command1_Click(int index) {
    const std::string number = NumberText(static_cast<std::int64_t>(index));
    txtStart->setText(txtStart->text() + FromStd(number.substr(number.size() - 1)));
    txtEnde->setText(FromStd(NumberText(FieldValueOf(txtStart->text()) + 10)));
}

void Form1::Command2_Click() {
    txtStart->setText(QString());
    txtEnde->setText(QString());
}

void Form1::Command3_Click() {
    QMessageBox box(QMessageBox::Information, kInfoTitle, kInfoCredit, QMessageBox::Ok, this);
    box.exec();
}

void Form1::Command4_Click() {
    txtAusgabe->Clear();
}

}  // namespace velgor
