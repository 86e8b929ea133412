#pragma once
// The MDI main window of KX_Viewer. Creating it runs the start-up steps (FormCreate); closing it runs the
// shut-down steps (FormClose). It uses the globals AppFolder and ConfFile, which the program start sets first.
//
// It is the hub of the window messages (uMessages): while it exists it is the main message receiver, and it
// handles each message through one table of its own (MAIN_messages.cpp).
#include "frame/core/uMessages.h"
#include "imageview/engine/uCalibration.h"

#include <QList>
#include <QMainWindow>
#include <QPointer>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class MessageSink;
class QAction;
class QActionGroup;
class QLabel;
class QMdiArea;
class QMdiSubWindow;
class QMenu;
class QTimer;
class QToolBar;
class QToolButton;
class QUrl;
class QtGuiDispatcher;
class TAboutBox;
class TDicomDictionary;
class TDicomEditor;
class TDicomImage;
class TGraphicFilters;
class TEchocardiographic;
class TLocalDB;
class TMediaBurnForm;
class TPreview;
class TPrintQueue;
class QPagedPaintDevice;
struct PrintedPicture;
class OpenWindowList;

class TMainForm : public QMainWindow, public MessageReceiver {
    Q_OBJECT
public:
    // `messages` hears what the window tells the user, from the start-up on; none: message boxes.
    explicit TMainForm(QWidget* parent = nullptr, MessageSink* messages = nullptr);
    ~TMainForm() override;
    // The program's icon (in the program folder) becomes every window's that has none of its own: the main window,
    // the image windows, the tool windows, the dialogs and message boxes, also those before the main window.
    static void SetProgramIcon();

    QMdiArea* mdiArea() const { return m_mdi; }

    intptr_t handleMessage(WindowMessage msg, intptr_t wParam, intptr_t lParam) override;

    // The image window the frame has active; none when there is none.
    TDicomImage* ActiveImage() const;
    // The open image windows, in the frame's order.
    QList<TDicomImage*> ImageWindows() const;

    // --- menus, actions, tool bars, docking, opening files --------------------------------------------------
    // (MAIN_actions.cpp: the command table and its handlers; MAIN_menus.cpp: menus, tool bars, status bar,
    // captions; MAIN_docking.cpp: tool windows and the docking layout; MAIN_open.cpp: opening images and the
    // recent files; MAIN_editor.cpp: header editors; MAIN_dicomdir.cpp: DICOMDIR browsers; MAIN_help.cpp: the
    // manual and what's-this.)

    // Where the main window's messages to the user go: message boxes, unless another sink is set (tests).
    MessageSink& Messages() const { return *m_messages; }
    void SetMessageSink(MessageSink* messages);

    // A command of the window by its name ("actToolsZoomIn"); none for an unknown name.
    QAction* Action(const QString& name) const;
    // The buttons of the tools, drawing, player and ultrasound-region tool bars; the region bar only with
    // `regions` as well.
    void SetImageToolBarsEnabled(bool enabled, bool regions);
    // The disc-authoring command (it follows the preview basket's contents).
    void SetMediaBurnEnabled(bool enabled);
    // Presses the no-tool button of the drawing tools (no handler runs).
    void PressNoToolButton();
    // A status-bar panel, 0 to 3; panel 0 carries the window's messages.
    void SetStatusText(int panel, const QString& text);
    QString StatusText(int panel) const;
    // Context help (F1 and the right-button "what's this") is off while the pointer is over an image.
    void SetWhatsThisActive(bool active) { m_whatsThisActive = active; }

    // Opens an image file in a new image window: 0, or -1 when the file does not exist or cannot be shown
    // (no window is left then).
    int OpenImageFile(const std::string& path);
    // The recent-images submenu, newest first, from the settings' recent-files list.
    void BuildMruMenu();
    QMenu* MruMenu() const { return m_mruMenu; }
    // The ultrasound-region drop-down: "nessuna" and one item per region name of the active image.
    void BuildRegionMenu(const std::vector<std::string>& regionNames);
    QMenu* RegionMenu() const { return m_regionMenu; }

    // The open header editors and DICOMDIR browsers, their current entries and their popup menus.
    OpenWindowList& HeaderEditors() const { return *m_headerEditors; }
    OpenWindowList& DicomdirBrowsers() const { return *m_dicomdirBrowsers; }
    // A DICOMDIR browser on the file, current and docked.
    void OpenDicomdirBrowser(const std::string& path, const std::string& baseFolder);

