// The archive's search by header values and its backups: the choice of the images of the next backup medium
// and the record of a medium once made.
#include "archive/core/uLocalDB.h"
#include "platform/UiText.h"

#include "frame/core/ConversionError.h"
#include "frame/core/uConfigFile.h"
#include "frame/core/uFunctions.h"
#include "platform/FileIo.h"
#include "platform/Numbers.h"

#include <algorithm>
#include <filesystem>
#include <set>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// The comparison each operator stands for; the value is always a bound parameter.
const char* comparisonOf(const std::string& op)
{
    // An operator is matched exactly, with no trimming or case folding; "~" is the only one that
    // becomes LIKE, and each fragment ends in the single placeholder its value is bound to.
    static const std::pair<const char*, const char*> kOperators[] = {
        {"=", "= ?"}, {"<", "< ?"}, {"<=", "<= ?"}, {">=", ">= ?"}, {">", "> ?"}, {"~", "LIKE ?"}};
    for (const auto& [name, sql] : kOperators)
        if (op == name)
            return sql;
    // Any other operator gets no fragment, and searchStatement throws SearchOperatorError for it
    // before anything is prepared.
    return nullptr;
}

// The query of a search over `count` filters: one attribute row per filter, joined on the image.
std::string searchQuery(size_t count)
{
    // Each filter joins its own alias of the attribute table, so an image is selected only when
    // every filter is met by some row of its own; for count 2 the joins are a0 and a1, both on
    // i.id. With count 0 nothing is joined and every image is selected once.
    std::string sql = "SELECT i.id, i.name, i.storaged, i.media_id FROM tbl_iod i";
    for (size_t k = 0; k < count; ++k) {
        std::string a = "a" + std::to_string(k);
        sql += " JOIN tbl_iod_attribute " + a + " ON " + a + ".id_iod = i.id";
    }
    return sql;
}

// The size of the file `name` in the folder: a regular file's size, else 0. The name is taken as it stands
// (no wildcard).
int64_t plainFileSize(const std::string& path)
{
    std::error_code ec;
    // symlink_status does not follow a link, so a link, even one to a regular file, counts as 0
    // bytes, as does a missing file or any error.
    fs::file_status status = fs::symlink_status(path, ec);
    if (ec || !fs::is_regular_file(status))
        return 0;
    auto size = fs::file_size(path, ec);
    return ec ? 0 : static_cast<int64_t>(size);
}

// The backup folder made absolute, ending in '/'; empty when the setting is empty.
std::string backupFolder()
{
    // Without a configuration there is no backup folder, and MarkBackupDone then deletes nothing.
    if (!ConfFile)
        return {};
    std::string folder = ConfFile->ToAbsolutePath(ConfFile->GetLocalDbBackupFolder());
    if (folder.empty())
        return {};
    // A relative setting is joined onto AppFolder as plain text.
    if (!fs::path(folder).is_absolute())
        folder = AppFolder + folder;
    return AddTrailingBackslash(folder);
}

} // namespace

bool IsPlainFileName(const std::string& name)
{
    // These checks keep folder + name one entry directly inside that folder: no separator, no "."
    // or "..", and no NUL that would cut the path short at the system call.
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos
        && name.find('\0') == std::string::npos;
}

void TLocalDB::AddFilter(const std::string& group, const std::string& element, const std::string& op,
    const std::string& value)
{
    // Filters accumulate until ClearFilters; Search and CountHits join all of them with AND.
    m_filters.push_back({group, element, op, value});
}

void TLocalDB::ClearFilters()
{
    // Results and retrieve problems go with the filters, so nothing of an earlier search remains.
    m_filters.clear();
    m_results.clear();
    m_retrieveProblems.clear();
}

SqliteStatement TLocalDB::searchStatement(const std::vector<TFilter>& filters)
{
    std::string conditions;
    for (size_t k = 0; k < filters.size(); ++k) {
        const char* comparison = comparisonOf(filters[k].Operator);
        if (!comparison)
            throw SearchOperatorError(UiText(9552, "'%1' is not a search operator", {filters[k].Operator}));
        std::string a = "a" + std::to_string(k);
        // Each filter adds three placeholders, group, element and value, in the order the loop
        // below binds them; group and element numbers match regardless of letter case.
        conditions += std::string(k == 0 ? " WHERE " : " AND ") + a + ".group_number = ? COLLATE NOCASE AND " + a
            + ".element_number = ? COLLATE NOCASE AND " + a + ".value " + comparison;
    }
    SqliteStatement q = m_db.prepare(searchQuery(filters.size()) + conditions + " ORDER BY i.id");
    // SQLite placeholders count from 1.
    int index = 1;
    for (const TFilter& f : filters) {
        q.bind(index++, f.Group);
        q.bind(index++, f.Element);
        // "~" wraps the value in %, so it matches anywhere in the attribute value; a % or _ inside
        // the value still acts as a LIKE wildcard.
        q.bind(index++, f.Operator == "~" ? "%" + f.Value + "%" : f.Value);
    }
    return q;
}

