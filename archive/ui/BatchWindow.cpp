/*
 * Runs a batch over the files of a source folder, one file per timer tick, for windows that supply
 * the step on each file. The constructor builds the folder rows, the subclass's middle area with
 * the naming panel, the done and skipped lists, the progress bar and the buttons, and wires them.
 * ApplyClick checks the input, calls PrepareRun and starts Timer. Each TimerTimer call then works
 * on m_files[m_index], lists and counts the result and moves on. After the last file, one more
 * tick calls RunFinished. EndRun is shared by the finish, Stop, a failed PrepareRun and a Stopped
 * file; it turns the buttons back and sets m_ready.
 */
#include "archive/ui/BatchWindow.h"

#include "imageview/qt/ConnectGuarded.h"
#include "imageview/qt/PathString.h"
#include "imageview/qt/WorkProgress.h"
#include "archive/core/uOrganizeDB.h"
#include "archive/ui/OrganizePanel.h"
#include "frame/core/LogFile.h"
#include "frame/core/uConfigFile.h"
#include "frame/core/uFunctions.h"
#include "frame/qt/FileDialogs.h"
#include "imageview/qt/WaitCursor.h"
#include "platform/MessageSink.h"
#include "frame/qt/LangText.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Auto-default is off, so a button that gets the focus does not become the dialog's default button
// and Enter does not press it.
QPushButton* makeButton(QWidget* parent, const char* name, const QString& text = {})
{
    auto* button = new QPushButton(text, parent);
    button->setObjectName(name);
    button->setAutoDefault(false);
    return button;
}

// The folder of an edit: its text made absolute, ending in '/'; empty while the edit is.
std::string folderOf(const QLineEdit* edit)
{
    const std::string text = QStringToPath(edit->text());
    if (text.empty())
        return {};
    // Without a config file the text is used as typed. With one, the text is resolved against it,
    // so the relative text that ChooseSource and ChooseDestination put in the edit turns back into
    // an absolute folder.
    return AddTrailingBackslash(ConfFile ? ConfFile->ToAbsolutePath(text) : text);
}

// A folder from the folder dialog for `purpose`; empty when none was chosen.
std::string askForFolder(QWidget* parent, const QString& purpose)
{
    return QStringToPath(AskForFolder(parent, purpose));
}

} // namespace

