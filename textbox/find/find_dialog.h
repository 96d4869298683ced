#pragma once

#include <QDialog>
#include <QString>

class QCheckBox;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;

namespace velgor {

// The report box's "Suchen" dialog, non-modal, as the standard find dialogs
// are: the text, whether case matters, the direction, "Weitersuchen" (the
// default button) and "Abbrechen". While a search runs, "Abbrechen" and
// Escape stop it and the dialog stays; else they close the dialog. F3 and
// Shift+F3 search on from the dialog as from the box.
class FindDialog : public QDialog {
    Q_OBJECT

  public:
    explicit FindDialog(QWidget* parent);

    QString Text() const;
    void SetText(const QString& text);
    // The field takes the keys, its text selected to be typed over, as the
    // standard find dialogs leave it on Ctrl+F, whichever control had them.
    void FocusText();
    bool MatchCase() const;
    bool Backward() const;
    // Whether a search runs; when it ends its progress is hidden.
    void SetSearching(bool searching);
    // The share of the text searched, in percent.
    void ShowProgress(int percent);

  signals:
    // Weitersuchen, or F3 (forward) and Shift+F3 (backward): `backward` as asked.
    void FindRequested(bool backward);
    void StopRequested();

  public slots:
    void reject() override;

  private:
    void AddFindKeys();

    QLineEdit* text_;
    QCheckBox* matchCase_;
    QRadioButton* up_;
    QRadioButton* down_;
    QPushButton* findNext_;
    QProgressBar* progress_;
    bool searching_ = false;
};

}  // namespace velgor