int32_t TLocalDB::CountHits()
{
    SqliteStatement q = searchStatement(m_filters);
    int32_t hits = 0;
    // Rows are counted, not images: an image that meets a filter through two attribute rows counts
    // twice, just as in Search.
    while (q.step())
        ++hits;
    return hits;
}

TLocalDB::ChangeHandle TLocalDB::WatchChanges(std::function<void()> changed)
{
    // The caller's handle alone keeps the callback alive; m_watchers holds only weak references,
    // so dropping the handle ends the watch.
    auto handle = std::make_shared<std::function<void()>>(std::move(changed));
    // Expired watchers are pruned only when a new one registers.
    std::erase_if(m_watchers, [](const auto& watcher) { return watcher.expired(); });
    m_watchers.push_back(handle);
    return handle;
}

void TLocalDB::changed()
{
    // A watcher may go, or another come, while they are told.
    const std::vector<std::weak_ptr<std::function<void()>>> watchers = m_watchers;
    for (const auto& watcher : watchers)
        if (const auto told = watcher.lock())
            (*told)();
}

int32_t TLocalDB::Search()
{
    m_results.clear();
    m_retrieveProblems.clear();
    SqliteStatement q = searchStatement(m_filters);
    struct Hit {
        int64_t id;
        std::string name;
        int64_t storaged;
        int32_t mediaId;
    };
    std::vector<Hit> images;
    int32_t hits = 0;
    // The query orders by i.id, so the rows of one image are adjacent and only its first is kept;
    // rows with ids 5, 5, 7 give hits 3 and two images.
    while (q.step()) {
        ++hits;
        int64_t id = q.int64At(0);
        if (images.empty() || images.back().id != id)
            images.push_back({id, q.textAt(1), q.int64At(2), q.intAt(3)});
    }
    const bool searchMedia = ConfFile && ConfFile->GetLocalDbSearchMedia();
    for (const Hit& image : images) {
        // storaged 0 (MarkBackupDone sets 1) means the file was never moved to a medium, so it is
        // a result as it stands.
        if (image.storaged <= 0) {
            m_results.push_back(image.name);
            continue;
        }
        // A backed-up image is skipped silently unless media search is on, a Retriever is set and
        // its name is plain.
        if (!searchMedia || !Retriever || !IsPlainFileName(image.name))
            continue;
        TRetrieveAnswer answer = Retriever(RetrieveFolder, image.name, image.mediaId);
        // Any Result other than 1 skips the image without a problem text.
        if (answer.Result != 1)
            continue;
        // The folder answered is handed to the next Retriever call.
        RetrieveFolder = answer.Folder;
        // Only an image that is back in the images folder is a result; one that is not is named, with its medium.
        std::string problem = retrieveFile(AddTrailingBackslash(answer.Folder), image.name, image.mediaId);
        if (problem.empty())
            m_results.push_back(image.name);
        else
            m_retrieveProblems.push_back(std::move(problem));
    }
    return hits;
}

std::string TLocalDB::retrieveFile(const std::string& folder, const std::string& name, int32_t mediaId)
{
    const std::string from = folder + name, to = GetImagesFolderPath() + name;
    std::error_code ec;
    if (!fs::is_regular_file(from, ec))
        return UiText(9733, "The file %1 is not on backup medium %2 (folder %3).",
            {name, std::to_string(mediaId), folder});
    // If the two paths cannot be compared, equivalent gives false and the copy is tried.
    if (fs::equivalent(from, to, ec))
        return {}; // the archived file itself
    std::string error;
    if (!CopyFileAtomically(from, to, error))
        return UiText(9734, "The file %1 was not retrieved from backup medium %2: %3",
            {name, std::to_string(mediaId), error});
    return {};
}

int64_t TLocalDB::GetArchiveSizeMiB()
{
    int64_t total = 0;
    FolderSizeOf(GetImagesFolderPath(), total);
    // Integer division truncates: 3,000,000 bytes give 2 MiB.
    return total / 1048576;
}

