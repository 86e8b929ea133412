// Query and retrieve: the search from the filter grid, the next level of the tree, the responses read into the
// tree, and the retrieve of the ticked images.
//
// A node is marked when the query of the level below it is issued, and the next level and the follow-up
// queries pick only ticked nodes not yet marked: no query runs twice, also for a node whose query returned
// nothing. At most one query of each level runs at a time, so the responses of a level go under the current
// node of the level above.
#include "archive/ui/uNetDicomWindow.h"

#include "archive/ui/FilterGrid.h"
#include "frame/core/LogFile.h"
#include "frame/core/uConfigFile.h"
#include "frame/core/uDicomObject.h"
#include "frame/core/uFunctions.h"
#include "platform/FileIo.h"
#include "platform/MessageSink.h"

#include <QAction>
#include <QTableWidget>
#include <QTreeWidget>

#include <algorithm>
#include <filesystem>

namespace fs = std::filesystem;

namespace {

std::string langTextStd(int id)
{
    return ConfFile ? ConfFile->LangText(id) : std::string();
}

// A response is a small identifier; a dump larger than this is not read.
constexpr uintmax_t kMaxResponseDump = 16u << 20;

const char* prefixOf(TQueryLevel level)
{
    switch (level) {
    case TQueryLevel::Patient: return "qpatient";
    case TQueryLevel::Study: return "qstudy";
    case TQueryLevel::Series: return "qseries";
    case TQueryLevel::Image: return "qimages";
    }
    return "";
}

// Whether the node carries what the query of the level below it needs.
bool canQueryBelow(const TQueryNode& node)
{
    if (const auto* p = node.patient())
        return !p->patientId.empty();
    if (const auto* s = node.study())
        return !s->studyInstanceUid.empty();
    if (const auto* s = node.series())
        return !s->seriesInstanceUid.empty();
    return false;
}

} // namespace

bool TNetDicomWindow::QueryBusy() const
{
    return (QueryService && QueryService->PendingQueries > 0) || MoveService;
}

void TNetDicomWindow::RunWhenFree(void (TNetDicomWindow::*command)())
{
    m_deferred = command;
}

// ---- Search --------------------------------------------------------------------------------------------------

void TNetDicomWindow::actToolBarQRAutoExecute()
{
    if (QueryBusy()) {
        RunWhenFree(&TNetDicomWindow::actToolBarQRAutoExecute);
        return;
    }
    bool named = !StdFilterGrid->Cell(0, TFilterGrid::ColValue).trimmed().isEmpty()
        || !StdFilterGrid->Cell(1, TFilterGrid::ColValue).trimmed().isEmpty();
    m_autoMode = named;
    if (named)
        actToolBarQRSearchExecute();
}

void TNetDicomWindow::actToolBarQRSearchExecute()
{
    if (QueryBusy()) {
        RunWhenFree(&TNetDicomWindow::actToolBarQRSearchExecute);
        return;
    }
    m_items.clear();
    TreePatientLevel->clear();
    m_tree.Clear();
    PatientNode = StudyNode = SeriesNode = ImageNode = nullptr;
    m_nextLevelTicked = false;
    if (!QueryService)
        QueryService = std::make_unique<TNetDicomService>(this);
    m_chainFailed = false;
    SetLights(LightGroup::QueryRetrieve, LightState::Running);
    QueryService->ClearQueryKeys();
    const std::vector<TQuery> rows = StdFilterGrid->Rows();
    for (const TQuery& row : rows)
        if (!row.Value.empty())
            QueryService->AddQueryKey(row.Group, row.Element, row.Operator, row.Value);
    if (!PatientQueryWanted(rows) || !StartQuery(TQueryLevel::Patient, nullptr))
        QueryChainStep(false);
    UpdateButtons();
}

// ---- Next level ------------------------------------------------------------------------------------------------

void TNetDicomWindow::actToolBarQRPatientExecute()
{
    if (!m_nextLevelTicked)
        return;
    if (QueryBusy()) {
        RunWhenFree(&TNetDicomWindow::actToolBarQRPatientExecute);
        return;
    }
    m_chainFailed = false;
    NextLevel();
    UpdateButtons();
}

// At each level the first ticked node not yet queried that can be queried gets the query of the level below.
void TNetDicomWindow::NextLevel()
{
    if (!QueryService) {
        QueryService = std::make_unique<TNetDicomService>(this);
        for (const TQuery& row : StdFilterGrid->Rows())
            if (!row.Value.empty())
                QueryService->AddQueryKey(row.Group, row.Element, row.Operator, row.Value);
    }
    auto next = [&](TQueryLevel level) {
        TQueryNode* node = m_tree.NextTicked(level, nullptr, true);
        while (node && !canQueryBelow(*node))
            node = m_tree.NextTicked(level, node, true);
        return node;
    };
    if (TQueryNode* patient = next(TQueryLevel::Patient); patient && StartQuery(TQueryLevel::Study, patient))
        PatientNode = patient;
    if (TQueryNode* study = next(TQueryLevel::Study); study && StartQuery(TQueryLevel::Series, study))
        StudyNode = study;
    if (TQueryNode* series = next(TQueryLevel::Series); series && StartQuery(TQueryLevel::Image, series))
        SeriesNode = series;
    if (!QueryBusy())
        QueryChainStep(false);
}

