/*
 * Provides a dock window that searches the local archive through a grid of filters (group,
 * element, name, operator, value, VR). The grid starts from eight default rows, takes more rows
 * picked from the dictionary, can lose rows, and can be loaded from or saved to .filter files. A
 * search copies each row that has a value into the archive's filters and runs the archive's search
 * with a backup retriever swapped in for that search alone. It then shows the hit count and either
 * adds the results to the preview basket or builds a DICOMDIR over them, and it can pass the
 * patient name and ID on to a remote search. After a search the window watches that archive and
 * recounts the hits, once per burst of changes. The archive, basket, retriever and remote-search
 * hooks are each checked for being empty before use.
 */
#include "archive/ui/uDatabase.h"
#include "imageview/qt/ConnectGuarded.h"
#include "imageview/qt/PathString.h"
#include "platform/UiText.h"

#include "archive/core/uDicomdir.h"
#include "archive/ui/FilterGrid.h"
#include "archive/ui/uDicomDictionary.h"
#include "archive/ui/uRetrieveFromBackup.h"
#include "frame/core/uConfigFile.h"
#include "frame/core/uFunctions.h"
#include "frame/core/uMessages.h"
#include "frame/qt/FileDialogs.h"
#include "frame/qt/FormPanel.h"
#include "frame/qt/LangText.h"
#include "imagefiles/DicomTags.h"
#include "imageview/qt/WaitCursor.h"
#include "imageview/ui/ToolWindowActivity.h"
#include "imageview/ui/uPreview.h"
#include "platform/MessageSink.h"

#include <QAction>
#include <QCheckBox>
#include <QCloseEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QRadioButton>
#include <QStyle>
#include <QToolBar>
#include <QVBoxLayout>

namespace {

// Every row gets this same operator list; the lambda in buildForm ignores the row index.
const QStringList kOperators = {"<", "<=", "=", "~", ">=", ">"};

TFilterGrid::DefaultRow filterRow(DicomTag tag, const char* name, const char* op)
{
    return {QString::fromStdString(GroupText(tag)), QString::fromStdString(ElementText(tag)), name, op};
}

// The two StudyDate rows, one >= and one <=, together give a date range; the grid is built with
// exactly this many rows.
const std::vector<TFilterGrid::DefaultRow> kDefaultRows = {
    filterRow(tags::PatientName, "PatientsName", "~"),
    filterRow(tags::PatientId, "PatientID", "="),
    filterRow(tags::StudyId, "StudyID", "="),
    filterRow(tags::Modality, "Modality", "="),
    filterRow(tags::AccessionNumber, "AccessionNumber", "="),
    filterRow(tags::PatientBirthDate, "PatientsBirthDate", "="),
    filterRow(tags::StudyDate, "StudyDate", ">="),
    filterRow(tags::StudyDate, "StudyDate", "<="),
};

// Text made only of whitespace counts as blank.
bool isBlank(const QString& text)
{
    return text.trimmed().isEmpty();
}

// The archive's retriever for the length of one search.
class RetrieverDuringSearch {
public:
    // The archive's own retriever is moved out and the search's retriever moved in. The destructor
    // moves the saved one back, also when Search throws and the stack unwinds.
    RetrieverDuringSearch(TLocalDB& archive, TBackupRetriever retriever) : m_archive(archive)
    {
        m_saved = std::move(m_archive.Retriever);
        m_archive.Retriever = std::move(retriever);
    }
    ~RetrieverDuringSearch() { m_archive.Retriever = std::move(m_saved); }

private:
    TLocalDB& m_archive;
    TBackupRetriever m_saved;
};

} // namespace