    // --- header editors (MAIN_editor.cpp) ------------------------------------------------------------------
    // The header editor of an image window: the first one captioned with its path; none when none.
    TDicomEditor* HeaderEditorOf(const TDicomImage& image) const;
    // The header editor of the active image window; none when none.
    TDicomEditor* GetActiveDicomEditor() const;
    // The editor the tools read: the last opened or chosen one, or the active image's; none when none.
    TDicomEditor* CurrentHeaderEditor() const;
    // A header editor on the file, loaded whole, listed, current and hidden; none (the user told why) when the
    // file cannot be opened. A header it cannot read leaves it empty, told to the user with `tellRefusal` (the
    // user asked for the editor; not for the editor an opened image keeps).
    TDicomEditor* OpenHeaderEditor(const std::string& path, bool tellRefusal = true);
    // --- end of header editors ------------------------------------------------------------------------------

    // The archive (none when its database could not be opened). Archiving an image file known by its SOP
    // Instance UID imports it unless the archive has it: its archive id, -1 when it cannot be archived.
    // Removing one asks first and warns when the archive does not have it; the path leaves the recent files.
    TLocalDB* LocalDB() const { return m_localDb.get(); }
    int32_t ArchiveImage(const std::string& path, const std::string& sopInstanceUid);
    void RemoveImageFromArchive(const std::string& path, const std::string& sopInstanceUid);

    // --- image operations and the archived drawings and operations (MAIN_graphicfilters.cpp) -------------
    // The image-operation window; none while there is none.
    TGraphicFilters* GraphicFiltersWindow() const;
    // The SOP Instance UID (0008,0018) that the current header editor read, as the archive knows the image by;
    // empty without a current editor (a picture file has none) and for a header without one.
    std::string CurrentSopInstanceUid() const;
    // --- end of image operations ----------------------------------------------------------------------------

    // Tool windows: one of each (the last made, for those that every use makes anew), docked in the frame.
    enum class ToolWindow {
        Preview, Database, DataDictionary, NetDicom, VideoEditor, GraphicFilters, Echocardiographic,
        DrawingChronology, CalibrationX, USRegionInfo, Count
    };
    using ToolWindowFactory = std::function<QWidget*(TMainForm&)>;
    // Replaces how a tool window is made (tests); an empty factory restores the program's own.
    static void SetToolWindowFactory(ToolWindow kind, ToolWindowFactory factory);
    QWidget* FindToolWindow(ToolWindow kind) const;
    // Shows a window docked, docking it first (at its saved place when the layout knows it); hides it.
    void ShowDocked(QWidget* window);
    void HideDocked(QWidget* window);
    // The docking layout file in the program folder.
    static std::string DockingLayoutFile();

    // How the manual is opened (the desktop's browser; tests record instead).
    void SetUrlOpener(std::function<bool(const QUrl&)> opener) { m_openUrl = std::move(opener); }
    // Opens the manual at its contents, or at the section of a command.
    void OpenHelp(const QString& actionName = {});

    void initLanguageControls();

    // --- disc authoring (MAIN_burn.cpp) ---------------------------------------------------------------------
    // The authoring window while one exists: shown modally over the basket by the burn command, or hidden for
    // an automatic run. WM_BURN_FINISHED closes it.
    TMediaBurnForm* MediaBurnWindow() const;
    // A new authoring window for an automatic run (the archive backup, the network window), not shown; none
    // while another exists. See TMediaBurnForm for the run's calls.
    TMediaBurnForm* NewMediaBurnWindow();
    // The authoring window over the basket (none: an automatic run's), not shown; status panel 0 follows the end
    // of each of its runs: made (every file on a disc, or not) or failed. Their start is WM_BURN_STARTED's.
    TMediaBurnForm* MakeMediaBurnWindow(const TPreview* basket);
    // How the authoring windows run the recorder program (tests); empty: cdrecord.
    using RecorderRunner = std::function<int(const std::vector<std::string>& arguments, std::string& output)>;
    void SetRecorderRunner(RecorderRunner runner) { m_recorderRunner = std::move(runner); }
    // --- end of disc authoring ------------------------------------------------------------------------------

