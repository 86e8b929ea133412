#include "archive/core/ArchiveSizeInfo.h"

#include "frame/core/SqliteDb.h"
#include "frame/core/uFunctions.h"

int64_t ArchiveSizeMiB(const std::string& imagesFolderPath)
{
    int64_t total = 0;
    FolderSizeOf(imagesFolderPath, total);
    return total / 1048576;
}

std::string NextBackupMediaId()
{
    SqliteDb db(AppFolder + "KX_Viewer.s3db", SqliteDb::Access::ReadOnly);
    SqliteStatement q = db.prepare("SELECT last_media_id FROM tbl_system ORDER BY id LIMIT 1");
    if (!q.step())
        return {};
    return std::to_string(q.int64At(0) + 1);
}
