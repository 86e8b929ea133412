// Verify, send and receive, and the window's message handling.
#include "archive/ui/uNetDicomWindow.h"

#include "archive/core/ImportReport.h"

#include "frame/core/uConfigFile.h"
#include "frame/core/uFunctions.h"
#include "imageview/qt/ConnectGuarded.h"
#include "imageview/ui/uPreview.h"
#include "platform/MessageSink.h"
#include "frame/qt/LangText.h"

#include <QAction>

intptr_t TNetDicomWindow::handleMessage(WindowMessage msg, intptr_t, intptr_t lParam)
{
    runGuarded(m_messages, {}, [&] {
        switch (msg) {
        case WM_STORESCU_LINE:
            StoreLine();
            break;
        case WM_STORESCP_LINE:
            ReceiveLine();
            break;
        case WM_MOVESCU_LINE:
            MoveLine();
            break;
        case WM_FINDSCU_LINE: // the responses are read at the query's end
            break;
        case WM_JOB_FINISHED:
            switch (static_cast<TActionKind>(lParam)) {
            case akEchoscu:
                EchoFinished();
                break;
            case akStorescu:
                StoreFinished();
                break;
            case akStorescp:
                ReceiveFinished();
                break;
            case akFindscuPatient:
            case akFindscuStudy:
            case akFindscuSeries:
            case akFindscuImage:
                QueryFinished(static_cast<TActionKind>(lParam));
                break;
            case akMovescu:
                MoveFinished();
                break;
            default:
                break;
            }
            JobEnded();
            break;
        default:
            break;
        }
    });
    return 0;
}

bool TNetDicomWindow::Busy() const
{
    return EchoService || StoreService || ReceiveService || QueryBusy();
}

// Buttons of operations that run are off: verify and send while their job runs; the query commands while a
// query or a retrieve runs; Next level also while the level-0 node toggled last is not ticked.
void TNetDicomWindow::UpdateButtons()
{
    actEchoscu->setEnabled(!EchoService);
    actStorescu->setEnabled(!StoreService);
    actStorescp->setChecked(ReceiveService != nullptr);
    bool queryFree = !QueryBusy();
    actToolBarQRAuto->setEnabled(queryFree);
    actToolBarQRSearch->setEnabled(queryFree);
    actToolBarQRImages->setEnabled(queryFree);
    actToolBarQRPatient->setEnabled(queryFree && m_nextLevelTicked);
}

void TNetDicomWindow::JobEnded()
{
    if (!QueryBusy() && m_deferred)
        (this->*std::exchange(m_deferred, nullptr))();
    UpdateButtons();
    if (!Busy())
        emit JobsEnded();
}

// ---- Verify ----------------------------------------------------------------------------------------------------

void TNetDicomWindow::actEchoscuExecute()
{
    if (EchoService)
        return;
    EchoService = std::make_unique<TNetDicomService>(this);
    SetLights(LightGroup::Echoscu, LightState::Running);
    EchoResult = 0;
    try {
        EchoService->Echo();
    } catch (...) {
        EchoService.reset();
        SetLights(LightGroup::Echoscu, LightState::Failure);
        throw;
    }
    UpdateButtons();
    emit JobStarted(akEchoscu, {});
}

void TNetDicomWindow::EchoFinished()
{
    if (!EchoService)
        return;
    EchoResult = -1;
    for (const std::string& line : *EchoService->Output)
        AddMemo(QString::fromStdString(line));
    TNetResult result = EchoService->Result(akEchoscu);
    if (result.Succeeded())
        EchoResult = 1;
    EchoService.reset();
    SetLights(LightGroup::Echoscu, EchoResult == 1 ? LightState::Success : LightState::Failure);
    if (EchoResult != 1)
        ReportFailure(akEchoscu, result.Reason);
}

// ---- Send ------------------------------------------------------------------------------------------------------

void TNetDicomWindow::actStorescuExecute()
{
    if (StoreService)
        return;
    std::vector<std::string> files;
    if (TPreview* basket = PreviewBasket())
        basket->GetFileList(files);
    if (files.empty()) {
        m_messages.information(LangQText(663).toStdString());
        return;
    }
    StoreService = std::make_unique<TNetDicomService>(this);
    SetLights(LightGroup::Storescu, LightState::Running);
    StoreResult = 0;
    StoreLinesScanned = 0;
    SendingFile.clear();
    try {
        StoreService->Store(files);
    } catch (...) {
        StoreService.reset();
        SetLights(LightGroup::Storescu, LightState::Failure);
        throw;
    }
    UpdateButtons();
    emit JobStarted(akStorescu, {});
}

// The complete lines not read yet: a failure, the file being sent, a file stored.
void TNetDicomWindow::StoreLine()
{
    if (!StoreService)
        return;
    const LogLines& lines = *StoreService->Output;
    for (int32_t i = StoreLinesScanned; i + 1 < static_cast<int32_t>(lines.size()); ++i) {
        StoreLinesScanned = i + 1;
        TNetLine line = ReadNetLine(lines[i]);
        switch (line.Kind) {
        case TNetLineKind::Failure:
            StoreResult = -1;
            SetStatus(LangQText(646));
            AddMemo(LangQText(646));
            AddMemo({});
            break;
        case TNetLineKind::SendingFile:
            SendingFile = line.Text;
            if (StoreResult == 0)
                StoreResult = 1;
            break;
        case TNetLineKind::FileStored:
            if (StoreResult == 0)
                StoreResult = 1;
            AddMemo(LangQText(647) + " " + QString::fromStdString(SendingFile) + ", " + LangQText(648));
            AddMemo({});
            break;
        default:
            break;
        }
    }
}

