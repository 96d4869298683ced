// Saving a window's report: the file is asked for before the report is
// copied, one save runs at a time, a window closed during a save waits for
// it or cancels it as the user chooses, no memory for the copy ends only
// the save, and the file dialog takes a name as it is typed.
#include <QCloseEvent>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <new>
#include <string>

#include "saving/report_save_dialog.h"
#include "saving/report_saver.h"
#include "saving/save_control.h"
#include "textbox_test_support.h"

using velgor::CloseDuringSave;
using velgor::SaveControl;

namespace {

// Long enough that the save waits for the event loop after its first slice.
constexpr std::size_t kReportBytes = std::size_t{3} << 20;
// A save ends within this on any machine; only a hung save reaches it.
constexpr int kSafetyNetMs = 60000;

// A window that closes only when its save control lets it, as Form1 does.
class Window : public QWidget {
  public:
    SaveControl* control = nullptr;

  protected:
    void closeEvent(QCloseEvent* event) override {
        if (control->MayClose()) {
            event->accept();
        } else {
            event->ignore();
        }
    }
};

QByteArray Contents(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

}  // namespace

class SaveControlTest : public QObject {
    Q_OBJECT

  private slots:
    void init() {
        dir_ = std::make_unique<QTemporaryDir>();
        QVERIFY(dir_->isValid());
        window_ = std::make_unique<Window>();
        control_ = new SaveControl(window_.get(), [this] {
            steps_ << QStringLiteral("text");
            return text_;
        });
        window_->control = control_;
        control_->SetQuestions(
            [this](QWidget*) {
                steps_ << QStringLiteral("path");
                return path_;
            },
            [this](QWidget*) {
                steps_ << QString::fromLatin1(control_->IsSaving() ? "close asked while saving"
                                                                   : "close asked after saving");
                return closeAnswer_;
            });
        text_ = std::string(kReportBytes, '7');
        path_ = dir_->filePath(QStringLiteral("Bericht.txt"));
        steps_.clear();
        window_->show();
    }
    void cleanup() {
        window_.reset();
        dir_.reset();
    }

    void fileFirstThenText();
    void oneSaveAtATime();
    void closingDuringASave_data();
    void closingDuringASave();
    void germanCloseQuestion_data();
    void germanCloseQuestion();
    void noMemoryEndsOnlyTheSave();
    void dialogTakesTheNameAsTyped_data();
    void dialogTakesTheNameAsTyped();
    void dialogTellsOfANameTooLong_data();
    void dialogTellsOfANameTooLong();

