#pragma once
// The local archive: the database KX_Viewer.s3db in the program folder and the images folder, which holds a
// copy of every archived image file. An image is one tbl_iod row, named after its copy, and one
// tbl_iod_attribute row per element of its header as dcm2xml lists it. Every value reaches SQLite bound.
// Database errors throw SqliteError to the caller. GUI thread only; AppFolder must be set.
#include "frame/core/SqliteDb.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class TLocalDB {
public:
    // `imagesFolderText` is the localdb-images-folder setting; the database name is not used. Opens
    // AppFolder + "KX_Viewer.s3db"; throws SqliteError when it cannot.
    TLocalDB(std::string imagesFolderText, const std::string& databaseName);
    TLocalDB(const TLocalDB&) = delete;
    TLocalDB& operator=(const TLocalDB&) = delete;

    // The images folder text as given.
    const std::string& GetImagesFolder() const { return m_imagesFolderText; }
    // The images folder itself, ending in '/'.
    std::string GetImagesFolderPath() const;

    // The number of archived images.
    int32_t GetImageCount();
    // The connection's last inserted row id, read through a query on `table` (a plain table name).
    int32_t LastInsertId(std::string_view table);
    // The id of the image named `fileName` (exactly); a new row, inserted now, when there is none.
    int32_t GetOrAddImage(const std::string& fileName);
    // Inserts one attribute row of the image: group and element from the tag text "gggg,eeee". Returns its id.
    int32_t AddAttribute(int32_t imageId, const std::string& tag, const std::string& vr, const std::string& vm,
        const std::string& len, const std::string& name, const std::string& value);

    // Imports the DICOM file `filePath` whose header dcm2xml wrote to `xmlPath`: copies it into the images
    // folder and writes its row and attribute rows in one transaction. Returns the image id; 0 when
    // `duplicateCheck` is on and its SOP Instance UID is archived already (the copy is made all the same);
    // -1, with nothing copied or written, when the XML cannot be read or lists no element.
    // The copy keeps the file's name unless an image with another SOP Instance UID (or one of which either
    // UID is unknown) has it; it is then stored under the first free name "stem_N.ext". Importing an image
    // under the name it is archived with adds its elements again to its row.
    int32_t ImportDicomFile(const std::string& filePath, const std::string& xmlPath, bool duplicateCheck);
    // The same after converting the file's header with dcm2xml into the temporary folder; a file that dcm2xml
    // cannot convert gives -1.
    int32_t ImportDicomFile(const std::string& filePath, bool duplicateCheck);
    // Imports several files as ImportDicomFile(path, duplicateCheck) would one after the other: the same
    // results, rows, copies and log lines, every database write on this thread in the files' order. Meanwhile
    // the dcm2xml conversions run in a pool of up to `workers` processes at once (0: one per core). `onResult`
    // hears each file's index and result in order, on this thread, right after its import. Throws what
    // ImportDicomFile throws (and what `onResult` throws), once the pool has stopped.
    std::vector<int32_t> ImportDicomFiles(const std::vector<std::string>& filePaths, bool duplicateCheck,
        const std::function<void(size_t, int32_t)>& onResult = {}, unsigned workers = 0);

    // The image of the first attribute row whose value is exactly `text`; -1 when there is none or the text
    // is blank.
    int32_t FindImageByValue(const std::string& text);
    // The same, among the SOP Instance UIDs (0008,0018) only: the lookup of an image by its instance.
    int32_t FindImageBySopInstanceUid(const std::string& uid);

    // Removes the image named like the file (its row, then its attribute rows) and deletes the archive's copy
    // in the images folder, archived or not; a file elsewhere is never touched. Returns 0.
    int32_t DeleteImage(const std::string& filePath);

private:
    std::optional<int32_t> findImageByName(const std::string& name);
    // The (0008,0018) value archived for the image; empty when it has none.
    std::string archivedSopInstanceUid(int32_t imageId);
    // The name under which the file with SOP Instance UID `uid` is archived (see ImportDicomFile).
    std::string archiveName(const std::string& fileName, const std::string& uid);

    std::string m_imagesFolderText;
    SqliteDb m_db;
};