// The query of `level` (the responses are nodes of that level), for the node above (none for patients).
bool TNetDicomWindow::StartQuery(TQueryLevel level, TQueryNode* node)
{
    const char* prefix = prefixOf(level);
    TActionKind kind = akFindscuPatient;
    try {
        switch (level) {
        case TQueryLevel::Patient:
            QueryService->FindPatients(prefix);
            break;
        case TQueryLevel::Study:
            kind = akFindscuStudy;
            node->queried = true;
            QueryService->FindStudies(node->patient()->patientId, prefix);
            break;
        case TQueryLevel::Series:
            kind = akFindscuSeries;
            node->queried = true;
            QueryService->FindSeries(node->study()->studyInstanceUid, prefix);
            break;
        case TQueryLevel::Image:
            kind = akFindscuImage;
            node->queried = true;
            QueryService->FindImages(node->ancestor(TQueryLevel::Patient)->patient()->patientId,
                node->ancestor(TQueryLevel::Study)->study()->studyInstanceUid,
                node->series()->seriesInstanceUid, prefix);
            break;
        }
    } catch (const std::exception& e) {
        m_chainFailed = true;
        m_messages.error(e.what());
        return false;
    }
    SetLights(LightGroup::QueryRetrieve, LightState::Running);
    emit JobStarted(kind, QString::fromLatin1(prefix));
    return true;
}

// The query lights: running while a query or retrieve of the window runs; then success, or failure when one
// of those started since the last command failed.
void TNetDicomWindow::QueryChainStep(bool failed)
{
    m_chainFailed = m_chainFailed || failed;
    if (QueryBusy())
        SetLights(LightGroup::QueryRetrieve, LightState::Running);
    else
        SetLights(LightGroup::QueryRetrieve, m_chainFailed ? LightState::Failure : LightState::Success);
}

// ---- Responses ---------------------------------------------------------------------------------------------

void TNetDicomWindow::QueryFinished(TActionKind kind)
{
    if (!QueryService)
        return;
    QueryService->QueryFinished();
    bool failed = QueryService->Result(kind).Failed;
    SetLights(LightGroup::QueryRetrieve, LightState::Idle);
    // The next ticked node of a level not yet queried after the current one, and its query.
    auto followUp = [&](TQueryNode*& current, TQueryLevel level, TQueryLevel below) {
        TQueryNode* node = m_tree.NextTicked(level, current, true);
        while (node && !canQueryBelow(*node))
            node = m_tree.NextTicked(level, node, true);
        current = node;
        if (node)
            StartQuery(below, node);
    };
    switch (kind) {
    case akFindscuPatient:
        if (ReadResponses(kind, TQueryLevel::Patient, nullptr) && m_autoMode)
            NextLevel();
        break;
    case akFindscuStudy:
        ReadResponses(kind, TQueryLevel::Study, PatientNode);
        followUp(PatientNode, TQueryLevel::Patient, TQueryLevel::Study);
        if (m_autoMode && QueryService->PendingQueries == 0)
            NextLevel();
        break;
    case akFindscuSeries:
        ReadResponses(kind, TQueryLevel::Series, StudyNode);
        followUp(StudyNode, TQueryLevel::Study, TQueryLevel::Series);
        if (m_autoMode && QueryService->PendingQueries == 0)
            NextLevel();
        break;
    case akFindscuImage:
        ReadResponses(kind, TQueryLevel::Image, SeriesNode);
        followUp(SeriesNode, TQueryLevel::Series, TQueryLevel::Image);
        break;
    default:
        break;
    }
    QueryChainStep(failed);
}

// Each response PREFIX0001.dcm ... is dumped to PREFIX0001.txt ... with its values in UTF-8 and read into a
// node; both files go.
bool TNetDicomWindow::ReadResponses(TActionKind kind, TQueryLevel level, TQueryNode* parent)
{
    bool read = false;
    for (const std::string& response : QueryService->Result(kind).Files) {
        std::string text = fs::path(response).replace_extension(".txt").string();
        {
            TDicomObject dump(response, nullptr);
            dump.DumpToText(text, true);
        }
        std::error_code ec;
        fs::remove(response, ec);
        uintmax_t size = fs::file_size(text, ec);
        std::optional<std::string> dump = !ec && size <= kMaxResponseDump ? ReadWholeFile(text) : std::nullopt;
        fs::remove(text, ec);
        if (!dump) {
            LogFile::instance().add("The response " + response + " could not be read");
            continue;
        }
        read = true;
        if (TQueryNode* node = m_tree.Add(level, ParseDumpText(*dump), parent, m_autoMode, langTextStd))
            AddTreeItem(node);
    }
    return read;
}

// ---- The tree --------------------------------------------------------------------------------------------------

