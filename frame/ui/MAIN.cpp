#include "frame/ui/MAIN.h"

#include "archive/core/InterruptedChanges.h"
#include "archive/core/uLocalDB.h"
#include "frame/core/LogFile.h"
#include "frame/core/PrintQueue.h"
#include "frame/core/TemporaryFolder.h"
#include "frame/core/uActionThread.h"
#include "frame/core/uConfigFile.h"
#include "frame/core/uFunctions.h"
#include "frame/qt/BusyWaiter.h"
#include "frame/qt/OpenWindowList.h"
#include "frame/qt/ScreenFit.h"
#include "frame/ui/QtGuiDispatcher.h"
#include "frame/ui/PrintReport.h"
#include "imageview/qt/PathString.h"
#include "imageview/qt/QtMessageSink.h"
#include "platform/UiText.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QIcon>
#include <QMdiArea>
#include <QScreen>

void TMainForm::SetProgramIcon()
{
    QApplication::setWindowIcon(QIcon(PathToQString(AppFolder + "KX_Viewer.ico")));
}

TMainForm::TMainForm(QWidget* parent, MessageSink* messages)
    : QMainWindow(parent), m_ownMessages(std::make_unique<QtMessageSink>(this)),
      m_messages(messages ? messages : m_ownMessages.get()),
      m_openUrl(&QDesktopServices::openUrl)
{
    setObjectName("MainForm");
    setWindowTitle("KX_Viewer");
    m_printQueue = std::make_unique<TPrintQueue>();
    m_lastPrint = std::make_unique<std::vector<PrintedPicture>>();
    m_mdi = new QMdiArea(this);
    m_mdi->setBackground(Qt::black);
    setCentralWidget(m_mdi);
    // The whole room of its screen (the frame is taken off when it shows): the images share it with the tool
    // windows docked at the sides.
    const QScreen* shownOn = screen();
    resize(shownOn ? shownOn->availableGeometry().size() : QSize(1024, 768));
    CreateWindowContents();
    qApp->installEventFilter(this); // F1 context help
    SetMainMessageReceiver(this);
    // The background jobs reach the windows through the GUI thread.
    m_gui = new QtGuiDispatcher(this);
    SetActionThreadDispatcher(m_gui);
    FormCreate();
}

TMainForm::~TMainForm()
{
    // The image windows go after this part of the window: from now on their messages reach nobody.
    if (MainMessageReceiver() == this)
        SetMainMessageReceiver(nullptr);
    StopJobsAtShutDown(); // none runs when the window was closed; otherwise they end before the dispatcher goes
    SetActionThreadDispatcher(nullptr);
    SetChangedFileHandler({});
}

void TMainForm::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    KeepInsideScreen(*this);
}

void TMainForm::SetMessageSink(MessageSink* messages)
{
    m_messages = messages ? messages : m_ownMessages.get();
}

// The start-up steps, in their fixed order.
void TMainForm::FormCreate()
{
    GraphicFiltersOpen = false;
    ConfFile->LoadLanguage();
    try {
        m_localDb = std::make_unique<TLocalDB>(ConfFile->GetLocalDbImagesFolder(), "KX_Viewer.s3db");
        m_localDb->SetWaiter(std::make_unique<BusyWaiter>(this)); // a long import shows its busy box, and can be cancelled
        if (m_localDb->MadeAfresh())
            Messages().information(UiText(9828, "The archive %1 was an empty file: it has been made afresh, with no image.",
                                          {AppFolder + "KX_Viewer.s3db"}));
    } catch (const std::exception& e) { // the program goes on without its archive
        Messages().error(e.what());
    }
    // The archive follows the changes of the files it holds.
    if (m_localDb)
        SetChangedFileHandler(
            [this](const std::string& file) { return ArchiveFollowsChanges(*m_localDb, Messages())(file); });
    // Calibration object TCalibration.
    LogFile::instance().start(AppFolder + "KX_Viewer.log", "KX_Viewer", KX_VERSION);
    // (The lists of the open DICOMDIR browsers and header editors are made empty with the window's menus.)
    ReopenToolWindows();
    RestoreDockingLayout();
    BuildExportMenu();
    SetImageToolBarsEnabled(false, false);
    initLanguageControls();
    if (!LoginAtStart())
        return; // the user left the login box: the program ends
    m_helpFile = AppFolder + UiText(4006, "help/index.html");
    // (The print queue was made with the window: it lives for the whole run.)
    try { // what killed runs left of their changes of files
        FinishInterruptedChanges(m_localDb.get(), Messages());
    } catch (const std::exception& e) {
        Messages().error(e.what());
    }
    PrepareTemporaryFolder();
    try { // the archive-size check of the automatic backup
        m_backupStartedAtStart = CheckArchiveThreshold();
    } catch (const std::exception& e) {
        Messages().error(e.what());
    }
    OpenImageCount = 0;
    BuildMruMenu();
}

// The temporary folder is emptied, when it is the program's own (made or marked by it); one that holds other
// files is left as it is, and the user is told.
void TMainForm::PrepareTemporaryFolder()
{
    const std::string folder = ConfFile->ToAbsolutePath(ConfFile->GetTemporaryFolder());
    std::string error;
    switch (::PrepareTemporaryFolder(folder, error)) {
    case TemporaryFolderStart::Emptied:
        break;
    case TemporaryFolderStart::NotOurs:
        Messages().warning(UiText(9203, "The temporary folder %1 holds files KX_Viewer did not make: it is not emptied. Choose a new or empty folder in the Preferences.", {folder}));
        break;
    case TemporaryFolderStart::Failed:
        Messages().warning(UiText(9202, "The temporary folder %1 cannot be prepared: %2", {folder, error}));
        break;
    }
}

// The shut-down steps, in their fixed order; settings need no saving (every setter writes at once).
void TMainForm::FormClose()
{
    AppClosing = true;
    EndSession(); // the session row of tbl_log closes, whether or not one was opened
    SaveDockingLayout();
    StopJobsAtShutDown(); // jobs still running end here, and their last lines still reach the log
    LogFile::instance().stop();
}

void TMainForm::closeEvent(QCloseEvent* event)
{
    if (!m_loginLeft) // after the login box was left the program ends without the shut-down steps
        FormClose();
    event->accept();
}
