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

int32_t TMainForm::ArchiveImage(const std::string& path, const std::string& sopInstanceUid)
{
    if (!m_localDb)
        return -1;
    WaitCursor wait;
    int32_t id = m_localDb->FindImageBySopInstanceUid(sopInstanceUid);
    if (id <= 0)
        id = m_localDb->ImportDicomFile(path, false);
    if (id < 0)
        Messages().warning(UiText(9206, "The file %1 was not archived: %2", {path, m_localDb->LastImportProblem()}));
    return id;
}

void TMainForm::RemoveImageFromArchive(const std::string& path, const std::string& sopInstanceUid)
{
    if (!m_localDb)
        return;
    WaitCursor wait;
    int32_t id = m_localDb->FindImageBySopInstanceUid(sopInstanceUid);
    if (id <= 0) {
        Messages().warning(ConfFile->LangText(1029));
        return;
    }
    if (!Messages().confirm(ConfFile->LangText(1019)))
        return;
    m_localDb->DeleteDrawObjects(id);
    m_localDb->DeleteGraphicFilters(id);
    m_localDb->DeleteImage(path);
    ConfFile->RemoveMru(path);
    BuildMruMenu();
    if (TPreview* basket = PreviewBasket(); basket && !basket->IsEmpty())
        basket->RemoveFile(path);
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
            Messages().information(ConfFile->LangText(9353));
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