    // --- the archive search and the automatic backup (MAIN_database.cpp) -----------------------------------
    // At start: when a backup target is set and the archive exceeds localdb-max-dim by at least one medium
    // (localdb-threshold), chooses the next medium's images and starts a hidden authoring run over them; true
    // when a run started. Each medium made is recorded in the archive as medium GetNextMediaId + its index.
    // Throws ConversionError when a size setting is not a number.
    bool CheckArchiveThreshold();
    // The check at start started a run.
    bool BackupStartedAtStart() const { return m_backupStartedAtStart; }
    // The network window, shown, searches the remote node for the patient (the archive search's remote option).
    void RemotePatientSearch(const std::string& patientName, const std::string& patientId);
private:
    bool m_backupStartedAtStart = false;

public:
    // --- end of the archive search and the automatic backup -------------------------------------------------

    // --- DICOMDIR browsers (MAIN_dicomdir.cpp) --------------------------------------------------------------
    // Builds "DICOMDIR" in the temporary folder over every file below `folder` and, when it was made, opens it
    // in a browser with the folder as base; the status bar says how it went.
    void RebuildDicomdir(const std::string& folder);
    // A DICOMDIR popup item chosen: every browser of that caption becomes current and is shown docked.
    void DicomdirMenuClick(const QString& caption);
    // The preview basket, made when absent and shown docked; none when it cannot be made.
    TPreview* ShowPreviewBasket();
    // --- end of DICOMDIR browsers ----------------------------------------------------------------------------
    // --- export of the active image and the video editor (MAIN_export.cpp) ----------------------------------
    // The export menu: five items whose data is their export, 50 the shown frame as a picture file, 51 all
    // frames as an AVI movie, 52 all frames as a Flash movie, 53 the header as XML, 54 the picture to the
    // clipboard.
    QMenu* ExportMenu() const { return m_exportMenu; }
    // Runs one export on the active image window; nothing when none is active. The movies go through a frame
    // series in the image's work folder (MovieWorkFolder), which is removed afterwards.
    void ExportActiveImage(int tag);

signals:
    // A status-bar panel's text was set.
    void StatusTextChanged(int panel, const QString& text);
    // --- end of export of the active image and the video editor ---------------------------------------------

public:
    // --- login, idle timeout and the about box (MAIN_login.cpp) --------------------------------------------
    // The idle count restarts at 0 and the idle timer runs while the INI value Timeout is above 0 (a running
    // timer keeps its minute); nothing restarts it while the login box is shown. Any key press, mouse press,
    // double click or wheel turn in a window of the program, the main window's activation and WM_USER_ACTIVITY
    // restart it.
    void ResetIdleTimeout();
    // One tick of the idle timer (one a minute): when the count exceeds Timeout the timer stops and, with the
    // login switched on, the login box asks again; leaving it closes the session row and ends the program.
    void TimerTimeoutTimer();
    QTimer* TimerTimeout() const { return m_timerTimeout; }
    TAboutBox* AboutBox() const { return m_aboutBox; }
    // The user left the login box (or the login values could not be read): the program ends. At start the
    // window's creation stops there and the program block must not show it.
    bool LoginLeft() const { return m_loginLeft; }

private:
    bool LoginAtStart();
    void TimeoutLogin();
    // Shows the box modally in login mode; true when the user logged in.
    bool RunLoginBox();
    // The session row closes; the idle timer stops.
    void EndSession();
    // Ends the program from the login box without the shut-down steps: running jobs stop and the log file
    // closes; `closeSession` closes the session row first.
    void EndFromLogin(bool closeSession);
    QTimer* m_timerTimeout = nullptr;
    TAboutBox* m_aboutBox = nullptr;
    std::unique_ptr<QObject> m_activityFilter;
    bool m_loginLeft = false;
    bool m_loginShowing = false;    // the box is shown in login mode
    bool m_aboutShowing = false;    // the box is shown in about mode
    bool m_loginAfterAbout = false; // the idle time ran out while the about box was shown
    // --- end of login, idle timeout and the about box -------------------------------------------------------

public:
    // --- preferences and the print queue (MAIN_preference.cpp, MAIN_print.cpp) -----------------------------
    // The queue of pictures to print, made at start; its two menus list its entries in order (the path in each
    // item's data, the caption the path with its '&'s doubled).
    TPrintQueue& PrintQueue() const { return *m_printQueue; }
    QMenu* PrintQueueAddMenu() const { return m_printAddMenu; }
    QMenu* PrintQueueDelMenu() const { return m_printDelMenu; }
    // Queues the active image (nothing without one): a picture file as it is, any other file as its shown
    // frame written as a bitmap into the temporary folder. Appended, or inserted before entry `index`.
    void QueueActiveImage(int index = -1);
    // An item of the add menu: the active image goes in before the entry it names.
    void PrintQueueAddItemClick(int position);
    // An item of the delete menu: its path leaves the queue and the items at its position leave both menus.
    void PrintQueueDelItemClick(int position);
    // Paints the queue on the device, ImagesForPage a page, after loading every picture; false (the user told
    // which picture could not be loaded) with nothing painted. `placed` receives where each picture went.
    bool LayoutPrintQueue(QPagedPaintDevice& report, std::vector<PrintedPicture>* placed = nullptr,
                          const std::function<void(int page)>& pageStarted = {});
    // The print command: the output chooser, then the printer, the preview or a PDF file. The pictures of the
    // last run and where they went (tests).
    const std::vector<PrintedPicture>& LastPrintLayout() const { return *m_lastPrint; }

private:
    static void WMPrintQueueAdded(TMainForm& form, intptr_t index);
    static void WMBurnStarted(TMainForm& form, intptr_t inShownWindow);
    void PrintQueueToPrinter();
    void PrintQueueToPreview();
    void PrintQueueToFile();
    std::unique_ptr<TPrintQueue> m_printQueue;
    std::unique_ptr<std::vector<PrintedPicture>> m_lastPrint;
    // --- end of preferences and the print queue ------------------------------------------------------------

public:
    // --- DICOM network window (MAIN_network.cpp) --------------------------------------------------------------
    // The disc step after a receiving session: the files named in the folder go to the disc-authoring
    // window's automatic run, with the settings of the Storescp section.
    void NetworkDiscRun(const std::string& folder, const std::vector<std::string>& names);
    // --- end of DICOM network window ---------------------------------------------------------------------------
    // --- rulers and calibrations (MAIN_calibration.cpp) ----------------------------------------------------
    // The header rows of an image window's header editor (the first editor captioned with its path); none
    // when it has none.
    HeaderTagRows HeaderRowsOf(const TDicomImage& image) const;
    // Opening a file: its header editor's scan lists the image's ultrasound regions; then, with
    // USRegionCalibrationOpen on and a file that is no picture, the largest region calibrates the image and
    // its rulers (a file without a region keeps the pixel size of its header).
    void ScanRegionsOf(TDicomImage& image);
    void CalibrateOpenedImage(TDicomImage& image, const std::string& path);

private:
    QWidget* MakeCalibrationWindow(ToolWindow kind);
    static void WMHeaderUsRegion(TMainForm& form, intptr_t spatialFormat);
    void WMCalibrationGet();
    void WMCalibrationApplied();
    void FollowActiveCalibration(TDicomImage& image);
    void StepRegion(int step);
    QPointer<TDicomImage> m_regionScanTarget; // the image whose header is being scanned
    // --- end of rulers and calibrations ---------------------------------------------------------------------

public:
    // --- echocardiography (MAIN_echo.cpp) ------------------------------------------------------------------
    // The newest echocardiography window; none while there is none.
    TEchocardiographic* Echocardiographic() const;

private:
    // WM_IMAGE_MOUSE_DOWN, WM_IMAGE_MOUSE_UP, WM_IMAGE_SLICE_CHANGED: to the echocardiography window.
    void WMImageMouseDown();
    void WMImageMouseUp();
    void WMImageSliceChanged();
    // WM_IMAGE_ACTIVATED: a window bound to another image is told of the active one, a window bound to none
    // is bound to it.
    void EchoFollowActiveImage(TDicomImage* active);
    // WM_IMAGE_CLOSED: the measurement stops and the window lets go of the image.
    void EchoImageClosed();
    // An image window was opened: a window bound to none is bound to it.
    void EchoImageOpened(TDicomImage* image);
    // The window to the active image's frame (after the player's frame commands).
    void EchoFollowFrame();
    // --- end of echocardiography ---------------------------------------------------------------------------

protected:
    void closeEvent(QCloseEvent* event) override;
    // The window stays inside its screen, whatever it was sized for.
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    QMenu* createPopupMenu() override;

private:
    struct MessageRow;
    static const MessageRow kMessageTable[];