// Every widget is parented to the dialog, so Qt deletes it with the dialog. Panel goes into
// m_middle, which subclasses reach through MiddleLayout. The file count ends m_sourceRow, which
// SourceRow hands to subclasses.
TBatchWindow::TBatchWindow(MessageSink& messages, Text doneText, QWidget* parent)
    : QDialog(parent), m_messages(messages), m_doneText(doneText)
{
    auto* layout = new QVBoxLayout(this);

    auto* folders = new QGridLayout;
    auto* sourceLabel = new QLabel(this);
    sourceLabel->setObjectName("lblSource");
    txtSource = new QLineEdit(this);
    txtSource->setObjectName("txtSource");
    txtSource->setReadOnly(true);
    btnSource = makeButton(this, "btnSource", "...");
    auto* destinationLabel = new QLabel(this);
    destinationLabel->setObjectName("lblDestination");
    txtDestination = new QLineEdit(this);
    txtDestination->setObjectName("txtDestination");
    txtDestination->setReadOnly(true);
    btnDestination = makeButton(this, "btnDestination", "...");
    lblFileCount = new QLabel(this);
    lblFileCount->setObjectName("lblFileCount");
    folders->addWidget(sourceLabel, 0, 0);
    m_sourceRow = new QHBoxLayout;
    m_sourceRow->addWidget(txtSource, 1);
    m_sourceRow->addWidget(btnSource);
    m_sourceRow->addWidget(lblFileCount);
    folders->addLayout(m_sourceRow, 1, 0);
    folders->addWidget(destinationLabel, 2, 0);
    auto* destinationRow = new QHBoxLayout;
    destinationRow->addWidget(txtDestination, 1);
    destinationRow->addWidget(btnDestination);
    folders->addLayout(destinationRow, 3, 0);
    layout->addLayout(folders);

    m_middle = new QVBoxLayout;
    Panel = new TOrganizePanel(this);
    m_middle->addWidget(Panel);
    layout->addLayout(m_middle);

    auto* lists = new QGridLayout;
    lblDone = new QLabel(this);
    lblDone->setObjectName("lblDone");
    lblSkipped = new QLabel(this);
    lblSkipped->setObjectName("lblSkipped");
    lstDone = new QListWidget(this);
    lstDone->setObjectName("lstDone");
    lstSkipped = new QListWidget(this);
    lstSkipped->setObjectName("lstSkipped");
    lists->addWidget(lblDone, 0, 0);
    lists->addWidget(lblSkipped, 0, 1);
    lists->addWidget(lstDone, 1, 0);
    lists->addWidget(lstSkipped, 1, 1);
    layout->addLayout(lists, 1);

    ProgressBar = new QProgressBar(this);
    ProgressBar->setObjectName("ProgressBar");
    ProgressBar->setRange(0, 1); // a range of 0 to 0 would show the busy bar
    // reset leaves the bar showing nothing until ApplyClick sets its real range.
    ProgressBar->reset();
    layout->addWidget(ProgressBar);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    btnApply = makeButton(this, "btnApply");
    btnStop = makeButton(this, "btnStop");
    btnStop->setEnabled(false);
    btnClose = makeButton(this, "btnClose");
    buttons->addWidget(btnApply);
    buttons->addWidget(btnStop);
    buttons->addWidget(btnClose);
    layout->addLayout(buttons);

    Timer = new QTimer(this);
    Timer->setObjectName("Timer");
    // Only ApplyClick starts the timer. Its interval is the pause between two files, so a run of n
    // files takes at least (n + 1) × 500 ms, the last tick being the one that finishes.
    Timer->setInterval(500);

    sourceLabel->setText(LangQText(5504, "Source folder"));
    destinationLabel->setText(LangQText(5505, "Destination folder"));

    connectGuarded(m_messages, btnSource, &QPushButton::clicked, this, sourceLabel, [this] {
        // The purpose given to the folder dialog joins the window's object name in lower case with
        // the role, so each window and each of its two buttons passes its own purpose. An empty
        // result, as from a cancelled dialog, changes nothing.
        const std::string folder = askForFolder(this, objectName().toLower() + "-source");
        if (!folder.empty())
            ChooseSource(folder);
    });
    connectGuarded(m_messages, btnDestination, &QPushButton::clicked, this, destinationLabel, [this] {
        const std::string folder = askForFolder(this, objectName().toLower() + "-destination");
        if (!folder.empty())
            ChooseDestination(folder);
    });
    // Emptying the source edit re-enables only the naming groups. The separator, missing-value and
    // substitute edits keep whatever state SetNamingLocked left them in.
    connectGuarded(m_messages, txtSource, &QLineEdit::textChanged, this, sourceLabel, [this](const QString& text) {
        if (text.isEmpty())
            Panel->EnableNamingGroups();
    });
    connectGuarded(m_messages, btnApply, &QPushButton::clicked, this, btnApply, &TBatchWindow::ApplyClick);
    connectGuarded(m_messages, btnStop, &QPushButton::clicked, this, btnStop, &TBatchWindow::StopClick);
    connectGuarded(m_messages, btnClose, &QPushButton::clicked, this, btnClose, &QDialog::close);
    // Each tick of Timer calls TimerTimer. The run lasts exactly as long as the timer is active,
    // which is what Running reports.
    connectGuarded(m_messages, Timer, &QTimer::timeout, this, btnApply, &TBatchWindow::TimerTimer);
}

TBatchWindow::~TBatchWindow() = default;

// This is only the static heading. Once a run lists a file, ShowCounts replaces both captions with
// the run's texts followed by their counts.
void TBatchWindow::initSharedCaptions(Text doneLabel)
{
    lblDone->setText(LangQText(doneLabel.id, doneLabel.english));
    lblSkipped->setText(LangQText(5531, "Skipped files"));
    btnApply->setText(LangQText(5532, "Apply"));
    btnStop->setText(LangQText(5533, "Stop"));
    btnClose->setText(LangQText(5534, "Close"));
}

std::string TBatchWindow::SourceFolder() const
{
    return folderOf(txtSource);
}

std::string TBatchWindow::DestinationFolder() const
{
    return folderOf(txtDestination);
}

