#include "archive/core/uLocalDB.h"

#include "archive/core/DicomXml.h"
#include "archive/core/HeaderRead.h"
#include "frame/core/ConsoleApp.h"
#include "frame/core/LogFile.h"
#include "frame/core/TemporaryFolder.h"
#include "frame/core/uConfigFile.h"
#include "frame/core/uDicomObject.h"
#include "frame/core/uFunctions.h"
#include "imagefiles/DicomTags.h"
#include "platform/FileIo.h"
#include "platform/UiText.h"

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <filesystem>
#include <map>
#include <mutex>
#include <thread>
#include <unistd.h>
#include <utility>

namespace fs = std::filesystem;

namespace {

// The rows of (0008,0018) are selected with the condition of their partial index, written out, so that SQLite
// uses it; the tag has no letters, so its case does not matter.
const char* const kSopInstanceUidOfImage = "SELECT value FROM tbl_iod_attribute "
    "WHERE id_iod = ? AND group_number = '0008' AND element_number = '0018' ORDER BY id LIMIT 1";
const char* const kImageOfSopInstanceUid = "SELECT id_iod FROM tbl_iod_attribute "
    "WHERE value = ? AND group_number = '0008' AND element_number = '0018' ORDER BY id LIMIT 1";

bool isBlank(std::string_view text)
{
    return std::all_of(text.begin(), text.end(), [](unsigned char c) { return c <= ' '; });
}

std::string fileNameOf(const std::string& path)
{
    return fs::path(path).filename().string();
}

// Copies through a temporary file and a rename, so that a failed copy (a full disk) never leaves a cut file in
// place of an archived one. Failures are silent: the retrieval goes on without its copy.
// "The file F was not archived: " and why.
std::string notArchived(const std::string& file, const std::string& why)
{
    return UiText(9206, "The file %1 was not archived: %2", {file, why});
}

bool existsOnDisk(const std::string& path)
{
    std::error_code ec;
    return fs::exists(fs::symlink_status(path, ec));
}

// Two regular files with the same bytes.
bool sameBytes(const std::string& a, const std::string& b)
{
    std::error_code ec;
    if (!fs::is_regular_file(a, ec) || !fs::is_regular_file(b, ec) || fs::file_size(a, ec) != fs::file_size(b, ec))
        return false;
    const std::optional<std::string> left = ReadWholeFile(a), right = ReadWholeFile(b);
    return left && right && *left == *right;
}

const char* const kInsertAttribute =
    "INSERT INTO tbl_iod_attribute (group_number, element_number, vr, vm, len, name, value, id_iod) "
    "VALUES (?, ?, ?, ?, ?, ?, ?, ?)";

int32_t insertAttribute(SqliteDb& db, SqliteStatement& insert, int32_t imageId, const DicomXmlElement& e)
{
    insert.reset();
    insert.bind(1, TagGroup(e.tag)).bind(2, TagElement(e.tag)).bind(3, e.vr).bind(4, e.vm).bind(5, e.len);
    insert.bind(6, e.name).bind(7, e.value).bind(8, imageId);
    insert.run();
    return static_cast<int32_t>(db.lastInsertRowId());
}

// An archive file of 0 bytes (a write that a full disc or a crash cut short) holds nothing: it becomes the
// archive as installed, as an installation makes a missing one. A write-ahead log beside it that holds frames is
// SQLite's to read, and the file is left as it is then. True when it was made afresh.
bool makeEmptyArchiveAfresh(const std::string& path)
{
    std::error_code ec;
    if (!fs::is_regular_file(path, ec) || fs::file_size(path, ec) != 0 || ec)
        return false;
    const uintmax_t logged = fs::file_size(path + "-wal", ec);
    if (!ec && logged > 0)
        return false;
    const std::string installed = AppFolder + kEmptyArchiveName;
    std::string error;
    if (!CopyFileAtomically(installed, path, error))
        throw std::runtime_error(UiText(9829, "The archive %1 is an empty file, and it cannot be made afresh from %2: %3",
                                        {path, installed, error}));
    LogFile::instance().add("The empty archive file " + path + " was made afresh from " + installed);
    return true;
}

} // namespace

