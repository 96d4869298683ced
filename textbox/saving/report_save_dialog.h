#pragma once

#include <QString>
#include <functional>

#include "saving/report_saver.h"
#include "saving/save_source.h"

class QWidget;

// The interactive side of saving, in report_save_dialog.cpp: the file
// question, the progress dialog and the warning boxes around a ReportSaver.
namespace velgor {

// Asks for the file to save to; an empty answer means the user gave up.
using SavePathQuestion = std::function<QString(QWidget* parent)>;
// The text to save (UTF-8 with CR LF), taken only once a file is chosen, so
// that a cancelled question costs no copy of the report.
using SaveText = std::function<SaveSource()>;

// The file dialog of "Bericht speichern".
QString AskForSavePath(QWidget* parent);

// "Bericht speichern …": asks for a file with `askPath`, then takes the text
// and saves it there, with a progress dialog (which can cancel) for large
// reports and a warning box with the German message if saving fails, or if
// there is no memory for the text. Returns at once with the saver, which
// belongs to `parent` and deletes itself after Finished; nullptr when no
// save was started.
ReportSaver* SaveReportInteractively(QWidget* parent, const SaveText& text,
                                     const SavePathQuestion& askPath);

}  // namespace velgor