void TNetDicomWindow::StoreFinished()
{
    if (!StoreService)
        return;
    StoreLine();
    for (const std::string& line : *StoreService->Output)
        AddMemo(QString::fromStdString(line));
    TNetResult result = StoreService->Result(akStorescu);
    StoreService.reset();
    if (result.Succeeded()) {
        StoreResult = 1;
        SetLights(LightGroup::Storescu, LightState::Success);
        SetStatus(LangQText(649));
    } else {
        StoreResult = -1;
        SetLights(LightGroup::Storescu, LightState::Failure);
        SetStatus(LangQText(646));
        ReportFailure(akStorescu, result.Reason);
    }
}

// ---- Receive ---------------------------------------------------------------------------------------------------

void TNetDicomWindow::actStorescpExecute()
{
    if (ReceiveService) {
        // Stopping: the files arrive whole up to the receiver's end, and are archived there.
        m_receiverStopping = true;
        ReceiveService->StopStorescp();
        UpdateButtons();
        return;
    }
    ReceiveService = std::make_unique<TNetDicomService>(this);
    SetLights(LightGroup::Storescp, LightState::Running);
    ReceiveResult = 0;
    ReceiveLinesScanned = 0;
    ReceivedFile.clear();
    m_receivedFiles.clear();
    m_receiverStopping = false;
    m_receiveFailure.clear();
    try {
        ReceiveService->StartStorescp();
    } catch (...) {
        ReceiveService.reset();
        SetLights(LightGroup::Storescp, LightState::Failure);
        UpdateButtons();
        throw;
    }
    UpdateButtons();
    emit JobStarted(akStorescp, {});
}

// An association that was aborted or failed (a sender killed, a broken connection) fails the whole session: what
// came before it may be only part of what was sent. The files that came whole are kept all the same.
void TNetDicomWindow::ReceiveLine()
{
    if (!ReceiveService)
        return;
    const LogLines& lines = *ReceiveService->Output;
    for (int32_t i = ReceiveLinesScanned; i + 1 < static_cast<int32_t>(lines.size()); ++i) {
        ReceiveLinesScanned = i + 1;
        TNetLineKind kind = ReadNetLine(lines[i]).Kind;
        if (kind == TNetLineKind::AssociationAborted || kind == TNetLineKind::Failure) {
            bool first = ReceiveResult != -1;
            ReceiveResult = -1;
            if (m_receiveFailure.empty())
                m_receiveFailure = ReceiveService->Result(akStorescp).Reason;
            if (first) {
                SetStatus(LangQText(646));
                AddMemo(LangQText(646));
                AddMemo({});
            }
        }
    }
    TakeReceivedFiles();
}

// The files the service has taken since the last look: into the list, the memo and, as set, the basket.
void TNetDicomWindow::TakeReceivedFiles()
{
    const TNetResult result = ReceiveService->Result(akStorescp);
    const std::string folder = TNetDicomService::ReceiveFolder();
    for (size_t i = m_receivedFiles.size(); i < result.Files.size(); ++i) {
        const std::string& path = result.Files[i];
        ReceivedFile = path;
        if (ReceiveResult == 0)
            ReceiveResult = 1;
        AddArrivalToMemo(path, folder);
        m_receivedFiles.push_back(path);
        if (ConfFile->GetStorescpAddInPreview())
            AddToBasket(path);
    }
}

// The receiver has ended: what it received is archived as set, and the session's end (EndOfReceiveSession) lights
// and tells its result.
void TNetDicomWindow::ReceiveFinished()
{
    if (!ReceiveService)
        return;
    ReceiveLine();
    TNetResult result = ReceiveService->Result(akStorescp);
    ReceiveService.reset();
    std::vector<TImportResult> imported;
    if (ConfFile->GetLocalDbIndexImages())
        imported = ImportIntoArchive(m_receivedFiles);
    const TReceiveEnd end = EndOfReceiveSession(ReceiveResult, m_receiverStopping, result.Failed, imported);
    ReceiveResult = end.result;
    if (m_receiveFailure.empty())
        m_receiveFailure = result.Reason;
    SetLights(LightGroup::Storescp, LightState::Idle);
    if (end.light != TReceiveEnd::Light::Idle)
        SetLights(LightGroup::Storescp,
                  end.light == TReceiveEnd::Light::Success ? LightState::Success : LightState::Failure);
    if (!end.status.empty())
        SetStatus(QString::fromStdString(end.status));
    if (end.receiveFailed)
        ReportFailure(akStorescp, m_receiveFailure);
    if (end.disc)
        MakeIsoAfterReceive(TNetDicomService::ReceiveFolder());
}

void TNetDicomWindow::CloseReceiver()
{
    if (!ReceiveService)
        return;
    m_receiverStopping = true;
    ReceiveLine();
    if (ConfFile->GetLocalDbIndexImages())
        ImportIntoArchive(m_receivedFiles);
    ReceiveService->StopStorescp();
}

// The disc holds the files of this receiving session, those in subfolders of the receive folder too.
void TNetDicomWindow::MakeIsoAfterReceive(const std::string& folder)
{
    if (!ConfFile->GetStorescpMakeIsoOnAssociation() || !m_hooks.discRun)
        return;
    const std::string base = AddTrailingBackslash(folder);
    std::vector<std::string> names;
    for (const std::string& path : m_receivedFiles)
        if (path.starts_with(base))
            names.push_back(path.substr(base.size()));
    m_hooks.discRun(base, names);
}
