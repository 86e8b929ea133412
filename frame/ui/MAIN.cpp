#include "frame/ui/MAIN.h"

#include "frame/core/LogFile.h"
#include "frame/core/uConfigFile.h"
#include "frame/core/uFunctions.h"
#include "frame/ui/QtGuiDispatcher.h"
#include "frame/ui/QtMessageSink.h"
#include "imageview/ui/uDicomImage.h"

#include <QCloseEvent>
#include <QMdiArea>
#include <QMdiSubWindow>

#include <filesystem>

TMainForm::TMainForm(QWidget* parent)
    : QMainWindow(parent), m_ownMessages(std::make_unique<QtMessageSink>(this)), m_messages(m_ownMessages.get())
{
    setObjectName("MainForm");
    setWindowTitle("KX_Viewer");
    m_mdi = new QMdiArea(this);
    m_mdi->setBackground(Qt::black);
    setCentralWidget(m_mdi);
    resize(1024, 768);
    SetMainMessageReceiver(this);
    FormCreate();
}

TMainForm::~TMainForm()
{
    // The image windows go after this part of the window: from now on their messages reach nobody.
    if (MainMessageReceiver() == this)
        SetMainMessageReceiver(nullptr);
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

TDicomImage* TMainForm::ActiveImage() const
{
    QMdiSubWindow* active = m_mdi->currentSubWindow();
    return active ? qobject_cast<TDicomImage*>(active->widget()) : nullptr;
}

QList<TDicomImage*> TMainForm::ImageWindows() const
{
    QList<TDicomImage*> images;
    for (QMdiSubWindow* sub : m_mdi->subWindowList())
        if (auto* image = qobject_cast<TDicomImage*>(sub->widget()))
            images.push_back(image);
    return images;
}

int TMainForm::OpenImageFile(const std::string& path)
{
    ConfFile->RemoveMru(path);
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) {
        Messages().warning(ConfFile->LangText(6015));
        return -1;
    }
    // The drawing chronology and the image-operation window are made here (hidden) when absent, and the
    // no-tool button is pressed.
    auto* image = new TDicomImage(Messages());
    QMdiSubWindow* frame = m_mdi->addSubWindow(image);
    if (m_mdi->subWindowList().size() == 1)
        frame->move(0, 0);
    image->setWindowTitle(QString::fromStdString(path));
    frame->show();
    image->setDCMerrorRead(true); // a file that cannot be shown clears it instead of the engine's message
    image->setDCMfilename(QString::fromStdString(path));
    if (!image->DCMerrorRead()) {
        frame->close();
        delete frame;
        Messages().warning(ConfFile->LangText(6005));
        return -1;
    }
    // The header editor of the file, the ultrasound region and the archived drawings and operations come here.
    SendMessageToMain(WM_IMAGE_ACTIVATED);
    // The image-operation window is bound to the new image here.
    OpenImageCount = static_cast<int32_t>(ImageWindows().size());
    // The echocardiography window is bound here; archived operations are replayed on frame 1.
    ConfFile->AddMru(image->windowTitle().toStdString());
    return 0;
}