TDatabase::TDatabase(MessageSink& messages, Hooks hooks, QWidget* parent)
    : QDockWidget(parent), m_messages(messages), m_hooks(std::move(hooks))
{
    // Closing the window destroys it. The config flag is set while the window exists and cleared
    // again in closeEvent.
    setAttribute(Qt::WA_DeleteOnClose);
    buildForm();
    ResetFilters();
    SetCaptions();
    if (ConfFile)
        ConfFile->SetLoadDatabase(true);
    // This is made after buildForm because it needs actToolBarInsRow. A pick it delivers reaches
    // the grid through insertPick.
    m_picks = new DictionaryPicks(this, m_messages, actToolBarInsRow, [this](const DictionaryPick& pick) { insertPick(pick); });
}

TDatabase::~TDatabase() = default;

void TDatabase::buildForm()
{
    setObjectName("Database");
    auto* panel = new FormPanel(QSize(420, 380), this);
    auto* layout = new QVBoxLayout(panel);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->setSpacing(2);

    ToolBar = new QToolBar(panel);
    ToolBar->setObjectName("ToolBar");
    // Each action gets a standard style icon and no text; SetCaptions gives the texts later.
    auto add = [this](const char* name, QStyle::StandardPixmap icon, void (TDatabase::*handler)()) {
        auto* action = new QAction(style()->standardIcon(icon), QString(), this);
        action->setObjectName(name);
        ToolBar->addAction(action);
        connectGuarded(m_messages, action, &QAction::triggered, this, action, handler);
        return action;
    };
    actToolBarSearch = add("actToolBarSearch", QStyle::SP_FileDialogContentsView, &TDatabase::actToolBarSearchExecute);
    actToolBarReload = add("actToolBarReload", QStyle::SP_BrowserReload, &TDatabase::actToolBarReloadExecute);
    ToolBar->addSeparator();
    actToolBarLoadFilter = add("actToolBarLoadFilter", QStyle::SP_DialogOpenButton, &TDatabase::actToolBarLoadFilterExecute);
    actToolBarSaveFilter = add("actToolBarSaveFilter", QStyle::SP_DialogSaveButton, &TDatabase::actToolBarSaveFilterExecute);
    ToolBar->addSeparator();
    actToolBarInsRow = add("actToolBarInsRow", QStyle::SP_FileDialogNewFolder, &TDatabase::actToolBarInsRowExecute);
    actToolBarDelRow = add("actToolBarDelRow", QStyle::SP_TrashIcon, &TDatabase::actToolBarDelRowExecute);
    layout->addWidget(ToolBar);

    // The lambda gives every row the same operator list, whatever row index it is passed.
    StdFilterGrid = new TFilterGrid(static_cast<int>(kDefaultRows.size()),
        [](int) { return TOperatorList{"cmbStdFilterAction", kOperators}; }, panel);
    layout->addWidget(StdFilterGrid, 1);

    grpOptions = new QGroupBox(panel);
    grpOptions->setObjectName("grpOptions");
    auto* options = new QVBoxLayout(grpOptions);
    rbRetrieveImages = new QRadioButton(grpOptions);
    rbRetrieveImages->setObjectName("rbRetrieveImages");
    rbRetrieveImages->setChecked(true);
    rbRebuildDicomdir = new QRadioButton(grpOptions);
    rbRebuildDicomdir->setObjectName("rbRebuildDicomdir");
    chkLocalDBRetrieveRemote = new QCheckBox(grpOptions);
    chkLocalDBRetrieveRemote->setObjectName("chkLocalDBRetrieveRemote");
    chkTagComplete = new QCheckBox(grpOptions);
    chkTagComplete->setObjectName("chkTagComplete");
    for (QWidget* w : std::initializer_list<QWidget*>{rbRetrieveImages, rbRebuildDicomdir, chkLocalDBRetrieveRemote,
             chkTagComplete})
        options->addWidget(w);
    layout->addWidget(grpOptions);
    // Turning the retrieve option on clears the remote-search box; turning it off leaves the box
    // as it is.
    connectGuarded(m_messages, rbRetrieveImages, &QRadioButton::toggled, this, rbRetrieveImages, [this](bool on) {
        if (on)
            chkLocalDBRetrieveRemote->setChecked(false);
    });
    // Showing or hiding group and element changes the other widths, so ApplyColumns also refits
    // the value column.
    connectGuarded(m_messages, chkTagComplete, &QCheckBox::toggled, this, chkTagComplete, [this] { ApplyColumns(); });

    auto* status = new QWidget(panel);
    auto* statusLayout = new QHBoxLayout(status);
    statusLayout->setContentsMargins(2, 1, 2, 1);
    // Status panel 0 stretches and panel 1 keeps its natural width; StatusText and SetStatus take
    // only these two indexes.
    for (int i = 0; i < 2; ++i) {
        m_status[i] = new QLabel(status);
        m_status[i]->setObjectName(QString("StatusPanel%1").arg(i));
        statusLayout->addWidget(m_status[i], i == 0 ? 1 : 0);
    }
    layout->addWidget(status);

    setWidget(panel);
}