TLocalDB::TLocalDB(std::string imagesFolderText, const std::string&)
    : m_imagesFolderText(std::move(imagesFolderText)),
      m_madeAfresh(makeEmptyArchiveAfresh(AppFolder + "KX_Viewer.s3db")),
      m_db(AppFolder + "KX_Viewer.s3db")
{
    // Copies that an import stopped halfway (a kill, a crash) left under their temporary names.
    RemoveStaleTemporaryFiles(GetImagesFolderPath());
}

std::string TLocalDB::GetImagesFolderPath() const
{
    return ImagesFolderPath(m_imagesFolderText);
}

int32_t TLocalDB::GetImageCount()
{
    SqliteStatement q = m_db.prepare("SELECT COUNT(*) AS total FROM tbl_iod");
    return q.step() ? q.intAt("total") : 0;
}

int32_t TLocalDB::LastInsertId(std::string_view table)
{
    return GetLastInsertId(m_db, table);
}

std::optional<int32_t> TLocalDB::findImageByName(const std::string& name)
{
    SqliteStatement q = m_db.prepare("SELECT id FROM tbl_iod WHERE name = ? ORDER BY id LIMIT 1");
    q.bind(1, name);
    if (!q.step())
        return std::nullopt;
    return q.intAt("id");
}

int32_t TLocalDB::GetOrAddImage(const std::string& fileName)
{
    if (std::optional<int32_t> id = findImageByName(fileName))
        return *id;
    SqliteStatement insert = m_db.prepare("INSERT INTO tbl_iod (name, date_ins) VALUES (?, ?)");
    insert.bind(1, fileName).bind(2, LocalTimeText("%d/%m/%Y %H:%M:%S")).run();
    return static_cast<int32_t>(m_db.lastInsertRowId());
}

int32_t TLocalDB::AddAttribute(int32_t imageId, const std::string& tag, const std::string& vr, const std::string& vm,
    const std::string& len, const std::string& name, const std::string& value)
{
    SqliteStatement insert = m_db.prepare(kInsertAttribute);
    return insertAttribute(m_db, insert, imageId, {tag, vr, vm, len, name, value, {}});
}

std::string TLocalDB::archivedSopInstanceUid(int32_t imageId)
{
    SqliteStatement q = m_db.prepare(kSopInstanceUidOfImage);
    q.bind(1, imageId);
    return q.step() ? q.textAt("value") : std::string();
}

std::string TLocalDB::archiveName(const std::string& filePath, const std::string& uid)
{
    const std::string folder = GetImagesFolderPath();
    const fs::path name(fileNameOf(filePath));
    for (int n = 0;; ++n) {
        std::string candidate =
            n == 0 ? name.string() : name.stem().string() + "_" + std::to_string(n) + name.extension().string();
        if (std::optional<int32_t> id = findImageByName(candidate)) {
            if (!uid.empty() && archivedSopInstanceUid(*id) == uid)
                return candidate;
            continue;
        }
        // The file's own name replaces a stray copy of that name; another name must be free on disk, or hold a
        // copy of this very file that an import stopped before its rows (a file without rows is no one's).
        if (n == 0 || !existsOnDisk(folder + candidate) || sameBytes(folder + candidate, filePath))
            return candidate;
    }
}

namespace {

// A header that could not be written into the temporary folder is the import's failure, with its reason.
template <class Convert>
uint32_t convertHeader(const std::string& filePath, Convert&& convert)
{
    try {
        return convert();
    } catch (const EConsoleOutputError& e) {
        const std::string temp = ConfFile ? ConfFile->ToAbsolutePath(ConfFile->GetTemporaryFolder()) : std::string();
        const std::string why = notArchived(filePath, UiText(9208, "its header cannot be written into the temporary folder %1 (%2).", {temp, e.Reason()}));
        LogFile::instance().add("Not imported: " + filePath + ": " + e.what());
        throw ImportError(why);
    }
}

// Why dcm2xml could not convert the header: its last line, else the file.
std::string conversionProblem(const TDicomObject& header, const std::string& filePath)
{
    return "dcm2xml: " + (header.LastLine().empty() ? filePath : header.LastLine());
}

// Why a header whose XML gave no entries is not archived: in the user's words, the log naming the XML and the
// parser's own.
std::string xmlNotArchived(const std::string& filePath, const std::string& xmlPath, const DicomXmlRead& read)
{
    const bool none = read.problem == DicomXmlProblem::None;
    LogFile::instance().add("Not imported: " + filePath + ": " + xmlPath + ": " +
                            (none ? std::string("no header element") : read.parserMessage));
    return notArchived(filePath, none ? UiText(1526, "dcm2xml listed no element") : DicomXmlProblemText(read));
}

// The XML of one import's header: a name of its own in the temporary folder, so that no other read of a file
// with the same name (another import of this program or of another on the same folder) writes over it before
// it is read. When no file can be made there, the file's name: its conversion then fails and tells why.
std::string importXmlPath(const std::string& filePath)
{
    try {
        return NewTemporaryFile(FileNameNoExt(filePath), ".xml");
    } catch (const std::runtime_error&) {
        return ConfFile->ToAbsolutePath(ConfFile->GetTemporaryFolder()) + FileNameNoExt(filePath) + ".xml";
    }
}

// Deletes an import's XML once read.
struct XmlGone {
    const std::string& path;
    ~XmlGone() { ::unlink(path.c_str()); }
};

} // namespace

