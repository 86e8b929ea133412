#pragma once
// The local archive: the database KX_Viewer.s3db in the program folder and the images folder, which holds a
// copy of every archived image file. An image is one tbl_iod row, named after its copy, and one
// tbl_iod_attribute row per element of its header as dcm2xml lists it. Every value reaches SQLite bound.
// Database errors throw SqliteError to the caller. GUI thread only; AppFolder must be set.
#include "frame/core/SqliteDb.h"
#include "frame/core/WorkWaiter.h"
#include "frame/core/uDicomObject.h"
#include "imageview/engine/uDrawingObject.h"
#include "imageview/engine/uFiltersObject.h"

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

// One condition of an archive search: the attribute (group, element, four hexadecimal digits, compared without
// regard to case), the operator and the value.
struct TFilter {
    std::string Group, Element, Operator, Value;
};

// A search met an operator outside "=", "<", "<=", ">=", ">", "~": nothing was asked of the database.
class SearchOperatorError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The answer of the user asked for the backup medium of an image (TRetrieveFromBackup).
struct TRetrieveAnswer {
    int Result = 2;     // 1 the file was found in Folder, 0 it was not, 2 Cancel
    std::string Folder; // the chosen folder
};
// Asks for the medium `mediaId` holding the file `name`, starting at `startFolder`.
using TBackupRetriever =
    std::function<TRetrieveAnswer(const std::string& startFolder, const std::string& name, int32_t mediaId)>;

// An import that could not be made whole: the file was not archived, and nothing of it was left behind. The text
// names the file and says why (the images folder or the temporary folder refused the copy or the header).
class ImportError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// What importing one file into the archive came to.
struct TImportResult {
    enum Outcome { Imported, AlreadyArchived, NotArchived };
    Outcome Kind = NotArchived;
    // Imported: the image (also one whose missing file came back); AlreadyArchived: the image of the instance;
    // NotArchived: -1.
    int32_t ImageId = -1;
    // NotArchived: the text for the user, naming the file and saying why (text 9206).
    std::string Reason;
    // NotArchived: the ImportError or SqliteError behind it, for a caller that passes it on.
    std::exception_ptr Error;
};

class DicomXmlEntries;

// The most elements the header of an archived image may hold: one row each. A larger header is not archived, its
// count told, before dcm2xml reads it (it takes dcm2xml some 20 microseconds an element, and the import holds the
// elements until their rows are written). The header editor shows as many: an image it can show it can archive.
inline constexpr uint64_t kArchiveMaxElements = kMaxHeaderElements;

// The archive as installed, in the program folder: an archive file found empty is made afresh from it.
inline constexpr const char* kEmptyArchiveName = "KX_Viewer.empty.s3db";

// A name that can only be a file of the folder it is looked up in: not empty, not "." or "..", no '/'.
bool IsPlainFileName(const std::string& name);

class TLocalDB {
public:
    // `imagesFolderText` is the localdb-images-folder setting; the database name is not used. Opens
    // AppFolder + "KX_Viewer.s3db"; throws SqliteError when it cannot. An archive file of 0 bytes is first made
    // afresh as installed, a copy of AppFolder + kEmptyArchiveName (MadeAfresh); std::runtime_error when that
    // copy cannot be made.
    TLocalDB(std::string imagesFolderText, const std::string& databaseName);
    TLocalDB(const TLocalDB&) = delete;
    TLocalDB& operator=(const TLocalDB&) = delete;

    // The images folder itself, ending in '/'.
    std::string GetImagesFolderPath() const;
    // The archive file was empty (0 bytes) and was made afresh when this object opened it.
    bool MadeAfresh() const { return m_madeAfresh; }

