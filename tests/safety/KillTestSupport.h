#pragma once
// What the tests that kill the program share: what an archive holds, row by row and file by file.
#include <map>
#include <string>
#include <vector>

namespace kxtest {

// The archive of a program folder as it lies on disk.
struct ArchiveOnDisk {
    std::string integrity;                    // PRAGMA integrity_check
    std::vector<std::string> rowsWithoutFile; // images whose file is not in the images folder
    std::vector<std::string> attributesWithoutImage; // attribute rows whose image row is gone (their ids)
    std::vector<std::string> filesWithoutRows; // files of the images folder no image names (not temporary ones)
    std::vector<std::string> temporaryFiles;   // copies under a temporary name (".kx-...", "....tmp")
    std::map<std::string, std::vector<std::string>> namesOfInstance; // SOP Instance UID -> the images' names
    size_t images = 0;
};
// Reads the archive of the program folder `folder` (ending in '/') through a connection of its own.
ArchiveOnDisk archiveOnDisk(const std::string& folder);

} // namespace kxtest
