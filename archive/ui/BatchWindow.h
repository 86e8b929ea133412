#pragma once
// What the file organizer and the batch converter windows share: the source and destination folders with their
// "..." buttons, the list of source files, the lists of done and skipped files with their counts, the progress
// bar, Apply, Stop and Close, and the run itself: one file per tick of a 500 ms timer, a ready flag that keeps
// a tick from entering while a file is worked on, and the message queue run after each file.
//
// A file whose step fails with an error counts as skipped and the run goes on; the first such error of a run
// is shown, every one goes to the log file. Every skipped file is listed with its reason, and so is each source
// that the walk through the source folder could not reach. Closing the window stops a run.
//
// The progress bar is empty until a run starts, and full when a run has gone through every file.
#include "archive/core/BatchSteps.h"

#include <QDialog>

#include <functional>
#include <string>
#include <vector>

class MessageSink;
class QBoxLayout;
class QGridLayout;
class QLabel;
class QLineEdit;
class QListWidget;
class QProgressBar;
class QPushButton;
class QTimer;
class QVBoxLayout;
class TOrganizePanel;

class TBatchWindow : public QDialog {
    Q_OBJECT
public:
    ~TBatchWindow() override;

    // What the "..." buttons do with the folder their dialog gave: the edit shows its relative form; the
    // source button also lists the files below it and shows their number.
    void ChooseSource(const std::string& folder);
    virtual void ChooseDestination(const std::string& folder);
    // The folders in use, ending in '/' (empty while their edit is empty).
    std::string SourceFolder() const;
    std::string DestinationFolder() const;
    // The source files, relative to the source folder, with what could not be reached there.
    const std::vector<FoundFile>& SourceFiles() const { return m_files; }

    // Apply: the checks, each refusal a warning with the focus on its edit; then the run starts.
    void ApplyClick();
    void StopClick();
    // One tick of the run's timer.
    void TimerTimer();
    bool Running() const;
    bool Ready() const { return m_ready; }
    int DoneCount() const { return m_done; }
    int SkippedCount() const { return m_skipped; }

    // The window's step on one file (path = source folder + its relative name). Throws what the step throws.
    virtual BatchFileResult ProcessOneFile(const std::string& path) = 0;
    // Told the result of each file of a run.
    std::function<void(const std::string& path, const BatchFileResult& result)> OnFileDone;

    QLineEdit* txtSource = nullptr;
    QLineEdit* txtDestination = nullptr;
    QPushButton* btnSource = nullptr;
    QPushButton* btnDestination = nullptr;
    QLabel* lblFileCount = nullptr;
    QLabel* lblDone = nullptr;
    QLabel* lblSkipped = nullptr;
    QListWidget* lstDone = nullptr;
    QListWidget* lstSkipped = nullptr;
    QProgressBar* ProgressBar = nullptr;
    QPushButton* btnApply = nullptr;
    QPushButton* btnStop = nullptr;
    QPushButton* btnClose = nullptr;
    QTimer* Timer = nullptr;
    TOrganizePanel* Panel = nullptr;

protected:
    // A text of the window: its number and its English.
    struct Text {
        int id;
        const char* english;
    };

    // `doneText` heads the count of done files during a run (5501 copied, 5541 converted).
    TBatchWindow(MessageSink& messages, Text doneText, QWidget* parent);

    // The layout between the folders and the lists, for the window's own controls.
    QVBoxLayout* MiddleLayout() const { return m_middle; }
    // The row of the source folder (for a box beside it).
    QBoxLayout* SourceRow() const { return m_sourceRow; }
    MessageSink& Messages() const { return m_messages; }
    // The captions the two windows share.
    void initSharedCaptions(Text doneLabel);
    // Lists the source files again (after the include-subfolders choice changed).
    void ListSourceFiles();

    // The window's parts of a run.
    virtual bool Organizing() const = 0;
    virtual bool IncludeSubfolders() const { return true; }
    // Before the first file: opens or creates what the run needs. Throws to refuse the run.
    virtual void PrepareRun() = 0;
    // After the last file.
    virtual void RunFinished() {}
    // When the destination holds a catalogue with a template, the catalogue is opened and its template loaded
    // and locked; otherwise the naming is unlocked.
    void LoadDestinationTemplate();
    // The destination's catalogue as the one in use: created (the program folder's copy, then the template of
    // the naming controls) when the destination has none, opened otherwise (and given the template when it
    // has none). The destination folder is made when missing. Throws when the catalogue cannot be had.
    void PrepareCatalogue();

    void closeEvent(QCloseEvent* event) override;
    void reject() override;

private:
    void EndRun();
    void ShowCounts();

    MessageSink& m_messages;
    Text m_doneText;
    QVBoxLayout* m_middle = nullptr;
    QBoxLayout* m_sourceRow = nullptr;
    std::vector<FoundFile> m_files;
    size_t m_index = 0;
    int m_done = 0;
    int m_skipped = 0;
    bool m_ready = true;
    bool m_errorShown = false;
};
