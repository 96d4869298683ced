#include "form1.h"

#include <QCloseEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <cstdlib>
#include <limits>
#include <optional>

#include "accessibility/report_accessible.h"
#include "controls.h"
#include "document/block_file.h"
#include "find/report_find.h"
#include "form_host.h"
#include "machine/processor_count.h"
#include "report_box.h"
#include "report_limit.h"
#include "run/report_engine.h"
#include "saving/save_control.h"
#include "system_error_text.h"
#include "text/number_text.h"

namespace velgor {

namespace {

const QString kInfoTitle = QStringLiteral("Freeware von");
const QString kInfoCredit = QStringLiteral("Das Velgor-Projektteam, Velgor " VELGOR_VERSION);
const QString kRefusalTitle = QStringLiteral("Velgor");
const QString kReportFull = QStringLiteral(
    "Das Berichtsfeld ist voll, die Rechnung wurde deshalb beendet. Berichte beliebiger "
    "L\u00e4nge schreibt das Programm velgor-report in eine Datei.");
const QString kNoMemory = QStringLiteral(
    "Das Berichtsfeld ist voll: F\u00fcr einen l\u00e4ngeren Bericht ist nicht genug "
    "Arbeitsspeicher frei. Die Rechnung wurde deshalb beendet; der Bericht bis hierher bleibt "
    "erhalten.");
const QString kDiskFull = QStringLiteral(
    "Das Berichtsfeld ist voll: Auf dem Datentr\u00e4ger ist kein Platz f\u00fcr einen "
    "l\u00e4ngeren Bericht. Die Rechnung wurde deshalb beendet; der Bericht bis hierher bleibt "
    "erhalten.");

QString StorageFailedMessage(int errorNumber) {
    return QStringLiteral(
               "Der Bericht konnte nicht weiter auf den Datentr\u00e4ger geschrieben "
               "werden: %1. Die Rechnung wurde deshalb beendet; der Bericht bis "
               "hierher bleibt erhalten.")
        .arg(QString::fromStdString(SystemErrorText(errorNumber)));
}

const char* Environment(const char* name) {
    return std::getenv(name);
}

// The report box on a block file in the cache directory, with the disk's
// room as its limit as the report grows; in memory, with the memory's, when
// no disk place can be had or the disk has no room to spare.
void PlaceReport(ReportBox& box) {
    std::unique_ptr<BlockFile> file = OpenBlockFile(BlockFileDirectories(Environment));
    if (file != nullptr && FreeBytesForReport(file->Descriptor()) == 0) {
        file.reset();
    }
    const bool onDisk = file != nullptr;
    box.UseFile(std::move(file));
    if (onDisk) {
        // The limit's other bounds, the disk's room aside.
        const std::size_t cap = ReportBoxLimitBytes(std::numeric_limits<std::uint64_t>::max());
        box.FollowDiskLimit(
            cap, [](const ReportDocument& document) { return DiskLimitForReport(document); });
    } else {
        box.SetLimit(ReportBoxLimitBytes(std::nullopt));
    }
}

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
    // Large numbers are listed on workers wherever the command would.
    engine_ = std::make_unique<ReportEngine>(*host_, RunOptions{WorkersFor(UsableProcessors())});
    PlaceReport(*txtAusgabe);
    // A search counts the processors as the run does (taskset, a cgroup's quota).
    txtAusgabe->Find().SetThreadCount(ReportFind::ThreadsFor(UsableProcessors()));
    txtAusgabe->SetClipboardLimit(ClipboardLimitBytes());
    saving_ = new SaveControl(this, txtAusgabe->Document());
    connect(txtAusgabe, &ReportBox::SaveRequested, saving_, &SaveControl::Save);
    connect(saving_, &SaveControl::SavingChanged, txtAusgabe,
            [this](bool saving) { txtAusgabe->SetSaveEnabled(!saving); });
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

void Form1::SetRunOptions(const RunOptions& options) {
    if (!engine_->IsRunning()) {
        engine_ = std::make_unique<ReportEngine>(*host_, options);
    }
}

void Form1::closeEvent(QCloseEvent* event) {
    if (!saving_->MayClose()) {
        event->ignore();  // the save ends first, then the window closes
        return;
    }
    if (!engine_->IsRunning()) {
        event->accept();
        return;
    }
    // The run is a handler further down the stack: let it end at its next
    // checkpoint, then close.
    closeAfterRun_ = true;
    host_->RequestInterruption();
    event->ignore();
}

// Why the report box stopped taking the run: a failed write, no memory,
// the disk's room, or the limit.
QString Form1::FullReportMessage() const {
    if (const int error = txtAusgabe->Document().StorageError(); error != 0) {
        return StorageFailedMessage(error);
    }
    if (txtAusgabe->RanOutOfMemory()) {
        return kNoMemory;
    }
    return txtAusgabe->LimitIsDiskRoom() ? kDiskFull : kReportFull;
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
    if (txtAusgabe->IsFull() && !closeAfterRun_) {
        QMessageBox::warning(this, kRefusalTitle, FullReportMessage());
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
        host_->RequestInterruption();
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