    // The number of archived images.
    int32_t GetImageCount();
    // The connection's last inserted row id, read through a query on `table` (a plain table name).
    int32_t LastInsertId(std::string_view table);
    // The id of the image named `fileName` (exactly); a new row, inserted now, when there is none.
    int32_t GetOrAddImage(const std::string& fileName);
    // Inserts one attribute row of the image: group and element from the tag text "gggg,eeee". Returns its id.
    int32_t AddAttribute(int32_t imageId, const std::string& tag, const std::string& vr, const std::string& vm,
        const std::string& len, const std::string& name, const std::string& value);

    // How the imports that convert headers wait for dcm2xml and the XML (the windows' busy box with its Cancel);
    // none: they block. A cancelled import archives nothing more: the file being read and those after it are
    // not archived, their reason saying so.
    void SetWaiter(std::unique_ptr<WorkWaiter> waiter) { m_waiter = std::move(waiter); }

    // Imports the DICOM file `filePath` whose header dcm2xml wrote to `xmlPath`: copies it into the images
    // folder and writes its row and attribute rows in one transaction. The copy is made whole under a temporary
    // name and renamed into place before the rows are written, so a row never names a missing or cut file; a
    // kill between the two leaves a file without rows, which the next import of that file takes over. Returns
    // the image id; 0, with nothing copied or written, when `duplicateCheck` is on and its SOP Instance UID is
    // archived already; -1, with nothing copied or written, when the XML cannot be read or lists no element.
    // An instance whose row is archived but whose file is missing from the images folder gets its file back
    // under its row's name, with or without the duplicate check, and its image id is returned.
    // Throws ImportError when the copy cannot be made (a full images folder) and SqliteError, its text naming
    // the file, when the rows cannot be written (a read-only or locked database); nothing is left of the file
    // then either.
    // The copy keeps the file's name unless an image with another SOP Instance UID (or one of which either
    // UID is unknown) has it; it is then stored under the first name "stem_N.ext" that is free, or that holds
    // a file without rows with the same bytes. Importing an image under the name it is archived with adds its
    // elements again to its row.
    int32_t ImportDicomFile(const std::string& filePath, const std::string& xmlPath, bool duplicateCheck);
    // The same after converting the file's header with dcm2xml into the temporary folder; a file that dcm2xml
    // cannot convert gives -1, and so does a header of more than kArchiveMaxElements elements (dcm2xml does
    // not read it) and an XML that gives no element (or more); a header that cannot be written there (a full
    // temporary folder) throws ImportError.
    int32_t ImportDicomFile(const std::string& filePath, bool duplicateCheck);
    // Imports several files as ImportDicomFile(path, duplicateCheck) would one after the other: the same
    // results, rows, copies and log lines, every database write on this thread in the files' order. Meanwhile
    // the dcm2xml conversions run in a pool of up to `workers` processes at once (0: one per core). `onResult`
    // hears each file's index and result in order, on this thread, right after its import. Throws what
    // ImportDicomFile throws (and what `onResult` throws), once the pool has stopped.
    std::vector<int32_t> ImportDicomFiles(const std::vector<std::string>& filePaths, bool duplicateCheck,
        const std::function<void(size_t, int32_t)>& onResult = {}, unsigned workers = 0);

    // The import of a file as every window reports it: ImportDicomFile(path, duplicateCheck) with what became
    // of the file and, for a file not archived, why. A file that dcm2xml cannot convert, a copy that cannot be
    // made and rows that cannot be written are results, not errors.
    TImportResult ImportFile(const std::string& filePath, bool duplicateCheck);
    // ImportFile for several files, converted as ImportDicomFiles converts them. After the archive refused the
    // rows of a file (a locked or read-only database), the files after it are not tried: they are not archived,
    // and their reason names that file. `onResult` hears each file's index and result in order.
    std::vector<TImportResult> ImportFiles(const std::vector<std::string>& filePaths, bool duplicateCheck,
        const std::function<void(size_t, const TImportResult&)>& onResult = {}, unsigned workers = 0);

    // The image of the first attribute row whose value is exactly `text`; -1 when there is none or the text
    // is blank.
    int32_t FindImageByValue(const std::string& text);
    // The same, among the SOP Instance UIDs (0008,0018) only: the lookup of an image by its instance.
    int32_t FindImageBySopInstanceUid(const std::string& uid);