void TDatabase::SetCaptions()
{
    setWindowTitle(LangQText(126, "Archive"));
    grpOptions->setTitle(LangQText(673, "Search filters"));
    SetActionTexts({{actToolBarSearch, 667, "Search the archive"}, {actToolBarReload, 668, "Restore the default filters"},
        {actToolBarLoadFilter, 672, "Load a filter"}, {actToolBarSaveFilter, 669, "Save the filter"},
        {actToolBarInsRow, 670, "Insert a filter from the dictionary"},
        {actToolBarDelRow, 671, "Delete the selected filter"}});
    rbRetrieveImages->setText(LangQText(656, "Retrieve the selected images"));
    rbRebuildDicomdir->setText(LangQText(1608, "Make a DICOMDIR of the images found"));
    chkLocalDBRetrieveRemote->setText(LangQText(1604, "Search the patient on the remote node too"));
    chkTagComplete->setText(LangQText(1607, "Show group and element"));
}

void TDatabase::ApplyColumns()
{
    // Group and element get 30 each while chkTagComplete is checked and 0 otherwise; VR always
    // gets 0.
    const int tag = chkTagComplete->isChecked() ? 30 : 0;
    StdFilterGrid->SetColumns({"Gr.", "Elem.", "Name", "", "Value", "VR"}, {tag, tag, 90, 40, 170, 0});
    FitValueColumn();
}

void TDatabase::ResetFilters()
{
    ApplyColumns();
    StdFilterGrid->SetDefaultRows(kDefaultRows, false);
}

void TDatabase::FitValueColumn()
{
    // The value column takes whatever viewport width the other visible columns leave, less one per
    // column. Example: viewport 420, with visible columns of 30+30+90+40+0 = 190 and 6 columns,
    // gives 420-190-6 = 224. If the result is 0 or less, the width is left as it was.
    int others = 0;
    for (int c = 0; c < StdFilterGrid->columnCount(); ++c)
        if (c != TFilterGrid::ColValue && !StdFilterGrid->isColumnHidden(c))
            others += StdFilterGrid->columnWidth(c);
    int width = StdFilterGrid->viewport()->width() - others - StdFilterGrid->columnCount();
    if (width > 0)
        StdFilterGrid->setColumnWidth(TFilterGrid::ColValue, width);
}

void TDatabase::resizeEvent(QResizeEvent* event)
{
    QDockWidget::resizeEvent(event);
    // The base class resizes the viewport first, so the refit uses the new width.
    FitValueColumn();
}

bool TDatabase::event(QEvent* event)
{
    // Every event is reported before the dock handles it, including the ones the base class
    // consumes.
    ReportFrameActivity(*this, event);
    return QDockWidget::event(event);
}

void TDatabase::closeEvent(QCloseEvent* event)
{
    if (ConfFile)
        ConfFile->SetLoadDatabase(false);
    QDockWidget::closeEvent(event);
}

QString TDatabase::StatusText(int panel) const
{
    // An index outside 0 and 1 gives an empty string rather than an out-of-range access.
    return panel >= 0 && panel < 2 ? m_status[panel]->text() : QString();
}

