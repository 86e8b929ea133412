// Archiving the active image with its operations and drawings, and removing it from the archive (the local
// archive TLocalDB). The image is known to the archive by its SOP Instance UID, which its header gives.
#include "archive/core/uLocalDB.h"
#include "frame/core/uConfigFile.h"
#include "frame/core/uFunctions.h"
#include "frame/ui/MAIN.h"
#include "imageview/qt/PathString.h"
#include "imageview/qt/WaitCursor.h"
#include "imageview/ui/uDicomImage.h"
#include "imageview/ui/uPreview.h"
#include "platform/MessageSink.h"
#include "platform/UiText.h"

#include <filesystem>

int32_t TMainForm::ArchiveImage(const std::string& path, const std::string& sopInstanceUid)
{
    if (!m_localDb)
        return -1;
    WaitCursor wait;
    int32_t id = m_localDb->FindImageBySopInstanceUid(sopInstanceUid);
    // An image the archive holds keeps its file; one whose file has gone from the images folder gets it back.
    if (id > 0) {
        const std::string archived = m_localDb->ArchivedFilePath(id);
        std::error_code ec;
        if (archived.empty() || std::filesystem::exists(std::filesystem::symlink_status(archived, ec)))
            return id;
    }
    const TImportResult imported = m_localDb->ImportFile(path, false);
    if (imported.Kind == TImportResult::NotArchived)
        Messages().warning(imported.Reason);
    return imported.ImageId;
}

void TMainForm::RemoveImageFromArchive(const std::string& path, const std::string& sopInstanceUid)
{
    if (!m_localDb)
        return;
    WaitCursor wait;
    int32_t id = m_localDb->FindImageBySopInstanceUid(sopInstanceUid);
    if (id <= 0) {
        Messages().warning(UiText(1029, "The image is not in the archive."));
        return;
    }
    if (!Messages().confirm(UiText(1019, "Remove the image from the archive?")))
        return;
    // The image the instance finds goes, with the file its row names: the opened file may be one with the
    // same name from elsewhere, and the images folder may hold another patient's file under that name.
    m_localDb->DeleteDrawObjects(id);
    m_localDb->DeleteGraphicFilters(id);
    const std::string archived = m_localDb->RemoveImage(id);
    TPreview* basket = PreviewBasket();
    for (const std::string& gone : {path, archived}) {
        if (gone.empty())
            continue;
        ConfFile->RemoveMru(gone);
        if (basket && !basket->IsEmpty())
            basket->RemoveFile(gone);
    }
    BuildMruMenu();
    SetStatusText(0, QString::fromStdString(UiText(9213, "Removed from the archive: %1", {archived})));
}

// The active image goes into the archive (unless it is there) and its operation and drawing lists are stored
// under its id. Both commands need the current header editor: a picture file, which has none, is not archived.
void TMainForm::actToolsInsDBExecute()
{
    TDicomImage* image = ActiveImage();
    if (!image)
        return;
    try {
        if (!CurrentHeaderEditor())
            return;
        const std::string path = QStringToPath(image->windowTitle());
        const bool archived = m_localDb && m_localDb->FindImageBySopInstanceUid(CurrentSopInstanceUid()) > 0;
        const int32_t id = ArchiveImage(path, CurrentSopInstanceUid());
        if (id <= 0) // ArchiveImage has told why; without an archive the window has said so at start
            return;
        {
            WaitCursor wait;
            m_localDb->SaveGraphicFilters(id, image->FilterList);
            m_localDb->SaveDrawObjects(id, image->DrawList);
        }
        SetStatusText(0, QString::fromStdString(UiText(9650, "Archived: %1", {path})));
        // An image the archive held already keeps its file there; its drawings and operations are now the ones
        // shown, the ones stored before are gone: the user is told.
        if (archived)
            Messages().information(UiText(9353, "The image was in the archive already: the drawings and operations archived before were replaced by those shown."));
    } catch (const std::exception& e) {
        Messages().error(e.what());
    }
}

void TMainForm::actToolsDelDBExecute()
{
    TDicomImage* image = ActiveImage();
    if (!image)
        return;
    try {
        if (CurrentHeaderEditor())
            RemoveImageFromArchive(QStringToPath(image->windowTitle()), CurrentSopInstanceUid());
    } catch (const std::exception& e) {
        Messages().error(e.what());
    }
}