    // Removes the image named like the file (its row, then its attribute rows) and deletes the archive's copy
    // in the images folder, archived or not; a file elsewhere is never touched. Returns 0. The name says
    // nothing of the instance: a file opened from elsewhere is removed with RemoveImage of the image its SOP
    // Instance UID finds.
    int32_t DeleteImage(const std::string& filePath);
    // Removes the image `imageId` itself: its row and its attribute rows in one transaction, then the file of
    // the images folder that its row names. Returns that file's path; empty when there is no such image.
    std::string RemoveImage(int32_t imageId);
    // The file of the images folder that the image's row names; empty when there is no such image.
    std::string ArchivedFilePath(int32_t imageId);

    // After a change of the file `filePath` (the header editor's save or anonymization): when it is an archived
    // image (a file of the images folder that an image row names), its attribute rows are read again from it,
    // replaced in one transaction, so that a search finds what the file holds now, and no longer what it held.
    // Empty when done and when the file is no archived image; when dcm2xml cannot read the file, the reason,
    // the rows left as they were. Throws SqliteError, and what the temporary folder refuses
    // (std::runtime_error).
    std::string ReadArchivedHeaderAgain(const std::string& filePath);

    // ---- Drawings and image operations of an archived image ---------------------------------------------
    // Stored forms: reals as fixed-point text with seven decimals (first rounded to seven significant digits),
    // colours of the detail tables as ColorToText, flags "1" and "0". Each save replaces the image's stored set
    // in one transaction: a failure leaves the old set. A polygon or freehand curve stores its vertices (not
    // its closing entry); the selected point of a polygon, angle or line is not stored (activepoint 0) and
    // loads as none, while its index (activeindex) is kept.

    // Replaces the image's stored drawings by the list. True.
    bool SaveDrawObjects(int32_t imageId, const DrawObjectList& drawings);
    // Inserts one point row of drawing `drawingIndex` at `position`.
    void SaveDrawPoints(int32_t imageId, int32_t drawingIndex, int32_t position, const TiPoint& point);
    // Deletes the image's drawing rows and their detail rows.
    void DeleteDrawObjects(int32_t imageId);
    // Empties the list and fills it with the stored drawings in obj_index order; text drawings (kind 15),
    // which have no detail, are left out. A missing detail row leaves its drawing with an empty object or a
    // zero rectangle. True when the image has at least one stored drawing row.
    bool LoadDrawObjects(int32_t imageId, DrawObjectList& drawings);
    // Replaces the image's stored operations by the list, in list order. True.
    bool SaveGraphicFilters(int32_t imageId, const FilterObjectList& operations);
    void DeleteGraphicFilters(int32_t imageId);
    // Empties the list and fills it with the stored operations in their stored order. True when there is one.
    bool LoadGraphicFilters(int32_t imageId, FilterObjectList& operations);

    // ---- Search ----------------------------------------------------------------------------------------
    // The filters of the next search, in their order; clearing them empties the result list too.
    void AddFilter(const std::string& group, const std::string& element, const std::string& op,
        const std::string& value);
    void ClearFilters();
    // Runs the search and returns the number of hits: images with, for every filter, an attribute row that
    // satisfies it (one hit per combination of matching rows); without filters every image. The result list
    // then names each image hit once, in image order: those in the images folder, and, with the setting
    // localdb-search-media on, those gone to a backup medium that Retriever found and copied back (the copy
    // goes through a temporary name). An image whose file the chosen folder does not hold, or whose copy
    // fails, is no result: RetrieveProblems() names it with its medium and why. Throws SearchOperatorError
    // for an unknown operator, SqliteError for a database error.
    int32_t Search();
    // The number of hits a search over the filters finds now, as Search counts them; the result list and the
    // backup media are left alone. Throws as Search does.
    int32_t CountHits();
    const std::vector<std::string>& Results() const { return m_results; }
    // The images of the last search that were not retrieved from the medium the user chose, one text each.
    const std::vector<std::string>& RetrieveProblems() const { return m_retrieveProblems; }
    // How the user is asked for a backup medium; none: the image is not retrieved.
    TBackupRetriever Retriever;
    // The folder of the last medium a retrieval was made from (empty at start).
    std::string RetrieveFolder;

