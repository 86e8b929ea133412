// Verify, send and receive, and the window's message handling.
#include "archive/ui/uNetDicomWindow.h"
#include "platform/UiText.h"

#include "archive/core/ReceiveSession.h"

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

void TNetDicomWindow::JobBegun(TActionKind kind, const QString& detail)
{
    SetStatus({});
    emit JobStarted(kind, detail);
}

void TNetDicomWindow::JobEnded()
{
    if (!QueryBusy() && m_deferred)
        (this->*std::exchange(m_deferred, nullptr))();
    UpdateButtons();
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
    JobBegun(akEchoscu);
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
        m_messages.information(UiText(663, "The preview basket is empty: there are no images to send."));
        return;
    }
    StoreService = std::make_unique<TNetDicomService>(this);
    SetLights(LightGroup::Storescu, LightState::Running);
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
    JobBegun(akStorescu);
}

// The complete lines not read yet: a failure, the file being sent, a file stored.
void TNetDicomWindow::StoreLine()
{
    if (!StoreService)
        return;
    const LogLines& lines = *StoreService->Output;
    for (int32_t i = StoreLinesScanned; i + 1 < static_cast<int32_t>(lines.Count()); ++i) {
        StoreLinesScanned = i + 1;
        TNetLine line = ReadNetLine(lines.Line(i));
        switch (line.Kind) {
        case TNetLineKind::Failure:
            SetStatus(LangQText(646, "Operation failed"));
            AddMemo(LangQText(646, "Operation failed"));
            AddMemo({});
            break;
        case TNetLineKind::SendingFile:
            SendingFile = line.Text;
            break;
        case TNetLineKind::FileStored:
            AddMemo(LangQText(647, "File") + " " + QString::fromStdString(SendingFile) + ", " + LangQText(648, "sent"));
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
        SetLights(LightGroup::Storescu, LightState::Success);
        SetStatus(LangQText(649, "Send completed"));
    } else {
        SetLights(LightGroup::Storescu, LightState::Failure);
        SetStatus(LangQText(646, "Operation failed"));
        ReportFailure(akStorescu, result.Reason);
    }
}

// ---- Receive ---------------------------------------------------------------------------------------------------

namespace {

// No disc is begun while the program ends.
ReceiveSession::Settings receiveSettings()
{
    return {.archive = ConfFile->GetLocalDbIndexImages(),
            .disc = ConfFile->GetStorescpMakeIsoOnAssociation() && !AppClosing};
}

} // namespace

void TNetDicomWindow::actStorescpExecute()
{
    if (ReceiveService) {
        // Stopping: the files arrive whole up to the receiver's end, and are archived there.
        m_receive.Stop();
        ReceiveService->StopStorescp();
        UpdateButtons();
        return;
    }
    ReceiveService = std::make_unique<TNetDicomService>(this);
    SetLights(LightGroup::Storescp, LightState::Running);
    ReceiveLinesScanned = 0;
    m_receive.Start();
    try {
        ReceiveService->StartStorescp();
    } catch (...) {
        ReceiveService.reset();
        SetLights(LightGroup::Storescp, LightState::Failure);
        UpdateButtons();
        throw;
    }
    UpdateButtons();
    JobBegun(akStorescp);
}

// An association that was aborted or failed fails the whole session (ReceiveSession): the first is told at once.
void TNetDicomWindow::ReceiveLine()
{
    if (!ReceiveService)
        return;
    const LogLines& lines = *ReceiveService->Output;
    for (int32_t i = ReceiveLinesScanned; i + 1 < static_cast<int32_t>(lines.Count()); ++i) {
        ReceiveLinesScanned = i + 1;
        TNetLineKind kind = ReadNetLine(lines.Line(i)).Kind;
        if ((kind == TNetLineKind::AssociationAborted || kind == TNetLineKind::Failure) &&
            m_receive.AssociationFailed(ReceiveService->Result(akStorescp).Reason)) {
            SetStatus(LangQText(646, "Operation failed"));
            AddMemo(LangQText(646, "Operation failed"));
            AddMemo({});
        }
    }
    TakeReceivedFiles();
}

// The files the service has taken since the last look: into the session, the memo and, as set, the basket.
void TNetDicomWindow::TakeReceivedFiles()
{
    const std::string folder = TNetDicomService::ReceiveFolder();
    for (const std::string& path : m_receive.TakeFiles(ReceiveService->Result(akStorescp).Files)) {
        AddArrivalToMemo(path, folder);
        if (ConfFile->GetStorescpAddInPreview())
            AddToBasket(path);
    }
}

// The receiver has ended: the session's end (ReceiveSession::End) archives what came as set, and says how the
// lights and status end, what is told and whether a disc is made. A receiver that was stopped, by its button
// or by the program's end (which stops every job), ended as it should.
void TNetDicomWindow::ReceiveFinished()
{
    if (!ReceiveService)
        return;
    ReceiveLine();
    TNetResult result = ReceiveService->Result(akStorescp);
    ReceiveService.reset();
    if (result.Stopped)
        m_receive.Stop();
    const TReceiveEnd end = m_receive.End(result.Failed, result.Reason, receiveSettings(),
                                          [this](const std::vector<std::string>& files) { return ImportIntoArchive(files); });
    SetLights(LightGroup::Storescp, LightState::Idle);
    if (end.light != TReceiveEnd::Light::Idle)
        SetLights(LightGroup::Storescp,
                  end.light == TReceiveEnd::Light::Success ? LightState::Success : LightState::Failure);
    if (!end.status.empty())
        SetStatus(QString::fromStdString(end.status));
    if (end.receiveFailed)
        ReportFailure(akStorescp, m_receive.FailureReason());
    if (end.disc)
        MakeIsoAfterReceive(TNetDicomService::ReceiveFolder());
}

void TNetDicomWindow::CloseReceiver()
{
    if (!ReceiveService)
        return;
    m_receive.Stop();
    ReceiveLine();
    m_receive.Close(receiveSettings(), [this](const std::vector<std::string>& files) { return ImportIntoArchive(files); });
    ReceiveService->StopStorescp();
}

void TNetDicomWindow::MakeIsoAfterReceive(const std::string& folder)
{
    const std::optional<std::vector<std::string>> names = m_receive.DiscNames(folder, receiveSettings());
    if (names && m_hooks.discRun)
        m_hooks.discRun(AddTrailingBackslash(folder), *names);
}
