#pragma once
// The DICOM data dictionary of KX_Viewer.s3db (tbl_data_dictionary): the rows the dictionary window lists,
// read into memory in table order, the ways it narrows them (a group, a name that contains a text), finding a
// tag as the user types it, and loading a dictionary text file into the table. It keeps a connection of its
// own. Every value reaches SQLite bound. Database errors throw SqliteError. GUI thread only.
#include "frame/core/SqliteDb.h"

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

struct DictionaryEntry {
    int64_t id = 0;
    std::string group, element, tag, vr, vm, description; // `tag` is the element's name (keyword)
};

// What a dictionary user picked: an entry, and the value typed for it (empty for a pick without value).
struct DictionaryPick {
    std::string group, element, name, vr, vm, description, value;
    bool Empty() const { return group.empty() && element.empty(); }
};

// Where a window inserts a pick among its rows: before the first row whose group followed by element sorts above
// the pick's, case ignored; after the last (rowKeys.size()) when none does. `rowKeys` holds each row's group
// followed by its element, an empty text for a row that takes no part.
size_t PickInsertRow(const std::vector<std::string>& rowKeys, std::string_view group, std::string_view element);

// A dictionary text file that ended on a line without the four fields; the rows before it stay in the table.
class DictionaryImportError : public std::runtime_error {
public:
    DictionaryImportError(int line, const std::string& file);
    int Line() const { return m_line; }

private:
    int m_line;
};

class DicomDictionaryTable {
public:
    // Opens AppFolder + "KX_Viewer.s3db".
    DicomDictionaryTable();
    // Opens the database file `databasePath` (the build fills the shipped file through it).
    explicit DicomDictionaryTable(const std::string& databasePath);

    // The distinct groups of the table, in ascending order.
    std::vector<std::string> Groups();
    // Lists every row; the rows of one group (exactly as stored); the rows whose name contains `text`
    // (SQLite's LIKE: ASCII letters without regard to case; '%' and '_' in the text are wildcards as well).
    void ListAll();
    void ListGroup(const std::string& group);
    void ListFilter(const std::string& text);
    const std::vector<DictionaryEntry>& Rows() const { return m_rows; }

    // The first listed row whose group begins with `group` and element with `element`, both trimmed and
    // compared without regard to case; -1 when there is none. An empty text matches every row.
    int FindRow(std::string_view group, std::string_view element = {}) const;
    // The first row of the whole table with exactly this group and element, without regard to case; none
    // when there is none.
    std::optional<DictionaryEntry> Lookup(std::string_view group, std::string_view element);
    // The number of rows in the table.
    int64_t RowCount();

    // Adds one row per entry line of a dictionary text file (see the .cpp) and returns how many it added. A
    // missing file adds nothing. Throws DictionaryImportError at a line that lacks a field. Rows already in
    // the table stay, so a second load of the same file doubles its entries.
    int ImportDictionaryFile(const std::string& path);

private:
    void list(std::string_view where, std::string_view value);

    SqliteDb m_db;
    std::vector<DictionaryEntry> m_rows;
};