int32_t TLocalDB::ImportDicomFile(const std::string& filePath, bool duplicateCheck)
{
    return ImportDicomFiles({filePath}, duplicateCheck, {}, 1).front();
}

void TLocalDB::importEach(const std::vector<std::string>& filePaths, bool duplicateCheck, unsigned workers,
    const std::function<bool(size_t, TImportResult&)>& each)
{
    if (workers == 0)
        workers = std::max(1u, std::thread::hardware_concurrency());
    std::vector<XmlConversion> conversions;
    conversions.reserve(filePaths.size());
    for (const std::string& path : filePaths) {
        const std::string xml = importXmlPath(path);
        try {
            conversions.push_back(TDicomObject::XmlConversionOf(path, xml));
        } catch (...) { // no dcm2xml: the XMLs made for the reads go
            ::unlink(xml.c_str());
            for (const XmlConversion& conversion : conversions)
                ::unlink(conversion.xmlPath.c_str());
            throw;
        }
        conversions.back().maxElements = kArchiveMaxElements;
    }
    // The reads run ahead of the archive's writing, several at once; this thread writes in the files' order.
    HeaderReads reads(std::move(conversions), workers);
    for (size_t i = 0; i < filePaths.size(); ++i) {
        const std::string& path = filePaths[i];
        TImportResult result;
        try {
            TDicomObject header(path, nullptr);
            HeaderRead& read =
                reads.Take(i, m_waiter.get(), UiText(10109, "Reading the header of %1 for the archive...", {path}));
            const XmlGone gone{read.conversion.xmlPath};
            // Once the import is cancelled, no file is archived, not even one whose read had ended.
            HeaderReadOutcome outcome{HeaderReadEnd::Cancelled};
            if (!reads.Cancelled()) {
                convertHeader(path, [&] { return header.AdoptXmlConversion(read.conversion); });
                outcome = read.Outcome();
            }
            const std::string most = std::to_string(kArchiveMaxElements);
            std::string problem;
            switch (outcome.end) {
            case HeaderReadEnd::Cancelled:
                problem = UiText(10110, "the import was cancelled.");
                break;
            case HeaderReadEnd::TooManyElements:
                problem = UiText(10111, "its header holds %1 elements, more than the %2 the archive takes.",
                    {std::to_string(outcome.count), most});
                break;
            case HeaderReadEnd::MoreElementsThan:
                problem = UiText(10112, "its header holds more than %1 elements, more than the %2 the archive takes.",
                    {std::to_string(outcome.count), most});
                break;
            case HeaderReadEnd::ConversionFailed:
                problem = conversionProblem(header, path);
                break;
            case HeaderReadEnd::XmlUnread:
                result.Reason = xmlNotArchived(path, read.conversion.xmlPath, read.xml);
                break;
            case HeaderReadEnd::Read:
                result = importEntries(path, read.xml.entries, duplicateCheck);
                break;
            }
            if (!problem.empty()) {
                LogFile::instance().add("Not imported: " + path + ": " + problem);
                result.Reason = notArchived(path, problem);
            }
        } catch (const ImportError& e) {
            result.Reason = e.what();
            result.Error = std::current_exception();
        } catch (const SqliteError& e) {
            result.Reason = e.what();
            result.Error = std::current_exception();
        }
        if (!each(i, result))
            return;
    }
}

