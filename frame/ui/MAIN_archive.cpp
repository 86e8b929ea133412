// Archiving the active image and removing it from the archive (the local archive TLocalDB). The image is
// known to the archive by its SOP Instance UID, which the image's header editor reads.
#include "archive/core/uLocalDB.h"
#include "frame/core/uConfigFile.h"
#include "frame/core/uFunctions.h"
#include "frame/ui/MAIN.h"
#include "imageview/qt/WaitCursor.h"
#include "imageview/ui/uPreview.h"
#include "platform/MessageSink.h"

int32_t TMainForm::ArchiveImage(const std::string& path, const std::string& sopInstanceUid)
{
    if (!m_localDb)
        return -1;
    WaitCursor wait;
    int32_t id = m_localDb->FindImageBySopInstanceUid(sopInstanceUid);
    if (id <= 0)
        id = m_localDb->ImportDicomFile(path, false);
    // The image's operations and drawings are stored under the id (TLocalDB.SaveGraphicFilters, SaveDrawObjects).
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
    // The image's drawings and operations go first (TLocalDB.DeleteDrawObjects, DeleteGraphicFilters).
    m_localDb->DeleteImage(path);
    ConfFile->RemoveMru(path);
    BuildMruMenu();
    if (TPreview* basket = PreviewBasket(); basket && !basket->IsEmpty())
        basket->RemoveFile(path);
}