  private:  // NOLINT(readability-redundant-access-specifiers): ends the slots for moc
    std::unique_ptr<QTemporaryDir> dir_;
    std::unique_ptr<Window> window_;
    SaveControl* control_ = nullptr;
    std::string text_;
    QString path_;
    CloseDuringSave closeAnswer_ = CloseDuringSave::kWait;
    QStringList steps_;
};

void SaveControlTest::fileFirstThenText() {
    path_.clear();  // the user gives up in the file dialog
    control_->Save();
    QCOMPARE(steps_, QStringList{"path"});  // no copy of the report was taken
    QVERIFY(!control_->IsSaving());

    path_ = dir_->filePath(QStringLiteral("Bericht.txt"));
    control_->Save();
    QCOMPARE(steps_, QStringList({"path", "path", "text"}));
    QVERIFY(control_->IsSaving());
    QSignalSpy changed(control_, &SaveControl::SavingChanged);
    QVERIFY(changed.wait(kSafetyNetMs));
    QCOMPARE(Contents(path_).size(), static_cast<qsizetype>(kReportBytes));
}

void SaveControlTest::oneSaveAtATime() {
    QSignalSpy changed(control_, &SaveControl::SavingChanged);
    control_->Save();
    QCOMPARE(changed.size(), 1);
    QCOMPARE(changed.at(0).at(0).toBool(), true);
    control_->Save();  // while the first runs: not even asked
    QCOMPARE(steps_, QStringList({"path", "text"}));
    QVERIFY(changed.wait(kSafetyNetMs));
    QCOMPARE(changed.size(), 2);
    QCOMPARE(changed.at(1).at(0).toBool(), false);
    control_->Save();  // after it, saving is offered again
    QCOMPARE(steps_, QStringList({"path", "text", "path", "text"}));
    QVERIFY(changed.wait(kSafetyNetMs));
}

void SaveControlTest::closingDuringASave_data() {
    QTest::addColumn<CloseDuringSave>("answer");
    QTest::newRow("wait") << CloseDuringSave::kWait;
    QTest::newRow("cancel") << CloseDuringSave::kCancel;
}

void SaveControlTest::closingDuringASave() {
    QFETCH(CloseDuringSave, answer);
    closeAnswer_ = answer;
    QSignalSpy changed(control_, &SaveControl::SavingChanged);
    control_->Save();
    QVERIFY(control_->IsSaving());  // the worker waits for the event loop
    const bool closed = window_->close();
    QCOMPARE(steps_, QStringList({"path", "text", "close asked while saving"}));
    if (answer == CloseDuringSave::kWait) {
        QVERIFY(!closed);
        QVERIFY(window_->isVisible());
        window_->close();  // asked again while waiting: no second question
        QCOMPARE(steps_.size(), 3);
        QVERIFY(changed.wait(kSafetyNetMs));
        QTRY_VERIFY_WITH_TIMEOUT(!window_->isVisible(), kSafetyNetMs);  // closed once saved
        QCOMPARE(Contents(path_).size(), static_cast<qsizetype>(kReportBytes));
    } else {
        QVERIFY(closed);
        QVERIFY(changed.wait(kSafetyNetMs));
        QVERIFY(!QFile::exists(path_));
        QCOMPARE(QDir(dir_->path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries),
                 QStringList());  // nor a temporary file
    }
}

void SaveControlTest::germanCloseQuestion_data() {
    QTest::addColumn<QString>("button");
    QTest::addColumn<CloseDuringSave>("answer");
    QTest::newRow("wait") << "Warten" << CloseDuringSave::kWait;
    QTest::newRow("cancel") << "Speichern abbrechen" << CloseDuringSave::kCancel;
}

void SaveControlTest::germanCloseQuestion() {
    QFETCH(QString, button);
    QFETCH(CloseDuringSave, answer);
    QString title;
    QString text;
    QStringList buttons;
    const auto answering = velgor::test::AnswerModalBox([&](QWidget* modal) {
        auto* box = qobject_cast<QMessageBox*>(modal);
        QVERIFY(box != nullptr);
        title = box->windowTitle();
        text = box->text() + QLatin1Char(' ') + box->informativeText();
        for (QAbstractButton* each : box->buttons()) {
            buttons << each->text();
            if (each->text() == button) {
                each->click();
            }
        }
    });
    QCOMPARE(velgor::AskWhetherToWaitForSave(window_.get()), answer);
    QCOMPARE(title, QStringLiteral("Velgor"));
    QCOMPARE(text, QStringLiteral("Der Bericht wird noch gespeichert. Soll Velgor warten, bis er "
                                  "gespeichert ist, und sich dann schlie\u00dfen, oder das "
                                  "Speichern abbrechen?"));
    buttons.sort();
    QCOMPARE(buttons, QStringList({"Speichern abbrechen", "Warten"}));
}

void SaveControlTest::noMemoryEndsOnlyTheSave() {
    auto* control = new SaveControl(window_.get(), []() -> std::string { throw std::bad_alloc(); });
    control->SetQuestions([this](QWidget*) { return path_; },
                          [](QWidget*) { return CloseDuringSave::kWait; });
    QSignalSpy changed(control, &SaveControl::SavingChanged);
    QString told;
    const auto answering = velgor::test::AnswerModalBox(
        [&](QWidget* modal) { told = qobject_cast<QMessageBox*>(modal)->text(); });
    control->Save();
    QCOMPARE(told, QStringLiteral("F\u00fcr das Speichern ist nicht genug Arbeitsspeicher frei. "
                                  "Der Bericht bleibt im Berichtsfeld erhalten."));
    QVERIFY(!control->IsSaving());
    QVERIFY(changed.isEmpty());
    QVERIFY(!QFile::exists(path_));
    QVERIFY(window_->close());  // nothing to wait for
}

void SaveControlTest::dialogTakesTheNameAsTyped_data() {
    QTest::addColumn<QString>("name");
    QTest::newRow("with .txt") << "Bericht.txt";
    QTest::newRow("another ending") << "Bericht.csv";
    QTest::newRow("no ending") << "Bericht";
    // The longest name the file system takes: an added ending would make it
    // one that no file can have.
    QTest::newRow("255 bytes") << QString(255, QLatin1Char('y'));
}

void SaveControlTest::dialogTakesTheNameAsTyped() {
    QFETCH(QString, name);
    const QString typed = dir_->filePath(name);
    const auto answering = velgor::test::AnswerModalBox([&](QWidget* modal) {
        auto* dialog = qobject_cast<QFileDialog*>(modal);
        QVERIFY(dialog != nullptr);
        // Typed as the user types it, and the button pressed as the user
        // presses it: it is greyed out for a name the dialog holds to be
        // too long.
        auto* field = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        QVERIFY(field != nullptr);
        field->setText(typed);
        auto* buttons = dialog->findChild<QDialogButtonBox*>();
        QVERIFY(buttons != nullptr);
        buttons->button(QDialogButtonBox::Save)->click();
    });
    QCOMPARE(velgor::AskForSavePath(window_.get()), typed);
}

void SaveControlTest::dialogTellsOfANameTooLong_data() {
    QTest::addColumn<QString>("name");
    // Qt's own dialog greys out its button for this one and stays open
    // without a word.
    QTest::newRow("256 bytes") << QString(256, QLatin1Char('y'));
    // Few enough characters for Qt's count, too many bytes for the file
    // system's.
    QTest::newRow("128 umlauts, 256 bytes") << QString(128, QChar(0xe4));
}

void SaveControlTest::dialogTellsOfANameTooLong() {
    QFETCH(QString, name);
    QString told;
    bool openAfterwards = false;
    const auto answering = velgor::test::AnswerModalBox([&](QWidget* modal) {
        auto* dialog = qobject_cast<QFileDialog*>(modal);
        QVERIFY(dialog != nullptr);
        auto* field = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        QVERIFY(field != nullptr);
        field->setText(dir_->filePath(name));
        QPushButton* save = dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Save);
        QVERIFY(save->isEnabled());
        const auto telling = velgor::test::AnswerModalBox([&](QWidget* box) {
            auto* message = qobject_cast<QMessageBox*>(box);
            QVERIFY(message != nullptr);
            told = message->windowTitle() + QStringLiteral(": ") + message->text();
            QCOMPARE(message->icon(), QMessageBox::Warning);
        });
        save->click();
        openAfterwards = dialog->isVisible();  // for a shorter name
        dialog->reject();
    });
    QCOMPARE(velgor::AskForSavePath(window_.get()), QString());
    QCOMPARE(told, QStringLiteral("Velgor: Der Bericht konnte nicht gespeichert werden: Der "
                                  "Dateiname ist zu lang."));
    QVERIFY(openAfterwards);
    QCOMPARE(QDir(dir_->path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries), QStringList());
}

QTEST_MAIN(SaveControlTest)
#include "tst_save_control.moc"
