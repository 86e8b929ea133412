/*
 * Reads a program folder's archive as it lies on disk: the database's integrity, each image row
 * against the images folder, attribute rows left without an image, and leftover or temporary
 * files.
 */
#include "tests/safety/KillTestSupport.h"

#include "frame/core/SqliteDb.h"

#include <algorithm>
#include <filesystem>
#include <set>

namespace fs = std::filesystem;

namespace kxtest {

ArchiveOnDisk archiveOnDisk(const std::string& folder)
{
    ArchiveOnDisk a;
    // folder must end in '/', since file names are appended to it directly.
    SqliteDb db(folder + "KX_Viewer.s3db");
    SqliteStatement check = db.prepare("PRAGMA integrity_check");
    // Each integrity_check row is joined by a newline; a sound database gives the single row "ok".
    while (check.step())
        a.integrity += (a.integrity.empty() ? "" : "\n") + check.textAt(0);
    const std::string images = folder + "images/";
    std::set<std::string> named;
    // For each image, only the lowest-id 0008,0018 attribute is read. A UID archived twice
    // therefore collects two names.
    SqliteStatement rows = db.prepare(
        "SELECT i.name, (SELECT value FROM tbl_iod_attribute a WHERE a.id_iod = i.id AND a.group_number = '0008' "
        "AND a.element_number = '0018' ORDER BY a.id LIMIT 1) FROM tbl_iod i ORDER BY i.id");
    while (rows.step()) {
        const std::string name = rows.textAt(0);
        ++a.images;
        named.insert(name);
        a.namesOfInstance[rows.textAt(1)].push_back(name);
        std::error_code ec;
        if (!fs::is_regular_file(images + name, ec))
            a.rowsWithoutFile.push_back(name);
    }
    SqliteStatement orphans = db.prepare(
        "SELECT id FROM tbl_iod_attribute WHERE id_iod NOT IN (SELECT id FROM tbl_iod) ORDER BY id LIMIT 20");
    while (orphans.step())
        a.attributesWithoutImage.push_back(orphans.textAt(0));
    std::error_code ec;
    // If the images folder is missing, ec is set and the loop does not run.
    for (fs::directory_iterator it(images, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        // Temporary names are listed apart and never counted as files without rows.
        if (name.starts_with(".kx-") || name.ends_with(".tmp"))
            a.temporaryFiles.push_back(name);
        else if (!named.count(name))
            a.filesWithoutRows.push_back(name);
    }
    std::sort(a.temporaryFiles.begin(), a.temporaryFiles.end());
    std::sort(a.filesWithoutRows.begin(), a.filesWithoutRows.end());
    return a;
}

} // namespace kxtest
