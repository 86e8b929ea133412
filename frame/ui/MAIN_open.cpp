// Opening files: images in new image windows, with their header editors (MAIN_editor.cpp; DICOMDIR browsers:
// MAIN_dicomdir.cpp).
#include "archive/ui/uDicomEditor.h"
#include "platform/UiText.h"
#include "frame/core/uConfigFile.h"
#include "frame/core/uFunctions.h"
#include "frame/core/uMessages.h"
#include "frame/ui/MAIN.h"
#include "frame/qt/OpenWindowList.h"
#include "imageview/ui/uDicomImage.h"
#include "imageview/qt/PathString.h"
#include "imageview/ui/uGraphicFilters.h"

#include "platform/MessageSink.h"

#include <QMdiArea>
#include <QMdiSubWindow>

#include <filesystem>

int TMainForm::OpenImageFile(const std::string& path)
{
    // The path leaves the recent list first, so a file that fails to open drops out of it. Only a
    // successful open adds it back, at the end. Each failure warns the user and returns -1;
    // success returns 0.
    ConfFile->RemoveMru(path);
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) {
        Messages().warning(UiText(6015, "The file does not exist."));
        return -1;
    }
    MakeHiddenToolWindow(ToolWindow::DrawingChronology);
    MakeHiddenToolWindow(ToolWindow::GraphicFilters);
    PressNoToolButton();

    auto* image = new TDicomImage(Messages());
    image->SetPauseAction(act("actPlayerPause"));
    QMdiSubWindow* frame = m_mdi->addSubWindow(image);
    // Only the first image window is placed at the top-left corner of the MDI area.
    if (m_mdi->subWindowList().size() == 1)
        frame->move(0, 0);
    image->setWindowTitle(PathToQString(path));
    frame->show();
    image->setDCMerrorRead(true); // a file that cannot be shown clears it and keeps the cause for this message
    image->setDCMfilename(PathToQString(path));
    if (!image->DCMerrorRead()) {
        const std::string cause = image->LoadRefusalCause();
        frame->close();
        delete frame;
        Messages().warning(UiText(6005, "The file holds no image that can be shown.") + (cause.empty() ? std::string() : "\n\n" + cause));
        return -1;
    }
    if (!IsImageFile(path) && OpenHeaderEditor(path, false))
        ScanRegionsOf(*image);
    CalibrateOpenedImage(*image, path);
    const int32_t archiveId = RestoreArchivedImage(*image, path);
    // The activation message is sent explicitly, so the tool bars, region menu and tool windows
    // follow the new image just as they do when the user switches windows.
    SendMessageToMain(WM_IMAGE_ACTIVATED);
    BindGraphicFilters(*image);
    OpenImageCount = static_cast<int32_t>(ImageWindows().size());
    EchoImageOpened(image);
    // Stored frame operations are replayed only for an image found in the archive (id above 0).
    if (TGraphicFilters* filters = GraphicFiltersWindow(); filters && archiveId > 0)
        filters->ReplayFrameOperations(1);
    ConfFile->AddMru(QStringToPath(image->windowTitle()));
    BuildMruMenu();
    return 0;
}

TDicomImage* TMainForm::ActiveImage() const
{
    // currentSubWindow still returns the last active window while the main window itself is
    // inactive. The result is null when there is no window or its widget is not an image.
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

