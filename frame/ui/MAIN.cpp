#include "frame/ui/MAIN.h"

#include "frame/core/LogFile.h"
#include "frame/core/uConfigFile.h"
#include "frame/core/uFunctions.h"
#include "frame/ui/QtGuiDispatcher.h"

#include <QCloseEvent>
#include <QMdiArea>

TMainForm::TMainForm(QWidget* parent) : QMainWindow(parent)
{
    setObjectName("MainForm");
    setWindowTitle("KX_Viewer");
    m_mdi = new QMdiArea(this);
    m_mdi->setBackground(Qt::black);
    setCentralWidget(m_mdi);
    resize(1024, 768);
    FormCreate();
}

TMainForm::~TMainForm() = default;

// The start-up steps, in their fixed order.
void TMainForm::FormCreate()
{
    GraphicFiltersOpen = false;
    ConfFile->LoadLanguage();
    // Archive object TLocalDB over the localdb-images-folder setting and "KX_Viewer.s3db"; calibration object.
    LogFile::instance().start(AppFolder + "KX_Viewer.log", "KX_Viewer", KX_VERSION);
    // Empty lists of the open DICOMDIR browsers and header editors.
    // Reopen the flagged tool windows: basket, archive search, dictionary, network, operations, echo, chronology.
    // Restore the docking layout from KX_Viewer.ini, "DockingLayout".
    // Export menu; disable the tools, standard, player and ultrasound-region tool bars.
    // Captions and hints from the text table.
    // Restart the idle timeout, create the about and login box, run the login (leaving it ends the program).
    // Help file: AppFolder + text 4006.
    // Print queue.
    EmptyFolder(ConfFile->ToAbsolutePath(ConfFile->GetTemporaryFolder())); // what cannot go stays
    // Archive-size check of the automatic backup.
    OpenImageCount = 0;
    // Recent-files menu.
}

// The shut-down steps, in their fixed order; settings need no saving (every setter writes at once).
void TMainForm::FormClose()
{
    AppClosing = true;
    // Close the session row of tbl_log.
    // Save the docking layout to KX_Viewer.ini, "DockingLayout".
    StopJobsAtShutDown(); // jobs still running end here, and their last lines still reach the log
    LogFile::instance().stop();
}

void TMainForm::closeEvent(QCloseEvent* event)
{
    FormClose();
    event->accept();
}