void TDatabase::SetStatus(int panel, const QString& text)
{
    if (panel >= 0 && panel < 2)
        m_status[panel]->setText(text);
}

// Returns the value of the first row whose group and element both match, ignoring case, or an
// empty string when no row matches. RemoteSearch reads the patient name and ID this way.
std::string TDatabase::GetFilterValue(const std::string& group, const std::string& element) const
{
    const QString g = QString::fromStdString(group), e = QString::fromStdString(element);
    for (int r = 0; r < StdFilterGrid->rowCount(); ++r)
        if (StdFilterGrid->Cell(r, TFilterGrid::ColGroup).compare(g, Qt::CaseInsensitive) == 0
            && StdFilterGrid->Cell(r, TFilterGrid::ColElement).compare(e, Qt::CaseInsensitive) == 0)
            return StdFilterGrid->Cell(r, TFilterGrid::ColValue).toStdString();
    return {};
}

// ---- Search ----------------------------------------------------------------------------------------------

void TDatabase::actToolBarSearchExecute()
{
    // Either the hook is missing or it returns no archive; both stop the search with an error.
    TLocalDB* archive = m_hooks.archive ? m_hooks.archive() : nullptr;
    if (!archive) {
        m_messages.error(UiText(9601, "No archive: its database could not be opened."));
        return;
    }
    archive->ClearFilters();
    // CountAgain recounts only while m_searched is true, so a search that throws leaves no stale
    // count behind.
    m_searched = false; // a search that fails leaves no count to follow
    for (int r = 0; r < StdFilterGrid->rowCount(); ++r) {
        const QString value = StdFilterGrid->Cell(r, TFilterGrid::ColValue);
        // Only a truly empty value is skipped; a value of spaces still becomes a filter.
        if (value.isEmpty())
            continue;
        archive->AddFilter(StdFilterGrid->Cell(r, TFilterGrid::ColGroup).toStdString(),
            StdFilterGrid->Cell(r, TFilterGrid::ColElement).toStdString(),
            StdFilterGrid->Cell(r, TFilterGrid::ColOperator).toStdString(), value.toStdString());
    }
    // The old hit count is cleared before the search starts, so a failed search shows none.
    SetStatus(0, {});
    int32_t hits = 0;
    {
        // The hook's retriever is used when there is one; otherwise each request opens a modal
        // TRetrieveFromBackup dialog, and its result and folder are returned.
        TBackupRetriever retrieve = m_hooks.retrieve;
        if (!retrieve)
            retrieve = [this](const std::string& startFolder, const std::string& name, int32_t mediaId) {
                TRetrieveFromBackup dialog(this, m_messages, startFolder, name, mediaId, 2);
                dialog.exec();
                return TRetrieveAnswer{dialog.Result(), dialog.Folder()};
            };
        // The braces limit the swap to Search itself: the archive's own retriever is back before
        // the results are read below.
        RetrieverDuringSearch during(*archive, std::move(retrieve));
        hits = archive->Search();
    }
    m_searched = true;
    // The watch is renewed only when a different archive is searched; repeated searches on the
    // same archive keep the one watch.
    if (archive != m_watched) {
        m_watch = archive->WatchChanges([this] { ArchiveChanged(); });
        m_watched = archive;
    }
    // All retrieve problems go into one warning, one per line: "a" and "b" become "a\nb".
    if (!archive->RetrieveProblems().empty()) {
        std::string text;
        for (const std::string& problem : archive->RetrieveProblems())
            text += (text.empty() ? "" : "\n") + problem;
        m_messages.warning(text);
    }
    ShowHitCount(hits);
    ShowResults(*archive);
    RemoteSearch();
}

void TDatabase::ShowHitCount(int32_t hits)
{
    // Zero hits leave the panel empty rather than showing "Images found: 0".
    SetStatus(0, hits > 0 ? LangQText(1051, "Images found:") + " " + QString::number(hits) : QString());
}

