/*
 * Keeps one program-wide catalogue in a function-local static, replaced by OpenOrganizeDB or
 * CreateOrganizeDB and dropped by CloseOrganizeDB, while OrganizeDB hands out a non-owning pointer
 * to it. ImportXml reads a header listing, then finds or inserts the file's row and rewrites its
 * attribute rows in one transaction. FindFolderByTag maps a header value back to a recorded copy's
 * path, climbs folders by level and keeps only a folder inside the destination, checked by
 * IsInsideFolder. The small path helpers split text on '/' only.
 */
#include "archive/core/uOrganizeDB.h"

#include "archive/core/DicomXml.h"
#include "imagefiles/DicomTags.h"
#include "frame/core/uFunctions.h"
#include "platform/FileIo.h"

#include <filesystem>
#include <memory>
#include <stdexcept>

namespace fs = std::filesystem;

namespace {

// Ownership stays in this static; every caller reaches the one catalogue through here, and it is
// empty until the first open.
std::unique_ptr<TOrganizeDB>& catalogueInUse()
{
    static std::unique_ptr<TOrganizeDB> catalogue;
    return catalogue;
}

// The folder part of a path, with its trailing '/'; empty when it has none.
std::string folderOf(const std::string& path)
{
    // Example: "a/b/c.dcm" gives "a/b/"; "c.dcm" gives "".
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// The parent of a folder that ends in '/', with its trailing '/'; empty when it has none.
std::string parentOf(const std::string& folder)
{
    if (folder.size() < 2)
        return {};
    // Drops the trailing '/' and takes that text's folder: "a/b/" becomes "a/"; "b/" becomes "".
    return folderOf(folder.substr(0, folder.size() - 1));
}

fs::path normalAbsolute(const std::string& path)
{
    std::error_code ec;
    fs::path p = fs::absolute(path, ec);
    // When the absolute form cannot be made, the path is compared as given, still normalized, so
    // "a/./b/../c" matches "a/c".
    if (ec)
        p = path;
    return p.lexically_normal();
}

} // namespace

// m_db is built from m_destination, which works only because m_destination is declared before
// m_db.
TOrganizeDB::TOrganizeDB(const std::string& destinationFolder)
    : m_destination(AddTrailingBackslash(destinationFolder)), m_db(m_destination + kOrganizeCatalogueName)
{
}

int32_t TOrganizeDB::GetOrAddFile(const std::string& path)
{
    // When a path has several rows, the lowest id is the one used.
    SqliteStatement find = m_db.prepare("SELECT id FROM tbl_iod WHERE name = ? ORDER BY id LIMIT 1");
    find.bind(1, path);
    if (find.step())
        return find.intAt(0);
    m_db.prepare("INSERT INTO tbl_iod (name) VALUES (?)").bind(1, path).run();
    return static_cast<int32_t>(m_db.lastInsertRowId());
}

void TOrganizeDB::AddAttribute(int32_t fileId, const std::string& tag, const std::string& value,
                               const std::string& name, const std::string& len, const std::string& vm,
                               const std::string& vr)
{
    SqliteStatement insert = m_db.prepare(
        "INSERT INTO tbl_iod_attribute (group_number, element_number, vr, vm, len, name, value, id_iod) "
        "VALUES (?, ?, ?, ?, ?, ?, ?, ?)");
    insert.bind(1, TagGroup(tag)).bind(2, TagElement(tag)).bind(3, vr).bind(4, vm).bind(5, len);
    insert.bind(6, name).bind(7, value).bind(8, fileId);
    insert.run();
}

int32_t TOrganizeDB::ImportXml(const std::string& path, const std::string& xmlFile)
{
    std::string error;
    const std::optional<std::vector<DicomXmlElement>> elements = ReadDicomXmlElements(xmlFile, error, DicomXmlScope::TopLevel);
    // Returns before the transaction starts, so nothing is written and m_lastId keeps its value.
    if (!elements || elements->empty())
        return -1;
    SqliteTransaction transaction(m_db);
    const int32_t id = GetOrAddFile(path);
    // A file organized again is recorded anew: its rows replace the ones of its earlier copy.
    m_db.prepare("DELETE FROM tbl_iod_attribute WHERE id_iod = ?").bind(1, id).run();
    for (const DicomXmlElement& e : *elements)
        AddAttribute(id, e.tag, e.value, e.name, e.len, e.vm, e.vr);
    // Reached only when every attribute row went in; the delete and inserts belong to this one
    // transaction.
    transaction.commit();
    // Set after the commit, so a failed import never becomes the last file.
    m_lastId = id;
    return id;
}

std::optional<std::string> TOrganizeDB::RecordedSopInstanceUid(const std::string& path)
{
    SqliteStatement file = m_db.prepare("SELECT id FROM tbl_iod WHERE name = ? ORDER BY id LIMIT 1");
    file.bind(1, path);
    if (!file.step())
        return std::nullopt;
    SqliteStatement uid = m_db.prepare("SELECT value FROM tbl_iod_attribute WHERE id_iod = ? AND group_number = ? "
                                       "AND element_number = ? ORDER BY id LIMIT 1");
    uid.bind(1, file.intAt(0)).bind(2, GroupText(tags::SopInstanceUid)).bind(3, ElementText(tags::SopInstanceUid));
    // An empty string here means the copy is recorded but has no UID row; nullopt above means no
    // copy is recorded.
    return uid.step() ? uid.textAt(0) : std::string();
}

void TOrganizeDB::AddTemplateOption(const std::string& option, const std::string& value)
{
    m_db.prepare("INSERT INTO tbl_folder_template (\"option\", value) VALUES (?, ?)").bind(1, option).bind(2, value).run();
}

bool TOrganizeDB::HasTemplateOption(const std::string& option)
{
    SqliteStatement find = m_db.prepare("SELECT 1 FROM tbl_folder_template WHERE \"option\" = ? LIMIT 1");
    find.bind(1, option);
    return find.step();
}

std::string TOrganizeDB::GetTemplateValue(const std::string& option)
{
    SqliteStatement find =
        m_db.prepare("SELECT value FROM tbl_folder_template WHERE \"option\" = ? ORDER BY id LIMIT 1");
    find.bind(1, option);
    return find.step() ? find.textAt(0) : std::string();
}

bool TOrganizeDB::HasTemplate()
{
    return m_db.prepare("SELECT 1 FROM tbl_folder_template LIMIT 1").step();
}

std::string TOrganizeDB::FindFolderByTag(const std::string& group, const std::string& element,
                                         const std::string& value, int level)
{
    // A level outside 1 to 3 finds nothing.
    if (value.empty() || level < 1 || level > 3)
        return {};
    SqliteStatement find = m_db.prepare(
        "SELECT f.name FROM tbl_iod_attribute a JOIN tbl_iod f ON f.id = a.id_iod "
        "WHERE a.group_number = ? COLLATE NOCASE AND a.element_number = ? COLLATE NOCASE "
        "AND a.value = ? COLLATE NOCASE ORDER BY a.id");
    find.bind(1, group).bind(2, element).bind(3, value);
    while (find.step()) {
        std::string folder = folderOf(find.textAt(0));
        // Climbs 3 - level times: for "/d/P/S/R/x.dcm", level 3 keeps "/d/P/S/R/", level 2 gives
        // "/d/P/S/" and level 1 gives "/d/P/". The climb stops if the folder runs out.
        for (int up = level; up < 3 && !folder.empty(); ++up)
            folder = parentOf(folder);
        // A recorded copy that lies elsewhere (a moved destination, an edited catalogue) gives no folder.
        if (!folder.empty() && IsInsideFolder(folder, m_destination))
            return folder;
    }
    return {};
}

bool HasOrganizeCatalogue(const std::string& destinationFolder)
{
    std::error_code ec;
    const std::string catalogue = AddTrailingBackslash(destinationFolder) + kOrganizeCatalogueName;
    if (!fs::is_regular_file(catalogue, ec))
        return false;
    const uintmax_t size = fs::file_size(catalogue, ec);
    // A size that cannot be read still counts as a catalogue; only a file known to hold 0 bytes
    // does not.
    return ec || size > 0;
}

bool IsInsideFolder(const std::string& path, const std::string& folder)
{
    const fs::path inner = normalAbsolute(path);
    const fs::path outer = normalAbsolute(folder);
    auto i = inner.begin();
    // Walks the folder's components against the path's. A trailing '/' yields a final empty
    // component: "/d/" iterates as "/", "d", "". A path equal to the folder also counts as inside.
    for (auto o = outer.begin(); o != outer.end(); ++o, ++i) {
        if (o->empty() && std::next(o) == outer.end())
            break; // the trailing separator of the folder
        if (i == inner.end() || *i != *o)
            return false;
    }
    return true;
}

TOrganizeDB* OrganizeDB()
{
    return catalogueInUse().get();
}

TOrganizeDB& OpenOrganizeDB(const std::string& destinationFolder)
{
    // The old catalogue closes before the new one opens; if the constructor throws, none is left
    // in use.
    catalogueInUse().reset();
    catalogueInUse() = std::make_unique<TOrganizeDB>(destinationFolder);
    return *catalogueInUse();
}

TOrganizeDB& CreateOrganizeDB(const std::string& destinationFolder)
{
    // The catalogue in use is closed before the copy may overwrite its file; if the copy fails,
    // none is left in use.
    catalogueInUse().reset();
    std::string error;
    if (!CopyFileAtomically(AppFolder + kOrganizeCatalogueName,
                            AddTrailingBackslash(destinationFolder) + kOrganizeCatalogueName, error))
        throw std::runtime_error(error);
    return OpenOrganizeDB(destinationFolder);
}

void CloseOrganizeDB()
{
    catalogueInUse().reset();
}