    void FormCreate();
    void FormClose();
    void PrepareTemporaryFolder();

    // --- image operations and the archived drawings and operations (MAIN_graphicfilters.cpp) -------------
    // Opening a file of the archive's images folder: its stored operations and drawings come into the image
    // (the image-operation window shows when there are operations). The archive id, or 0.
    int32_t RestoreArchivedImage(TDicomImage& image, const std::string& path);
    // The image-operation window, when it exists, takes a newly opened image and draws its histograms.
    void BindGraphicFilters(TDicomImage& image);
    // The image-operation window follows the image that became active (its caption differs from the last).
    void GraphicFiltersFollowActiveImage(TDicomImage& active);
    void GraphicFiltersImageClosed();
    void WMWindowLevelChanged();
    // A player step that changes the frame; the image-operation window follows with the old and new frame.
    void PlayerFrameStep(void (TDicomImage::*command)());
    // --- end of image operations ----------------------------------------------------------------------------

    // Message handlers (MAIN_messages.cpp).
    void WMImageActivated();
    void WMImageClosed();
    void WMImageMouseEnter();
    void WMImageMouseLeave();
    void WMOpenImagePath();
    void WMPreviewChanged();
    void WMUserActivity();
    // Header editors (MAIN_editor.cpp): the current editor follows the active image (WM_IMAGE_ACTIVATED step 1,
    // WM_IMAGE_DEACTIVATED) and the closing image's editor closes (WM_IMAGE_CLOSED step 2).
    void FollowActiveHeaderEditor();
    void WMImageDeactivated();
    void CloseActiveHeaderEditor();
    void WMBurnFinished();
    void WMBurnButtonEnable();
    // DICOMDIR browsers (MAIN_dicomdir.cpp).
    void WMOpenDicomdir();
    void WMDicomdirClosed();
    void WMOpenInEditor();
    // DICOM network window (MAIN_network.cpp).
    QWidget* MakeNetDicomWindow();
    void WMShowNetDicom();