std::string TLocalDB::GetNextMediaId()
{
    SqliteStatement q = m_db.prepare("SELECT last_media_id FROM tbl_system ORDER BY id LIMIT 1");
    // With no system row there is no next medium number, and the empty string says so.
    if (!q.step())
        return {};
    return std::to_string(q.int64At(0) + 1);
}

void TLocalDB::SelectBackupFiles(std::vector<std::string>& list)
{
    const std::string limitText = ConfFile ? ConfFile->GetLocalDbThreshold() : std::string("700");
    int32_t limit = 0;
    if (!TryParseInt32(limitText, limit))
        throw ConversionError::notInteger(limitText);
    // The product is taken in 64 bits: 700 MiB gives 734,003,200 bytes.
    const int64_t capacity = static_cast<int64_t>(limit) * 1048576;
    const std::string folder = GetImagesFolderPath();

    SqliteTransaction transaction(m_db);
    // Cleared inside the same transaction, so the table holds exactly this selection once
    // committed.
    m_db.prepare("DELETE FROM tbl_iod_backup").run();
    SqliteStatement rows = m_db.prepare("SELECT id, name, date_ins, date_last_access, nr_access, media_id "
                                        "FROM tbl_iod WHERE storaged = 0 "
                                        "ORDER BY nr_access ASC, date_last_access ASC, id ASC");
    SqliteStatement insert = m_db.prepare("INSERT INTO tbl_iod_backup "
                                          "(id, name, date_ins, date_last_access, nr_access, media_id) "
                                          "VALUES (?, ?, ?, ?, ?, ?)");
    std::set<std::string> chosen;
    int64_t total = 0;
    while (rows.step()) {
        std::string name = rows.textAt(1);
        // A name that is not a file of the images folder, or one chosen already, is no file of the medium.
        if (!IsPlainFileName(name) || chosen.count(name))
            continue;
        int64_t size = plainFileSize(folder + name);
        // The selection stops at the first file that would reach capacity rather than looking for
        // smaller ones, so the total stays strictly below it: with capacity 100 and total 90, a
        // 10-byte file ends the loop. A missing file counts 0 bytes and is still chosen.
        if (total + size >= capacity)
            break;
        // reset clears the previous row's run so the statement can be bound and run again.
        insert.reset();
        insert.bind(1, rows.int64At(0)).bind(2, name).bind(3, rows.textAt(2)).bind(4, rows.textAt(3));
        insert.bind(5, rows.int64At(4)).bind(6, rows.int64At(5));
        insert.run();
        chosen.insert(name);
        list.push_back(name);
        total += size;
    }
    transaction.commit();
}

void TLocalDB::MarkBackupDone(int32_t mediaId, const std::vector<std::string>* onlyNames)
{
    const std::string backup = backupFolder();
    std::error_code ec;
    // The files deleted are copies in the backup folder; when that is the images folder nothing is deleted.
    const bool mayDelete = !backup.empty() && !fs::equivalent(backup, GetImagesFolderPath(), ec);

    struct Row {
        int64_t id;
        std::string name;
    };
    std::vector<Row> chosen;
    {
        SqliteStatement rows = m_db.prepare("SELECT id, name FROM tbl_iod_backup ORDER BY id");
        while (rows.step()) {
            Row row{rows.int64At(0), rows.textAt(1)};
            // A null onlyNames takes every selected row; otherwise only the rows whose names are
            // listed.
            if (!onlyNames || std::find(onlyNames->begin(), onlyNames->end(), row.name) != onlyNames->end())
                chosen.push_back(std::move(row));
        }
    }
    SqliteTransaction transaction(m_db);
    // No WHERE clause: every system row gets the number, and GetNextMediaId then offers mediaId +
    // 1.
    m_db.prepare("UPDATE tbl_system SET last_media_id = ?").bind(1, mediaId).run();
    SqliteStatement mark = m_db.prepare("UPDATE tbl_iod SET storaged = 1, media_id = ? WHERE id = ?");
    for (const Row& row : chosen) {
        mark.reset();
        mark.bind(1, mediaId).bind(2, row.id).run();
    }
    transaction.commit();
    // The database is updated whether or not any copy is deleted.
    if (!mayDelete)
        return;
    for (const Row& row : chosen)
        if (IsPlainFileName(row.name))
            ::unlink((backup + row.name).c_str()); // a folder of that name stays
}