void TBatchWindow::ChooseSource(const std::string& folder)
{
    // When a config file exists, the edit holds the relative form; SourceFolder turns it back into
    // an absolute folder before the listing.
    txtSource->setText(PathToQString(ConfFile ? ConfFile->ToRelativePath(folder) : folder));
    ListSourceFiles();
}

void TBatchWindow::ListSourceFiles()
{
    const std::string folder = SourceFolder();
    WaitCursor busy;
    // With no source folder, OrganizeSourceFiles is not called. The list is emptied and the count
    // label blanked, so a stale list never outlives its folder.
    m_files = folder.empty() ? std::vector<FoundFile>() : OrganizeSourceFiles(folder, IncludeSubfolders());
    lblFileCount->setText(folder.empty() ? QString() : QString::number(m_files.size()));
}

void TBatchWindow::ChooseDestination(const std::string& folder)
{
    txtDestination->setText(PathToQString(ConfFile ? ConfFile->ToRelativePath(folder) : folder));
}

void TBatchWindow::LoadDestinationTemplate()
{
    const std::string destination = DestinationFolder();
    bool locked = false;
    // The naming is locked only when a catalogue exists, opens and holds a template. No
    // destination, no catalogue, no template or an error while opening all end unlocked, and the
    // error is also reported.
    if (!destination.empty() && HasOrganizeCatalogue(destination)) {
        try {
            TOrganizeDB& catalogue = OpenOrganizeDB(destination);
            if (catalogue.HasTemplate()) {
                Panel->SetTemplate(ReadOrganizeTemplate(catalogue));
                locked = true;
            }
        } catch (const std::exception& e) {
            m_messages.error(e.what());
        }
    }
    Panel->SetNamingLocked(locked);
}

void TBatchWindow::PrepareCatalogue()
{
    const std::string destination = DestinationFolder();
    // The folder is made before the catalogue is looked for, so a new destination exists before
    // anything is created in it.
    ForceFolder(destination);
    if (!HasOrganizeCatalogue(destination)) {
        WriteOrganizeTemplate(CreateOrganizeDB(destination), Panel->Template());
        return;
    }
    TOrganizeDB& catalogue = OpenOrganizeDB(destination);
    // An existing template is kept as it is, whatever the panel now shows.
    if (!catalogue.HasTemplate())
        WriteOrganizeTemplate(catalogue, Panel->Template());
}

void TBatchWindow::ApplyClick()
{
    const OrganizeTemplate naming = Panel->Template();
    // CheckOrganizeApply sees both folders, the substitute and missing-value texts, and whether
    // the window organizes. A refusal names the field whose control takes the focus, and nothing
    // of the run is touched.
    if (const auto refusal = CheckOrganizeApply(SourceFolder(), DestinationFolder(), naming.Substitute,
                                                naming.Unknown, Organizing())) {
        m_messages.warning(UiText(refusal->text, refusal->english));
        switch (refusal->focus) {
        case ApplyField::Source: btnSource->setFocus(); break;
        case ApplyField::Destination: btnDestination->setFocus(); break;
        case ApplyField::Substitute: Panel->txtSubstitute->setFocus(); break;
        case ApplyField::Unknown: Panel->txtUnknown->setFocus(); break;
        }
        return;
    }
    // The buttons switch before PrepareRun, so Apply and Close cannot be pressed while it works.
    // The lists are cleared so they show only this run.
    btnApply->setEnabled(false);
    btnClose->setEnabled(false);
    btnStop->setEnabled(true);
    lstDone->clear();
    lstSkipped->clear();
    try {
        PrepareRun();
    } catch (const std::exception& e) {
        m_messages.error(e.what());
        // A refused preparation ends the run before the timer ever starts, so Running stays false
        // and the counters keep the last run's values.
        EndRun();
        return;
    }
    // The maximum is at least 1. With 3 files the range is 0 to 3 and each file adds 1. With none
    // it is 0 to 1, and the first tick, finding m_index 0 at the end of 0 files, fills the bar.
    ProgressBar->setRange(0, std::max(static_cast<int>(m_files.size()), 1));
    ProgressBar->setValue(0);
    m_index = 0;
    m_done = 0;
    m_skipped = 0;
    // m_errorShown is reset for each run, so every run shows its own first failing file once.
    m_errorShown = false;
    m_ready = true;
    Timer->start();
}

