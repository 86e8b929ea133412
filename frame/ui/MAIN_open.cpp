// Opening files: images in new image windows, header editors and DICOMDIR browsers with their lists.
#include "frame/core/uConfigFile.h"
#include "frame/core/uFunctions.h"
#include "frame/ui/MAIN.h"
#include "frame/ui/MAIN_OpenWindowList.h"

#include "platform/MessageSink.h"

#include <QMdiArea>
#include <QMdiSubWindow>

#include <filesystem>

int TMainForm::OpenImageFile(const std::string& path)
{
    ConfFile->RemoveMru(path);
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) {
        Messages().warning(ConfFile->LangText(6015));
        return -1;
    }
    return -1; // TDicomImage shows the file
}

QMdiSubWindow* TMainForm::ActiveImageFrame() const
{
    return m_mdi->activeSubWindow();
}

QWidget* TMainForm::GetActiveDicomEditor() const
{
    QMdiSubWindow* active = ActiveImageFrame();
    return active ? m_headerEditors->FirstWithCaption(active->widget()->windowTitle()) : nullptr;
}

void TMainForm::OpenHeaderEditor(const std::string& path) {} // TDicomEditor: made, listed, its header loaded

void TMainForm::OpenDicomdirBrowser(const std::string& path, const std::string& baseFolder) {} // TDicomdirLocal
