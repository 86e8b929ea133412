#pragma once
// TNetDicomWindow: the DICOM network window, a dockable tool window through which the user exchanges images
// with DICOM nodes. Verify checks the connection to the verification peer; Send transmits every file of the
// preview basket; Receive is a toggle that keeps a receiver running until pressed again, lists what arrives
// and, as the settings ask, puts it into the basket, the archive and on disc; Query and retrieve searches a
// remote node with a filter grid, shows the results as a patient, study, series and image tree with check
// boxes, and retrieves the ticked images.
//
// Every network action is a job of the dcmtk programs, built and read by TNetDicomService: the window follows
// each job through its line messages (the service's output lines, read with ReadNetLine) and WM_JOB_FINISHED
// (the service's result). Which query and move runs next, and the tree the responses make, is the query chain's
// (archive/core/QueryChain.h): the window starts what the chain asks for and shows the tree. A failure is told
// once, in a message that names its cause. GUI thread only; ConfFile must be set.
#include "archive/core/NetDicomService.h"
#include "archive/core/NetQueryTree.h"
#include "archive/core/QueryChain.h"
#include "archive/core/ReceiveSession.h"
#include "frame/core/uMessages.h"
#include "platform/MessageSink.h"

#include <QDockWidget>
#include <QHash>
#include <QStringList>

#include <array>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

class QAction;
class QGroupBox;
class QLabel;
class QStatusBar;
class QTableWidget;
class QToolBar;
class QTreeWidget;
class QTreeWidgetItem;
class TFilterGrid;
class TLocalDB;
struct TImportResult;
class TPreview;
class TStatusLight;

class TNetDicomWindow final : public QDockWidget, public MessageReceiver {
    Q_OBJECT
public:
    // What the window asks of the program.
    struct Hooks {
        // The preview basket, made when absent and shown docked; none when it cannot be made.
        std::function<TPreview*()> basket;
        // The archive that received and retrieved files go into; none: they are not archived.
        std::function<TLocalDB*()> archive;
        // Hands the received files over to the disc-authoring window's automatic run: the receive folder and
        // the names, relative to it, of the files received in this session (those in its subfolders too). Runs
        // only when the settings ask for a disc after receiving and the session succeeded.
        std::function<void(const std::string& folder, const std::vector<std::string>& names)> discRun;
    };

    TNetDicomWindow(MessageSink& messages, Hooks hooks, QWidget* parent = nullptr);
    ~TNetDicomWindow() override;

    intptr_t handleMessage(WindowMessage msg, intptr_t wParam, intptr_t lParam) override;

    // ---- For other windows ------------------------------------------------------------------------------
    // Remembers the height and opens the window to 600 pixels (the main window's remote-search view).
    void ExpandForRemoteSearch();
    // Leaves automatic mode and rebuilds the filter grid's default rows, their values empty.
    void ResetQueryFilters();
    // Writes the patient's name and ID into the value cells of filter rows 1 and 2.
    void SetPatientFilter(const std::string& patientName, const std::string& patientId);
    // The disc step after receiving, as set: the files of this session that lie in `folder`.
    void MakeIsoAfterReceive(const std::string& folder);

    // ---- The commands ---------------------------------------------------------------------------------------
    QAction* actEchoscu = nullptr;
    QAction* actStorescu = nullptr;
    QAction* actStorescp = nullptr;
    QAction* actQR = nullptr;
    QAction* actReset = nullptr;
    QAction* actPanelOutput = nullptr; // no control triggers it
    QAction* actToolBarQRAuto = nullptr;
    QAction* actToolBarQRSearch = nullptr;
    QAction* actToolBarQRPatient = nullptr;
    QAction* actToolBarQRImages = nullptr;
    QAction* actToolBarQRReload = nullptr;
    QAction* actToolBarQRLoadFilter = nullptr;
    QAction* actToolBarQRSaveFilter = nullptr;

    void actEchoscuExecute();
    void actStorescuExecute();
    void actStorescpExecute();
    void actQRExecute();
    void actResetExecute();
    void actPanelOutputExecute();
    // Search, automatic search, next level and retrieve wait while a query or a retrieve of the window runs:
    // their buttons are off, and a call meanwhile runs once the window is free (the last one wins).
    void actToolBarQRAutoExecute();
    void actToolBarQRSearchExecute();
    void actToolBarQRPatientExecute();
    void actToolBarQRImagesExecute();
    void actToolBarQRReloadExecute();
    // Load and save the filter through the file dialogs; the work itself is LoadFilter and SaveFilter.
    void actToolBarQRLoadFilterExecute();
    void actToolBarQRSaveFilterExecute();
    // Loads the filter grid from a filter file (refused with a message when the file is not one); saves it.
    bool LoadFilter(const std::string& path);
    bool SaveFilter(const std::string& path);