// An import of many files changes the archive once a file: the count is made again once, when they are in.
void TDatabase::ArchiveChanged()
{
    // The first change queues one recount and sets the flag; later changes return here until that
    // queued call runs and clears it. The queued call runs only when control returns to the event
    // loop, so a burst of changes made without returning to it costs one count.
    if (m_countPending)
        return;
    m_countPending = true;
    QMetaObject::invokeMethod(this, [this] {
        m_countPending = false;
        runGuarded(m_messages, CommandName(actToolBarSearch), [this] { CountAgain(); });
    }, Qt::QueuedConnection);
}

void TDatabase::CountAgain()
{
    TLocalDB* archive = m_hooks.archive ? m_hooks.archive() : nullptr;
    // The count is made again only while the same archive is watched and a search on it has
    // finished.
    if (archive && archive == m_watched && m_searched)
        ShowHitCount(archive->CountHits());
}

void TDatabase::ShowResults(TLocalDB& archive)
{
    if (archive.Results().empty()) {
        // Nothing to open and nothing to build a DICOMDIR over.
        SetStatus(1, LangQText(1020, "No image available in the archive."));
        return;
    }
    SetStatus(1, {});
    // If the retrieve option is chosen but there is no basket, the results are found but shown
    // nowhere.
    if (rbRetrieveImages->isChecked()) {
        if (TPreview* basket = m_hooks.basket ? m_hooks.basket() : nullptr)
            basket->AddFiles(archive.Results(), archive.GetImagesFolderPath());
    } else if (rbRebuildDicomdir->isChecked()) {
        BuildDicomdir(archive);
    }
}

// The archive's file names are no file IDs: the DICOMDIR in the temporary folder takes the hits through links
// beside it (TDicomdir::MakeDicomdirOver), and the temporary folder is the base of its references.
void TDatabase::BuildDicomdir(TLocalDB& archive)
{
    const std::string base = ConfFile->ToAbsolutePath(ConfFile->GetTemporaryFolder());
    const std::string path = base + "DICOMDIR";
    const std::string images = archive.GetImagesFolderPath();
    std::vector<std::string> hits;
    for (const std::string& name : archive.Results())
        hits.push_back(images + name);
    TDicomdir::MakeResult made;
    {
        // The wait cursor is shown only while the DICOMDIR is being made.
        WaitCursor wait;
        made = TDicomdir().MakeDicomdirOver(hits, path);
    }
    // Not made: a DICOMDIR of an earlier search at the path is not this one's.
    if (made.ExitCode != 0) {
        SetStatus(1, LangQText(118, "The DICOMDIR was not created."));
        return;
    }
    QString status = LangQText(131, "DICOMDIR created.");
    if (!made.LeftOut.empty())
        status += " " + LangQText(9150, "Files not added to the DICOMDIR: %1.").arg(made.LeftOut.size());
    SetStatus(1, status);
    // Both fields are set before the main window is told, so it finds the new path and base when
    // it opens the DICOMDIR.
    DicomdirPath = path;
    DicomdirBaseFolder = base;
    SendMessageToMain(WM_OPEN_DICOMDIR);
    // Made, but without every hit: which, and why.
    if (!made.LeftOut.empty())
        m_messages.warning(DicomdirLeftOutText(made.LeftOut));
}

void TDatabase::RemoteSearch()
{
    if (!chkLocalDBRetrieveRemote->isChecked())
        return;
    auto filterValue = [this](DicomTag tag) { return GetFilterValue(GroupText(tag), ElementText(tag)); };
    const std::string name = filterValue(tags::PatientName), id = filterValue(tags::PatientId);
    // The remote search needs a name or an ID with some text other than whitespace. The net window
    // is shown even when there is no remote-search hook.
    if (isBlank(QString::fromStdString(name)) && isBlank(QString::fromStdString(id)))
        return;
    SendMessageToMain(WM_SHOW_NET_DICOM);
    if (m_hooks.remoteSearch)
        m_hooks.remoteSearch(name, id);
}