void TBatchWindow::StopClick()
{
    Timer->stop();
    EndRun();
}

bool TBatchWindow::Running() const
{
    return Timer->isActive();
}

void TBatchWindow::TimerTimer()
{
    // m_ready is false only between taking a file and listing its result. A tick that arrives in
    // between returns at once, so no file is started twice or out of order.
    if (!m_ready)
        return; // a file is being worked on
    // The finishing tick comes one interval after the last file. An error from RunFinished is
    // reported but still leads to EndRun, so the buttons come back.
    if (m_index >= m_files.size()) {
        Timer->stop();
        ProgressBar->setValue(ProgressBar->maximum());
        try {
            RunFinished();
        } catch (const std::exception& e) {
            m_messages.error(e.what());
        }
        EndRun();
        return;
    }
    m_ready = false;
    const FoundFile& source = m_files[m_index];
    // Names are relative to the source folder, which ends in '/'. For example, folder C:/in/ and
    // name x/1.dcm give C:/in/x/1.dcm, the path that is listed and passed to ProcessOneFile and
    // OnFileDone.
    const std::string path = SourceFolder() + source.name;
    BatchFileResult result;
    try {
        WorkProgress busy(nullptr, 0); // the busy cursor while the file is converted
        // A source the folder walk could not reach is skipped with its recorded reason, and
        // ProcessOneFile is not called for it.
        result = source.unreachable.empty() ? ProcessOneFile(path)
                                            : BatchFileResult{BatchFileResult::Outcome::Skipped, {}, source.unreachable};
    } catch (const std::exception& e) {
        // A throwing step does not end the run. The file counts as skipped with the exception text
        // as its reason; every failure is logged, and only the run's first one is shown.
        result = {BatchFileResult::Outcome::Skipped, {}, e.what()};
        LogFile::instance().add("Skipped " + path + ": " + e.what());
        if (!m_errorShown) {
            m_errorShown = true;
            m_messages.error(path + ": " + e.what());
        }
    }
    const QString shown = PathToQString(path);
    // Every outcome other than Done, Stopped included, goes to the skipped list and count. The
    // reason follows ": " when there is one.
    if (result.outcome == BatchFileResult::Outcome::Done) {
        lstDone->addItem(shown);
        ++m_done;
    } else {
        lstSkipped->addItem(result.reason.empty() ? shown : shown + ": " + QString::fromStdString(result.reason));
        ++m_skipped;
    }
    ProgressBar->setValue(ProgressBar->value() + 1);
    ShowCounts();
    ++m_index;
    // OnFileDone is optional. It runs after the counters and m_index have moved on, while m_ready
    // is still false.
    if (OnFileDone)
        OnFileDone(path, result);
    m_ready = true;
    // A Stopped result ends the run at once with a warning. The remaining files are left
    // unprocessed and RunFinished is not called.
    if (result.outcome == BatchFileResult::Outcome::Stopped) {
        Timer->stop();
        m_messages.warning(UiText(5503, "The destination folder cannot be created. The operation was stopped."));
        EndRun();
        return;
    }
    // Handling the queued events between files keeps the window repainting and lets a Stop or
    // Close click be acted on before the next tick.
    QCoreApplication::processEvents();
}

void TBatchWindow::ShowCounts()
{
    lblDone->setText(LangQText(m_doneText.id, m_doneText.english) + " " + QString::number(m_done));
    lblSkipped->setText(LangQText(5502, "Skipped:") + " " + QString::number(m_skipped));
}

void TBatchWindow::EndRun()
{
    // Only Apply and Close come back; Stop stays off outside a run.
    btnApply->setEnabled(true);
    btnClose->setEnabled(true);
    btnStop->setEnabled(false);
    m_ready = true;
}

void TBatchWindow::closeEvent(QCloseEvent* event)
{
    // Closing through the title bar stops a running batch before the dialog closes, so no tick
    // keeps working for a hidden window.
    if (Running())
        StopClick();
    QDialog::closeEvent(event);
}

void TBatchWindow::reject()
{
    // Escape reaches reject rather than closeEvent, so the run is stopped here as well.
    if (Running())
        StopClick();
    QDialog::reject();
}