    // ---- What the window shows ------------------------------------------------------------------------------
    enum class LightGroup { Echoscu, Storescu, Storescp, QueryRetrieve };
    enum class LightState { Idle, Running, Success, Failure };
    LightState Lights(LightGroup group) const { return m_lights[static_cast<size_t>(group)]; }
    // The hidden list of event lines; actReset empties it.
    const QStringList& Memo() const { return m_memo; }
    QString StatusText() const;
    const std::vector<std::string>& ReceivedFiles() const { return m_receive.Files(); }
    const std::vector<std::string>& RetrievedFiles() const { return m_retrievedFiles; }
    const TQueryTree& QueryTree() const { return m_chain.Tree(); }
    QTreeWidgetItem* ItemOf(const TQueryNode* node) const { return m_items.key(const_cast<TQueryNode*>(node), nullptr); }
    TQueryNode* NodeOf(QTreeWidgetItem* item) const { return m_items.value(item, nullptr); }
    bool AutoMode() const { return m_chain.AutoMode(); }
    int SavedHeight() const { return m_savedHeight; }
    bool OutputPanelOpen() const { return m_outputPanelOpen; }
    // The height the window asked for last.
    int WindowHeight() const { return m_height; }
    // A job of the window runs (a verification, a send, the receiver, a query or a retrieve).
    bool Busy() const;

    QToolBar* ToolBar = nullptr;
    QToolBar* ToolBarQR = nullptr;
    TFilterGrid* StdFilterGrid = nullptr;
    QTreeWidget* TreePatientLevel = nullptr;
    QTableWidget* StringGrid = nullptr;
    QStatusBar* StatusBar = nullptr;

signals:
    // A job started: its kind, and the query's prefix or the UID of what a retrieve job moves (an image, a
    // series or a study).
    void JobStarted(int kind, const QString& detail);

protected:
    bool event(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void buildForm();
    void FormCreate();
    void SetHints();
    void SetWindowHeight(int height);
    void SetLights(LightGroup group, LightState state);
    void SetStatus(const QString& text);
    void AddMemo(const QString& line);
    void AddToBasket(const std::string& path);
    std::vector<TImportResult> ImportIntoArchive(const std::vector<std::string>& files);
    // The texts of a file's line: text 647, the name, text 652.
    void AddArrivalToMemo(const std::string& path, const std::string& folder);
    void UpdateButtons();
    void RunWhenFree(void (TNetDicomWindow::*command)());
    // A job of `kind` has started: the status line, which told how the last one ended, is emptied.
    void JobBegun(TActionKind kind, const QString& detail = {});
    void JobEnded();

    // Verify, send, receive (uNetDicomWindow_jobs.cpp).
    void EchoFinished();
    void StoreLine();
    void StoreFinished();
    void ReceiveLine();
    void TakeReceivedFiles();
    void ReceiveFinished();
    // The window closes while the receiver runs: what came is archived as set, and the receiver stops.
    void CloseReceiver();

    // Query and retrieve (uNetDicomWindow_query.cpp).
    bool QueryBusy() const;
    // Starts a query or move the chain asks for; false when it could not start (the reason is shown).
    bool StartChainJob(const TChainJob& job);
    void FillQueryKeys();
    void QueryFinished(TActionKind kind);
    void AddTreeItem(TQueryNode* node);
    void ShowNodeInfo(const TQueryNode* node);
    void TreeItemChanged(QTreeWidgetItem* item);
    void MoveLine();
    void TakeRetrievedFiles();
    void MoveFinished();
    void RetrieveEnded();
    // The query lights: running while the chain runs, then its result; a failure is told once per command.
    void QueryChainStep();
    // Tells the user of a failure, once per command of the kind.
    void ReportFailure(TActionKind kind, const std::string& reason);

    MessageSink& m_messages;
    Hooks m_hooks;

    std::unique_ptr<TNetDicomService> EchoService, StoreService, ReceiveService, QueryService, MoveService;
    int32_t EchoResult = 0;
    int32_t StoreLinesScanned = 0, ReceiveLinesScanned = 0;
    std::string SendingFile;
    std::vector<std::string> m_retrievedFiles;
    std::set<std::string> m_movedThisJob; // the files of the running retrieve job taken so far
    ReceiveSession m_receive; // the running or last receiving session

    TQueryChain m_chain;
    QHash<QTreeWidgetItem*, TQueryNode*> m_items;
    bool m_nextLevelTicked = false; // the level-0 node toggled last is ticked
    bool m_failureTold = false;     // the running query or retrieve command has told its failure
    void (TNetDicomWindow::*m_deferred)() = nullptr;

    bool m_outputPanelOpen = true;
    int m_savedHeight = 320;
    int m_height = 160;

    QStringList m_memo;
    std::array<LightState, 4> m_lights{};
    std::array<std::array<TStatusLight*, 3>, 4> m_lightWidgets{};
    QLabel* m_statusPanel = nullptr;
};

// The program's network window: the one made last that still exists; none before.
TNetDicomWindow* NetDicomWindow();
