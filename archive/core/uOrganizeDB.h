#pragma once
// TOrganizeDB: the catalogue of a destination of the file organizer, the SQLite file "Organize.s3db" in that
// folder. It records every file copied there (tbl_iod, named by the copy's full path) with the top-level
// elements of its header (tbl_iod_attribute), and the destination's folder-naming template
// (tbl_folder_template). Lookups by a header value find the patient, study or series folder of a file copied
// before, so that repeated runs into one destination keep one folder per patient, study and series.
//
// Every value reaches SQLite bound. Database errors throw SqliteError. GUI thread only.
#include "frame/core/SqliteDb.h"

#include <cstdint>
#include <optional>
#include <string>

// The catalogue's file name, in the program folder (empty, as shipped) and in every destination.
inline constexpr const char* kOrganizeCatalogueName = "Organize.s3db";

class TOrganizeDB {
public:
    // Opens the catalogue of the destination folder (a trailing '/' is added when missing). Throws
    // SqliteError when the destination has none.
    explicit TOrganizeDB(const std::string& destinationFolder);
    TOrganizeDB(const TOrganizeDB&) = delete;
    TOrganizeDB& operator=(const TOrganizeDB&) = delete;

    // The destination folder, ending in '/'.
    const std::string& DestinationFolder() const { return m_destination; }
    // The id of the file imported last; -1 before the first.
    int32_t LastFileId() const { return m_lastId; }

    // The tbl_iod row named `path` (exactly); a new row, inserted now, when there is none.
    int32_t GetOrAddFile(const std::string& path);
    // Inserts one attribute row of the file: group and element are characters 1-4 and 6-9 of the tag text
    // "gggg,eeee".
    void AddAttribute(int32_t fileId, const std::string& tag, const std::string& value, const std::string& name,
                      const std::string& len, const std::string& vm, const std::string& vr);
    // Records the copy at `path` with the header that dcm2xml wrote to `xmlFile`: its row (GetOrAddFile) and
    // one attribute row for each element directly in the file meta information and in the data set, in
    // document order; the elements inside sequence items are not recorded. A copy recorded before keeps its row
    // and gets these attribute rows in place of its old ones. Returns the file's id; -1, with nothing written,
    // when the XML cannot be read or lists no element.
    int32_t ImportXml(const std::string& path, const std::string& xmlFile);

    // The SOP Instance UID (0008,0018) recorded for the copy at `path` (empty when its header has none); none
    // when no copy of that path is recorded.
    std::optional<std::string> RecordedSopInstanceUid(const std::string& path);

    // The naming template: one row per option.
    void AddTemplateOption(const std::string& option, const std::string& value);
    bool HasTemplateOption(const std::string& option);
    // The option's value; empty when the template has no such row.
    std::string GetTemplateValue(const std::string& option);
    // Whether the template has any row.
    bool HasTemplate();

    // The folder of a file recorded before whose attribute (group, element) has the value `value` (all three
    // compared without regard to case), cut to `level`: 3 the file's own folder (its series), 2 the parent
    // (study), 1 the parent's parent (patient); each ends in '/'. The recorded files are taken in the order
    // of their attribute rows; a folder outside the destination is never given. Empty when none is found or
    // the value is empty.
    std::string FindFolderByTag(const std::string& group, const std::string& element, const std::string& value,
                                int level);

private:
    std::string m_destination;
    SqliteDb m_db;
    int32_t m_lastId = -1;
};

// The destination (ending in '/' or not) holds a catalogue file. An empty one (0 bytes, a copy cut short) is
// none: a new catalogue is made over it.
bool HasOrganizeCatalogue(const std::string& destinationFolder);
// `path` lies inside `folder` (its own folder or below), comparing the two made absolute and normal.
bool IsInsideFolder(const std::string& path, const std::string& folder);

// The catalogue in use, one for the whole program, shared by the organizer and the batch converter; none
// before the first is opened.
TOrganizeDB* OrganizeDB();
// Opens the destination's catalogue as the one in use; the one used before closes. Throws SqliteError when
// the destination has none.
TOrganizeDB& OpenOrganizeDB(const std::string& destinationFolder);
// A new catalogue for the destination: the program folder's empty catalogue (AppFolder) is copied there, over
// a file that may be there, and opened as the one in use. Throws std::runtime_error when the copy fails and
// SqliteError when the copy cannot be opened.
TOrganizeDB& CreateOrganizeDB(const std::string& destinationFolder);
// Closes the catalogue in use.
void CloseOrganizeDB();