    // --- menus, actions, tool bars, docking, opening files --------------------------------------------------
    struct ActionRow;
    static const ActionRow kActions[];
    void CreateWindowContents();
    void CreateActions();
    void CreateMenus();
    void CreateToolBars();
    void CreateStatusBar();
    QAction* act(const char* name) const;
    QToolButton* DropDownButton(QToolBar* bar, QAction* action, QMenu* menu);
    void BuildWindowMenu();
    void MruMenuClick(int index);
    void RegionMenuClick(int position);
    void ReopenToolWindows();
    void RestoreDockingLayout();
    void SaveDockingLayout();
    // The width of a side's docks, from what its windows ask (left and right sides only).
    void FitDockSide(Qt::DockWidgetArea side);
    enum class Toggled { Absent, Hidden, Shown };
    Toggled ToggleToolWindow(ToolWindow kind);
    // The user sees the window: it is shown, and not a tab behind another.
    bool SeenByUser(const QWidget* window) const;
    // The commands that show and hide a tool window (check buttons in the command table) are pressed while the user
    // sees their window.
    void ConnectToolWindowCommands();
    void ShowToolWindowStates();
    void FollowToolWindowStates();
    bool m_statesPending = false;
    std::unique_ptr<QObject> m_dockWatch; // the receiver of the docks' signals
    QWidget* NewToolWindow(ToolWindow kind);
    QWidget* MakeNamedToolWindow(ToolWindow kind);
    // Made hidden when absent.
    void MakeHiddenToolWindow(ToolWindow kind);
    // The window of the kind, made when absent, shown docked; none when the kind is not part of the program yet.
    QWidget* ShowToolWindow(ToolWindow kind);
    QWidget* MakeToolWindow(ToolWindow kind);
    QWidget* MakeDatabaseWindow();
    // The dictionary a window's insert picks from: the open one or a new one, docked and in front.
    TDicomDictionary* DictionaryFor(QWidget* owner);
    // Presses the no-tool button and leaves the active image, if any, with no tool.
    void SelectNoTool();
    // Runs a command of the active image window; `noTool` leaves it with no tool first.
    void ImageCommand(void (TDicomImage::*command)(), bool noTool = false);
    QString ContextHelpAction() const;
    QAction* ButtonActionUnderPointer() const;

    // Export of the active image (MAIN_export.cpp).
    void BuildExportMenu();
    void ExportPicture(TDicomImage& image);
    void ExportAvi(TDicomImage& image);
    void ExportFlash(TDicomImage& image);
    void ExportHeaderXml(TDicomImage& image);