// ---- Rows ------------------------------------------------------------------------------------------------

void TDatabase::actToolBarInsRowExecute()
{
    m_picks->Open(m_hooks.makeDictionary);
}

bool TDatabase::InsertPending() const
{
    return m_picks->Pending();
}

void TDatabase::InsertFromDictionary()
{
    m_picks->Take();
}

void TDatabase::insertPick(const DictionaryPick& pick)
{
    std::vector<std::string> keys;
    for (int r = 0; r < StdFilterGrid->rowCount(); ++r)
        keys.push_back((StdFilterGrid->Cell(r, TFilterGrid::ColGroup) + StdFilterGrid->Cell(r, TFilterGrid::ColElement)).toStdString());
    // The keys are group and element joined, for example "0010" and "0020" give "00100020".
    // PickInsertRow places the pick among them.
    const int row = static_cast<int>(PickInsertRow(keys, pick.group, pick.element));
    StdFilterGrid->insertRow(row);
    const std::pair<int, std::string> cells[] = {{TFilterGrid::ColGroup, pick.group},
        {TFilterGrid::ColElement, pick.element}, {TFilterGrid::ColName, pick.name}, {TFilterGrid::ColOperator, "="},
        {TFilterGrid::ColValue, pick.value}, {TFilterGrid::ColVR, pick.vr}};
    for (const auto& [column, text] : cells)
        StdFilterGrid->SetCell(row, column, QString::fromStdString(text));
    // The new row starts with the = operator, and the value cell gets focus so the user can type
    // into it.
    StdFilterGrid->setCurrentCell(row, TFilterGrid::ColValue);
}

void TDatabase::actToolBarDelRowExecute()
{
    int row = StdFilterGrid->currentRow();
    if (row < 0 || row >= StdFilterGrid->rowCount())
        return;
    // The last row is emptied rather than removed, so the grid always keeps at least one row.
    if (StdFilterGrid->rowCount() == 1) {
        for (int c = 0; c < StdFilterGrid->columnCount(); ++c)
            StdFilterGrid->SetCell(0, c, {});
        return;
    }
    StdFilterGrid->removeRow(row);
}

// ---- Filter files ----------------------------------------------------------------------------------------

void TDatabase::actToolBarLoadFilterExecute()
{
    // The current cell moves to row 0 and keeps its column, or uses column 0 when there is none.
    if (StdFilterGrid->rowCount() > 0)
        StdFilterGrid->setCurrentCell(0, StdFilterGrid->currentColumn() < 0 ? 0 : StdFilterGrid->currentColumn());
    const QString chosen = AskForFile(this, {FileFilter("Filter file", "*.filter")}, "archive-filter");
    if (!chosen.isEmpty())
        LoadFilter(QStringToPath(chosen));
}

void TDatabase::actToolBarSaveFilterExecute()
{
    FileDialogRequest request;
    request.filters = {FileFilter("Filter file", "*.filter")};
    request.defaultSuffix = "filter";
    request.purpose = "archive-filter";
    const QString chosen = AskForSaveFile(this, m_messages, request);
    if (!chosen.isEmpty())
        SaveFilter(QStringToPath(chosen));
}

bool TDatabase::LoadFilter(const std::string& path)
{
    std::string error;
    if (!StdFilterGrid->LoadFromFile(path, error)) {
        m_messages.error(error);
        return false;
    }
    // After a successful load, the value column is refitted to fill the current width.
    FitValueColumn();
    return true;
}

bool TDatabase::SaveFilter(const std::string& path)
{
    std::string error;
    // Any failure is reported with the grid's own error text, and the caller gets false.
    if (!StdFilterGrid->SaveToFile(path, error)) {
        m_messages.error(error);
        return false;
    }
    return true;
}
