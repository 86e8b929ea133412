// Query and retrieve: the commands of the query tool bar, the jobs the query chain asks for, and the tree the
// chain's responses make.
#include "archive/ui/uNetDicomWindow.h"

#include "archive/core/ImportReport.h"

#include "archive/ui/FilterGrid.h"
#include "frame/core/uConfigFile.h"
#include "frame/core/uFunctions.h"
#include "platform/MessageSink.h"

#include <QAction>
#include <QTableWidget>
#include <QTreeWidget>

#include <algorithm>

bool TNetDicomWindow::QueryBusy() const
{
    return m_chain.Busy() || MoveService;
}

void TNetDicomWindow::RunWhenFree(void (TNetDicomWindow::*command)())
{
    m_deferred = command;
}

void TNetDicomWindow::ReportFailure(TActionKind kind, const std::string& reason)
{
    bool query = kind != akEchoscu && kind != akStorescu && kind != akStorescp;
    if (query && std::exchange(m_failureTold, true))
        return;
    m_messages.error(NetFailureMessage(kind, reason));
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
    m_chain.SetAutoMode(named);
    if (named)
        actToolBarQRSearchExecute();
}

// The query keys of the service: one per filled filter row.
void TNetDicomWindow::FillQueryKeys()
{
    if (!QueryService)
        QueryService = std::make_unique<TNetDicomService>(this);
    QueryService->ClearQueryKeys();
    for (const TQuery& row : StdFilterGrid->Rows())
        if (!row.Value.empty())
            QueryService->AddQueryKey(row.Group, row.Element, row.Operator, row.Value);
}

void TNetDicomWindow::actToolBarQRSearchExecute()
{
    if (QueryBusy()) {
        RunWhenFree(&TNetDicomWindow::actToolBarQRSearchExecute);
        return;
    }
    m_items.clear();
    TreePatientLevel->clear();
    m_nextLevelTicked = false;
    m_failureTold = false;
    FillQueryKeys();
    SetLights(LightGroup::QueryRetrieve, LightState::Running);
    m_chain.Search(StdFilterGrid->Rows(), m_chain.AutoMode());
    QueryChainStep();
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
    if (!QueryService)
        FillQueryKeys();
    m_failureTold = false;
    m_chain.NextLevel();
    QueryChainStep();
    UpdateButtons();
}

bool TNetDicomWindow::StartChainJob(const TChainJob& job)
{
    try {
        switch (job.Kind) {
        case akFindscuPatient:
            QueryService->FindPatients(job.Prefix);
            break;
        case akFindscuStudy:
            QueryService->FindStudies(job.PatientId, job.Prefix, job.PatientName);
            break;
        case akFindscuSeries:
            QueryService->FindSeries(job.StudyUid, job.Prefix);
            break;
        case akFindscuImage:
            QueryService->FindImages(job.PatientId, job.StudyUid, job.SeriesUid, job.Prefix);
            break;
        case akMovescu:
            m_movedThisJob.clear();
            MoveService->Move(job.PatientId, job.StudyUid, job.SeriesUid, job.SopUid);
            break;
        default:
            return false;
        }
    } catch (const std::exception& e) {
        ReportFailure(job.Kind, e.what());
        return false;
    }
    SetLights(LightGroup::QueryRetrieve, LightState::Running);
    JobBegun(job.Kind, QString::fromStdString(job.Detail()));
    return true;
}

// The query lights: running while a query or retrieve of the window runs; then success, or failure when one of
// those started since the last command failed.
void TNetDicomWindow::QueryChainStep()
{
    if (QueryBusy())
        SetLights(LightGroup::QueryRetrieve, LightState::Running);
    else
        SetLights(LightGroup::QueryRetrieve, m_chain.Failed() ? LightState::Failure : LightState::Success);
}

// ---- Responses ---------------------------------------------------------------------------------------------

void TNetDicomWindow::QueryFinished(TActionKind kind)
{
    if (!QueryService)
        return;
    QueryService->QueryFinished();
    TNetResult result = QueryService->Result(kind);
    if (result.Failed)
        ReportFailure(kind, result.Reason);
    SetLights(LightGroup::QueryRetrieve, LightState::Idle);
    for (TQueryNode* node : m_chain.Finished(kind, result.Files, result.Failed))
        AddTreeItem(node);
    QueryChainStep();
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
    if (TQueryChain::RetrieveMoves(m_chain.Tree()).empty())
        return;
    QueryService.reset();
    m_failureTold = false;
    MoveService = std::make_unique<TNetDicomService>(this);
    SetLights(LightGroup::QueryRetrieve, LightState::Running);
    if (!m_chain.Retrieve())
        RetrieveEnded();
    UpdateButtons();
}

// The last move has ended: what came is archived as set. A retrieve whose files were not all archived is no
// plain success: its lights show failure.
void TNetDicomWindow::RetrieveEnded()
{
    size_t notArchived = 0;
    if (ConfFile->GetLocalDbIndexImagesRemote())
        notArchived = NotArchivedCount(ImportIntoArchive(m_retrievedFiles));
    MoveService.reset();
    QueryChainStep();
    if (notArchived > 0 && !QueryBusy())
        SetLights(LightGroup::QueryRetrieve, LightState::Failure);
}

void TNetDicomWindow::MoveLine()
{
    if (!MoveService)
        return;
    TakeRetrievedFiles();
}

// The files of the running retrieve that the service has taken: into the list, the memo and the basket.
void TNetDicomWindow::TakeRetrievedFiles()
{
    const std::string folder = TNetDicomService::RetrieveFolder();
    for (const std::string& path : MoveService->Result(akMovescu).Files) {
        if (!m_movedThisJob.insert(path).second)
            continue;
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
    TNetResult result = MoveService->Result(akMovescu);
    SetLights(LightGroup::QueryRetrieve, LightState::Idle);
    if (result.Failed)
        ReportFailure(akMovescu, result.Reason);
    if (m_chain.MoveFinished(result.Failed))
        RetrieveEnded();
    else
        QueryChainStep();
}