    // Command handlers, one per action (MAIN_actions.cpp).
    void FileOpen1Execute();
    void FileExit1Execute();
    void WindowCascade1Execute();
    void WindowTileHorizontal1Execute();
    void WindowTileVertical1Execute();
    void WindowMinimizeAll1Execute();
    void WindowArrange1Execute();
    void HelpAbout1Execute();
    void HelpManualExecute();
    void actMenuViewPreviewExecute();
    void actMenuViewDatabaseExecute();
    void actMenuViewDataDictionaryExecute();
    void actMenuViewNetDicomExecute();
    void actMenuViewVideoEditorExecute();
    void actMenuToolsMediaBurnExecute();
    void actMenuRebuildDicomdirExecute();
    void actMenuOpenDicomdirLocalExecute();
    void actMenuOpenDicomEditorExecute();
    void actOrganizeFilesExecute();
    void actBatchConverterExecute();
    void menuFilePreferenceClick();
    void actPlayerStartExecute();
    void actPlayerPreviousExecute();
    void actPlayerStopExecute();
    void actPlayerPauseExecute();
    void actPlayerPlayExecute();
    void actPlayerNextExecute();
    void actPlayerEndExecute();
    void actToolsZoomInExecute();
    void actToolsZoomOutExecute();
    void actToolsZoomResetExecute();
    void actToolsResizeWindowExecute();
    void actToolsEditorExecute();
    void actToolsVideoExecute();
    void actToolsInsDBExecute();
    void actToolsDelDBExecute();
    void actToolsInfoExecute();
    void actToolsRulerExecute();
    void actToolsCalibrationExecute();
    void actToolsEchocardiographicExecute();
    void actToolsGraphicFiltersExecute();
    void actToolsStandardNoToolExecute();
    void actToolsStandardContrastExecute();
    void actToolsStandardMagnifyExecute();
    void actToolsStandardPanHandExecute();
    void actToolsStandardLine2Execute();
    void actToolsStandardLineExecute();
    void actToolsStandardLineVerExecute();
    void actToolsStandardLineHorExecute();
    void actToolsStandardPoligonExecute();
    void actToolsStandardFreehandExecute();
    void actToolsStandardMaskExecute();
    void actToolsStandardAngleExecute();
    void actToolsStandardClearExecute();
    void actToolsStandardResetExecute();
    void actToolsStandardMaskColorExecute();
    void actToolsStandardLayersExecute();
    void actToolsStandardDrawingChronologyExecute();
    void actUSRegionCalibrationNextExecute();
    void actUSRegionCalibrationPreviousExecute();
    void actUSRegionCalibrationInfoExecute();
    void actUSRegionCalibrationCopyExecute();
    void actPrintQueueAddExecute();
    void actPrintQueueDelExecute();
    void actPrintQueueOpenInPreviewExecute();
    void actPrintQueuePrintExecute();

    std::unique_ptr<MessageSink> m_ownMessages;
    MessageSink* m_messages = nullptr;
    QtGuiDispatcher* m_gui = nullptr; // the job runner's way to the GUI thread
    std::unique_ptr<TLocalDB> m_localDb;
    QMenu* m_fileMenu = nullptr;
    QMenu* m_viewMenu = nullptr;
    QMenu* m_windowMenu = nullptr;
    QMenu* m_helpMenu = nullptr;
    QMenu* m_mruMenu = nullptr;
    QMenu* m_regionMenu = nullptr;
    QMenu* m_exportMenu = nullptr;
    QMenu* m_printAddMenu = nullptr;
    QMenu* m_printDelMenu = nullptr;
    QAction* m_whatsThis = nullptr;
    QToolButton* m_exportButton = nullptr;
    QToolButton* m_regionButton = nullptr;
    QWidget* m_speedBar = nullptr;
    QList<QToolBar*> m_imageToolBars;   // tools, drawing tools, player
    QToolBar* m_regionToolBar = nullptr;
    QActionGroup* m_drawingTools = nullptr;
    std::array<QLabel*, 4> m_statusPanels{};
    std::unique_ptr<OpenWindowList> m_headerEditors;
    std::unique_ptr<OpenWindowList> m_dicomdirBrowsers;
    std::array<QPointer<QWidget>, static_cast<size_t>(ToolWindow::Count)> m_toolWindows;
    std::array<int, static_cast<size_t>(ToolWindow::Count)> m_madeCount{};
    std::function<bool(const QUrl&)> m_openUrl;
    std::string m_helpFile;
    bool m_whatsThisActive = true;
    // --- end of menus, actions, tool bars, docking, opening files ------------------------------------------

    // --- disc authoring ---
    QPointer<TMediaBurnForm> m_mediaBurn;
    RecorderRunner m_recorderRunner;

    QMdiArea* m_mdi = nullptr;
};