// The node's item, with a check box ticked in automatic mode, shown and selected.
void TNetDicomWindow::AddTreeItem(TQueryNode* node)
{
    QTreeWidgetItem* parentItem = node->parent ? ItemOf(node->parent) : nullptr;
    QTreeWidgetItem* item;
    {
        QSignalBlocker quiet(TreePatientLevel);
        item = parentItem ? new QTreeWidgetItem(parentItem) : new QTreeWidgetItem(TreePatientLevel);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setText(0, QString::fromStdString(node->caption));
        item->setCheckState(0, node->ticked ? Qt::Checked : Qt::Unchecked);
        m_items.insert(item, node);
    }
    TreePatientLevel->scrollToItem(item);
    TreePatientLevel->setCurrentItem(item);
    if (node->level() == TQueryLevel::Patient && node->ticked) {
        m_nextLevelTicked = true;
        UpdateButtons();
    }
}

void TNetDicomWindow::TreeItemChanged(QTreeWidgetItem* item)
{
    TQueryNode* node = NodeOf(item);
    if (!node)
        return;
    bool ticked = item->checkState(0) == Qt::Checked;
    if (ticked == node->ticked)
        return;
    node->ticked = ticked;
    ShowNodeInfo(node);
    if (node->level() == TQueryLevel::Patient) {
        m_nextLevelTicked = ticked;
        UpdateButtons();
    }
}

void TNetDicomWindow::ShowNodeInfo(const TQueryNode* node)
{
    if (!node)
        return;
    DicomdirInfo info;
    for (int row = 0; row < StringGrid->rowCount(); ++row)
        info[row] = StringGrid->item(row, 1)->text().toStdString();
    ShowQueryNodeInfo(*node, info);
    for (int row = 0; row < StringGrid->rowCount(); ++row)
        StringGrid->item(row, 1)->setText(QString::fromStdString(info[row]));
}

// ---- Retrieve --------------------------------------------------------------------------------------------------

void TNetDicomWindow::actToolBarQRImagesExecute()
{
    if (QueryBusy()) {
        RunWhenFree(&TNetDicomWindow::actToolBarQRImagesExecute);
        return;
    }
    m_retrievedFiles.clear();
    ImageNode = m_tree.NextTicked(TQueryLevel::Image, nullptr, false);
    if (!ImageNode)
        return;
    QueryService.reset();
    m_chainFailed = false;
    MoveService = std::make_unique<TNetDicomService>(this);
    StartMove(ImageNode);
    UpdateButtons();
}

// Moves the image, or the next ticked one that can be moved; with none left the retrieve ends.
void TNetDicomWindow::StartMove(TQueryNode* image)
{
    for (ImageNode = image; ImageNode; ImageNode = m_tree.NextTicked(TQueryLevel::Image, ImageNode, false)) {
        SetLights(LightGroup::QueryRetrieve, LightState::Running);
        MoveLinesScanned = 0;
        RetrievedFile.clear();
        m_movedThisJob.clear();
        const std::string& sop = ImageNode->image()->sopInstanceUid;
        try {
            MoveService->Move(ImageNode->ancestor(TQueryLevel::Patient)->patient()->patientId,
                ImageNode->ancestor(TQueryLevel::Study)->study()->studyInstanceUid,
                ImageNode->ancestor(TQueryLevel::Series)->series()->seriesInstanceUid, sop);
        } catch (const std::exception& e) {
            m_chainFailed = true;
            m_messages.error(e.what());
            continue;
        }
        emit JobStarted(akMovescu, QString::fromStdString(sop));
        return;
    }
    if (ConfFile->GetLocalDbIndexImagesRemote())
        ImportIntoArchive(m_retrievedFiles);
    MoveService.reset();
    QueryChainStep(false);
}

void TNetDicomWindow::MoveLine()
{
    if (!MoveService)
        return;
    const LogLines& lines = *MoveService->Output;
    if (!lines.empty())
        MoveLinesScanned = static_cast<int32_t>(lines.size()) - 1;
    TakeRetrievedFiles();
}

// The files of the running retrieve that the service has taken: into the list, the memo and the basket.
void TNetDicomWindow::TakeRetrievedFiles()
{
    const std::string folder = TNetDicomService::RetrieveFolder();
    for (const std::string& path : MoveService->Result(akMovescu).Files) {
        if (!m_movedThisJob.insert(path).second)
            continue;
        RetrievedFile = path;
        AddArrivalToMemo(path, folder);
        AddToBasket(path);
        if (std::find(m_retrievedFiles.begin(), m_retrievedFiles.end(), path) == m_retrievedFiles.end())
            m_retrievedFiles.push_back(path);
    }
}

void TNetDicomWindow::MoveFinished()
{
    if (!MoveService)
        return;
    TakeRetrievedFiles();
    m_chainFailed = m_chainFailed || MoveService->Result(akMovescu).Failed;
    SetLights(LightGroup::QueryRetrieve, LightState::Idle);
    StartMove(m_tree.NextTicked(TQueryLevel::Image, ImageNode, false));
}