std::vector<int32_t> TLocalDB::ImportDicomFiles(const std::vector<std::string>& filePaths, bool duplicateCheck,
    const std::function<void(size_t, int32_t)>& onResult, unsigned workers)
{
    std::vector<int32_t> results;
    results.reserve(filePaths.size());
    importEach(filePaths, duplicateCheck, workers, [&](size_t i, TImportResult& result) {
        if (result.Error)
            std::rethrow_exception(result.Error);
        results.push_back(result.Kind == TImportResult::Imported ? result.ImageId
                              : result.Kind == TImportResult::AlreadyArchived ? 0 : -1);
        if (onResult)
            onResult(i, results.back());
        return true;
    });
    return results;
}

TImportResult TLocalDB::ImportFile(const std::string& filePath, bool duplicateCheck)
{
    std::vector<TImportResult> results = ImportFiles({filePath}, duplicateCheck, {}, 1);
    return std::move(results.front());
}

std::vector<TImportResult> TLocalDB::ImportFiles(const std::vector<std::string>& filePaths, bool duplicateCheck,
    const std::function<void(size_t, const TImportResult&)>& onResult, unsigned workers)
{
    std::vector<TImportResult> results;
    results.reserve(filePaths.size());
    std::string refusedAt; // the file whose rows the archive refused
    importEach(filePaths, duplicateCheck, workers, [&](size_t i, TImportResult& result) {
        results.push_back(std::move(result));
        if (onResult)
            onResult(i, results.back());
        try {
            if (results.back().Error)
                std::rethrow_exception(results.back().Error);
        } catch (const SqliteError&) {
            refusedAt = filePaths[i];
            return false;
        } catch (const ImportError&) {
        }
        return true;
    });
    // The archive that refused one file would refuse the others too, each after the wait for a lock.
    for (size_t i = results.size(); i < filePaths.size(); ++i) {
        TImportResult skipped;
        skipped.Reason = notArchived(filePaths[i],
            UiText(9214, "it was not tried after the archive refused the writing of %1.", {refusedAt}));
        LogFile::instance().add("Not imported: " + filePaths[i] + ": not tried after " + refusedAt);
        results.push_back(std::move(skipped));
        if (onResult)
            onResult(i, results.back());
    }
    return results;
}

int32_t TLocalDB::ImportDicomFile(const std::string& filePath, const std::string& xmlPath, bool duplicateCheck)
{
    const TImportResult result = importXml(filePath, xmlPath, duplicateCheck);
    return result.Kind == TImportResult::Imported ? result.ImageId
           : result.Kind == TImportResult::AlreadyArchived ? 0 : -1;
}

TImportResult TLocalDB::importXml(const std::string& filePath, const std::string& xmlPath, bool duplicateCheck)
{
    const DicomXmlRead read = ReadDicomXml(xmlPath, {.maxEntries = kArchiveMaxElements});
    if (read.problem != DicomXmlProblem::None || read.entries.empty()) {
        TImportResult result;
        result.Reason = xmlNotArchived(filePath, xmlPath, read);
        return result;
    }
    return importEntries(filePath, read.entries, duplicateCheck);
}

