/*
 * Turns the byte total from FolderSizeOf into whole MiB, rounded down: 1572864 bytes gives 1.
 */
#include "archive/core/ArchiveSizeInfo.h"

#include "frame/core/uFunctions.h"

int64_t ArchiveSizeMiB(const std::string& imagesFolderPath)
{
    int64_t total = 0;
    FolderSizeOf(imagesFolderPath, total);
    return total / 1048576;
}
