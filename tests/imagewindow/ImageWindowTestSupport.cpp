/*
 * Points the program's global folder and configuration at a scratch copy for the image-window
 * tests. It shows an MDI area, opens image windows into it and reads status-bar panels, pumping
 * events after each change so tests see its effect.
 */
#include "tests/imagewindow/ImageWindowTestSupport.h"

#include "frame/core/uFunctions.h"
#include "imageview/ui/PanelStatusBar.h"

#include <QApplication>

namespace kxtest {

ProgramSettings::ProgramSettings()
{
    AppFolder = folder.folder();
    conf = std::make_unique<TConfFile>(AppFolder);
    ConfFile = conf.get();
    ConfFile->LoadLanguage();
}

ProgramSettings::~ProgramSettings()
{
    // Cleared before conf is destroyed, so the global never points at a freed configuration.
    ConfFile = nullptr;
    AppFolder.clear();
}

MdiHost::MdiHost()
{
    area.resize(1400, 1000);
    area.show();
    area.activateWindow();
    QApplication::processEvents();
}

TDicomImage* MdiHost::open(const std::string& path)
{
    auto* image = new TDicomImage(messages);
    QMdiSubWindow* frame = area.addSubWindow(image);
    image->setWindowTitle(QString::fromStdString(path));
    frame->show();
    image->setDCMfilename(QString::fromStdString(path));
    // Lets the load's queued events run before the caller checks the window.
    QApplication::processEvents();
    return image;
}

QMdiSubWindow* MdiHost::frameOf(TDicomImage* image)
{
    return qobject_cast<QMdiSubWindow*>(image->parentWidget());
}

QString statusText(TDicomImage* image, int panel)
{
    return image->findChild<PanelStatusBar*>("StatusBar")->panelText(panel);
}

} // namespace kxtest