    // ---- Who hears of a change -------------------------------------------------------------------------
    // `changed` is called, on the thread of the change, after every change of what a search finds: an image
    // imported, removed, or its header read again. It must not throw. It is called while the handle lives; the
    // handle may outlive the archive.
    using ChangeHandle = std::shared_ptr<std::function<void()>>;
    [[nodiscard]] ChangeHandle WatchChanges(std::function<void()> changed);

    // ---- Backups ---------------------------------------------------------------------------------------
    // The size of every file below the images folder in whole MiB.
    int64_t GetArchiveSizeMiB();
    // tbl_system.last_media_id + 1 as text; empty when tbl_system has no row.
    std::string GetNextMediaId();
    // Chooses the images of the next backup medium: the images not backed up, least used and least recently
    // used first, while their files stay below the localdb-threshold MiB; records them in tbl_iod_backup and
    // appends their names to `list`. Throws ConversionError when localdb-threshold is not an integer.
    void SelectBackupFiles(std::vector<std::string>& list);
    // Records the chosen images as backed up on medium `mediaId` and makes it the last medium; deletes the files
    // of their names in the backup folder (never in the images folder). With `onlyNames`, only the chosen
    // images of those names.
    void MarkBackupDone(int32_t mediaId, const std::vector<std::string>* onlyNames = nullptr);

private:
    std::optional<int32_t> findImageByName(const std::string& name);
    std::optional<std::string> nameOfImage(int32_t imageId);
    // The (0008,0018) value archived for the image; empty when it has none.
    std::string archivedSopInstanceUid(int32_t imageId);
    // The name under which the file `filePath` with SOP Instance UID `uid` is archived (see ImportDicomFile).
    std::string archiveName(const std::string& filePath, const std::string& uid);
    // ImportDicomFile(filePath, xmlPath, duplicateCheck) with its outcome; throws as it does.
    TImportResult importXml(const std::string& filePath, const std::string& xmlPath, bool duplicateCheck);
    // The same with the header's entries read.
    TImportResult importEntries(const std::string& filePath, const DicomXmlEntries& elements, bool duplicateCheck);
    // The import of each file in order, its conversion made by one of up to `workers` pooled dcm2xml runs
    // (0: one per core), each result handed to `each` right after; `each` returns false to stop.
    void importEach(const std::vector<std::string>& filePaths, bool duplicateCheck, unsigned workers,
        const std::function<bool(size_t, TImportResult&)>& each);
    void saveDrawObject(int32_t imageId, int32_t index, const TDrawObject& record);
    void loadDetail(int32_t imageId, int32_t index, int64_t detailId, TDrawObject& record);

    // Copies the file `name` of backup medium `mediaId`, in `folder`, back into the images folder; empty when
    // done, else why not.
    std::string retrieveFile(const std::string& folder, const std::string& name, int32_t mediaId);
    // The query of a search over the filters, its values bound: one row per hit.
    SqliteStatement searchStatement(const std::vector<TFilter>& filters);
    // Tells the watchers that what a search finds has changed.
    void changed();

    std::string m_imagesFolderText;
    std::unique_ptr<WorkWaiter> m_waiter;
    bool m_madeAfresh = false; // before the connection: the file is made afresh before it opens
    SqliteDb m_db;
    std::vector<TFilter> m_filters;
    std::vector<std::string> m_results;
    std::vector<std::string> m_retrieveProblems;
    std::vector<std::weak_ptr<std::function<void()>>> m_watchers;
};
