#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QTimer>
#include <cstddef>
#include <memory>

#include "editor/text_editor.h"
#include "search/edit_trail.h"
#include "search/text_search.h"

namespace velgor {

class FindDialog;
class ReportView;

// Find in the report box: the "Suchen" dialog, F3 and Shift+F3. A search
// covers the text as it was when it began (a snapshot of its blocks) on a
// few threads of its own, so the window goes on answering; what a run
// appends meanwhile is left to the next search. The match it finds is
// followed through the user's edits since, checked against the text as it
// is now, and only then selected; a match that an edit touched is dropped
// and the search begins again from the caret.
class ReportFind : public QObject {
    Q_OBJECT

  public:
    ReportFind(ReportView& view, TextEditor& editor);
    ~ReportFind() override;

    // Ctrl+F: opens the dialog, with the selection as its text when that is one line.
    void OpenDialog();
    // F3 (forward) and Shift+F3: the next match of the text last searched
    // for; without one, the dialog opens.
    void FindNext(bool backward);
    bool IsSearching() const { return search_ != nullptr; }
    // Stops the search, at once.
    void Stop();
    // Every change of the text, while a search runs.
    void TextChanged(const TextChange& change);

    FindDialog* Dialog() const { return dialog_; }
    // The search running, or null; the tests step it themselves.
    TextSearch* Search() const { return search_.get(); }
    // How many threads a search takes; with none, the event loop steps it
    // in slices.
    void SetThreadCount(unsigned count) { threads_ = count; }
    unsigned ThreadCount() const { return threads_; }
    // The threads for a search on `processors` that the program may use:
    // one is left to the window, whose events would otherwise wait for the
    // search's threads' turns, and four read as fast as the page cache
    // gives. None on a single processor: the event loop steps the search.
    static unsigned ThreadsFor(unsigned processors);
    // Takes the outcome of the search when it is decided; true then.
    bool TakeOutcome();

  signals:
    // From the search's thread that decided it.
    void Decided();

  private:
    void EnsureDialog();
    void Start(bool backward);
    void StepSlice();
    void ShowProgress();
    void Finish(const TextSearch::Outcome& outcome);
    bool StillThere(std::size_t& at, const SearchRequest& request) const;
    void Tell(const QString& message) const;

    ReportView& view_;
    TextEditor& editor_;
    FindDialog* dialog_ = nullptr;  // a child of the view, made when first opened
    QString text_;                  // last searched for
    bool matchCase_ = false;
    unsigned threads_;
    bool stepping_ = false;  // no thread started: the pump steps the search
    std::unique_ptr<TextSearch> search_;
    EditTrail trail_;
    QTimer* pump_;  // steps, or looks at the progress
    QElapsedTimer started_;
};

}  // namespace velgor