TImportResult TLocalDB::importEntries(const std::string& filePath, const DicomXmlEntries& elements, bool duplicateCheck)
{
    std::string error;
    const std::string folder = GetImagesFolderPath();
    auto failed = [&](const std::string& why) {
        LogFile::instance().add("Not imported: " + filePath + ": " + why);
        return notArchived(filePath, why);
    };
    auto copyFailed = [&](const std::string& reason) {
        return ImportError(failed(UiText(9207, "the copy into the images folder %1 failed (%2).", {folder, reason})));
    };
    // The archive's write lock is held from the look for the instance to the rows' commit: an import of another
    // program on this folder neither takes the name chosen here before the copy lands, nor archives the same
    // instance a second time. What the database refuses on the way names the file, with SQLite's cause.
    std::string target;
    bool placedNew = false; // the copy took a name no file had: it goes again when the rows cannot be written
    try {
        SqliteTransaction transaction(m_db);
        std::string uid = elements.Find(TagText(tags::SopInstanceUid)).value_or("");
        if (const int32_t archived = FindImageBySopInstanceUid(uid); archived > 0) {
            // An instance archived without its file (gone from the images folder) gets it back.
            const std::string have = ArchivedFilePath(archived);
            std::error_code ec;
            if (!have.empty() && !existsOnDisk(have) && !fs::equivalent(filePath, have, ec)) {
                if (!CopyFileAtomically(filePath, have, error))
                    throw copyFailed(error);
                LogFile::instance().add("Archived file restored: " + have + " from " + filePath);
                return {TImportResult::Imported, archived, {}, {}};
            }
            if (duplicateCheck) {
                LogFile::instance().add("Already archived: " + filePath);
                return {TImportResult::AlreadyArchived, archived, {}, {}}; // nothing copied
            }
        }
        const std::string name = archiveName(filePath, uid);
        target = folder + name;

        // The copy first, whole, put in place by a rename; then the rows. So a row never names a missing or cut
        // file; a kill between the two leaves a file without rows, which the next import of the file takes over.
        std::error_code ec;
        if (!fs::equivalent(filePath, target, ec)) {
            placedNew = !existsOnDisk(target);
            if (!CopyFileAtomically(filePath, target, error))
                throw copyFailed(error);
        }
        const int32_t imageId = GetOrAddImage(name);
        SqliteStatement insert = m_db.prepare(kInsertAttribute);
        for (size_t i = 0; i < elements.size(); ++i)
            insertAttribute(m_db, insert, imageId, elements.at(i));
        transaction.commit();
        changed();
        return {TImportResult::Imported, imageId, {}, {}};
    } catch (const SqliteError& e) {
        if (placedNew)
            ::unlink(target.c_str());
        throw SqliteError(e, failed(UiText(9209, "the archive refuses the writing (%1).", {e.cause()})));
    }
}

int32_t TLocalDB::FindImageByValue(const std::string& text)
{
    if (isBlank(text))
        return -1;
    SqliteStatement q = m_db.prepare("SELECT id_iod FROM tbl_iod_attribute WHERE value = ? ORDER BY id LIMIT 1");
    q.bind(1, text);
    return q.step() ? q.intAt("id_iod") : -1;
}

int32_t TLocalDB::FindImageBySopInstanceUid(const std::string& uid)
{
    if (isBlank(uid))
        return -1;
    SqliteStatement q = m_db.prepare(kImageOfSopInstanceUid);
    q.bind(1, uid);
    return q.step() ? q.intAt("id_iod") : -1;
}

std::optional<std::string> TLocalDB::nameOfImage(int32_t imageId)
{
    SqliteStatement q = m_db.prepare("SELECT name FROM tbl_iod WHERE id = ?");
    q.bind(1, imageId);
    if (!q.step())
        return std::nullopt;
    return q.textAt("name");
}

std::string TLocalDB::ArchivedFilePath(int32_t imageId)
{
    std::optional<std::string> name = nameOfImage(imageId);
    return name && IsPlainFileName(*name) ? GetImagesFolderPath() + *name : std::string();
}

// The rows go first, in one transaction: a kill before the file is deleted leaves a file without rows, which the
// next import of it takes over, never a row without its file.
std::string TLocalDB::RemoveImage(int32_t imageId)
{
    const std::string path = ArchivedFilePath(imageId);
    {
        SqliteTransaction transaction(m_db);
        m_db.prepare("DELETE FROM tbl_iod_attribute WHERE id_iod = ?").bind(1, imageId).run();
        m_db.prepare("DELETE FROM tbl_iod WHERE id = ?").bind(1, imageId).run();
        transaction.commit();
    }
    if (!path.empty())
        ::unlink(path.c_str());
    changed();
    return path;
}

int32_t TLocalDB::DeleteImage(const std::string& filePath)
{
    std::string name = fileNameOf(filePath);
    if (std::optional<int32_t> id = findImageByName(name)) {
        m_db.prepare("DELETE FROM tbl_iod WHERE id = ?").bind(1, *id).run();
        m_db.prepare("DELETE FROM tbl_iod_attribute WHERE id_iod = ?").bind(1, *id).run();
    }
    // unlink() leaves folders alone, also when the path names none but the images folder itself.
    ::unlink((GetImagesFolderPath() + name).c_str());
    changed();
    return 0;
}
