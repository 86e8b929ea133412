#include "archive/core/DicomDictionaryTable.h"

#include "frame/core/uFunctions.h"
#include "imagefiles/HeaderFields.h"
#include "platform/OpenDatabases.h"

#include <cctype>
#include <fstream>
#include <strings.h>

namespace {

constexpr std::string_view kColumns = R"(SELECT id, "group", "element", tag, vr, vm, description FROM tbl_data_dictionary)";

bool beginsWithNoCase(std::string_view text, std::string_view prefix)
{
    return prefix.empty() || (text.size() >= prefix.size() && strncasecmp(text.data(), prefix.data(), prefix.size()) == 0);
}

bool isHex(std::string_view text)
{
    for (char ch : text)
        if (!std::isxdigit(static_cast<unsigned char>(ch)))
            return false;
    return true;
}

// An entry line opens with its tag: "(gggg,eeee)" in hexadecimal digits. Range entries ("(6000-60FF,0010)")
// and the ones with placeholder digits ("(1000,xxx0)") name no single element and are no entry lines here.
bool opensWithTag(std::string_view line)
{
    return line.size() >= 11 && line[0] == '(' && line[5] == ',' && line[10] == ')' && isHex(line.substr(1, 4)) &&
           isHex(line.substr(6, 4));
}

} // namespace

size_t PickInsertRow(const std::vector<std::string>& rowKeys, std::string_view group, std::string_view element)
{
    const std::string key = UpperCase(group) + UpperCase(element);
    for (size_t i = 0; i < rowKeys.size(); ++i)
        if (UpperCase(rowKeys[i]) > key)
            return i;
    return rowKeys.size();
}

DictionaryImportError::DictionaryImportError(int line, const std::string& file)
    : std::runtime_error(file + ": line " + std::to_string(line) + " has fewer than four fields"), m_line(line)
{
}

DicomDictionaryTable::DicomDictionaryTable() : DicomDictionaryTable(AppFolder + "KX_Viewer.s3db") {}

DicomDictionaryTable::DicomDictionaryTable(const std::string& databasePath) : m_db(databasePath) {}

std::vector<std::string> DicomDictionaryTable::Groups()
{
    std::vector<std::string> groups;
    SqliteStatement q = m_db.prepare(R"(SELECT DISTINCT "group" FROM tbl_data_dictionary ORDER BY "group")");
    while (q.step())
        groups.push_back(q.textAt(0));
    return groups;
}

void DicomDictionaryTable::list(std::string_view where, std::string_view value)
{
    std::string sql(kColumns);
    sql += where;
    sql += " ORDER BY id";
    SqliteStatement q = m_db.prepare(sql);
    if (!where.empty())
        q.bind(1, value);
    std::vector<DictionaryEntry> rows;
    while (q.step())
        rows.push_back({q.int64At(0), q.textAt(1), q.textAt(2), q.textAt(3), q.textAt(4), q.textAt(5), q.textAt(6)});
    m_rows = std::move(rows);
}

void DicomDictionaryTable::ListAll()
{
    list({}, {});
}

void DicomDictionaryTable::ListGroup(const std::string& group)
{
    list(R"( WHERE "group" = ?)", group);
}

void DicomDictionaryTable::ListFilter(const std::string& text)
{
    list(" WHERE tag LIKE ?", "%" + std::string(TrimBlanks(text)) + "%");
}

int DicomDictionaryTable::FindRow(std::string_view group, std::string_view element) const
{
    group = TrimBlanks(group);
    element = TrimBlanks(element);
    for (size_t i = 0; i < m_rows.size(); ++i)
        if (beginsWithNoCase(m_rows[i].group, group) && beginsWithNoCase(m_rows[i].element, element))
            return static_cast<int>(i);
    return -1;
}

std::optional<DictionaryEntry> DicomDictionaryTable::Lookup(std::string_view group, std::string_view element)
{
    SqliteStatement q = m_db.prepare(std::string(kColumns) +
        R"( WHERE "group" = ? COLLATE NOCASE AND "element" = ? COLLATE NOCASE ORDER BY id LIMIT 1)");
    q.bind(1, group).bind(2, element);
    if (!q.step())
        return std::nullopt;
    return DictionaryEntry{q.int64At(0), q.textAt(1), q.textAt(2), q.textAt(3), q.textAt(4), q.textAt(5), q.textAt(6)};
}

int64_t DicomDictionaryTable::RowCount()
{
    SqliteStatement q = m_db.prepare("SELECT COUNT(*) FROM tbl_data_dictionary");
    return q.step() ? q.int64At(0) : 0;
}

// The file's lines: a line empty after trimming blanks, or beginning with '#', is skipped, and so is one that
// does not open with its tag; an entry line holds tab-separated fields: the tag "(gggg,eeee)", the VR, the name
// and the VM, further fields ignored. Each row is written as it is read; the rows go to the file in one
// transaction, committed also when a bad line ends the import.
int DicomDictionaryTable::ImportDictionaryFile(const std::string& path)
{
    if (IsOpenDatabaseFile(path)) // a database of ours is no dictionary, and reading it here would unlock it
        return 0;
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return 0;
    SqliteTransaction transaction(m_db);
    SqliteStatement insert = m_db.prepare(
        R"(INSERT INTO tbl_data_dictionary ("group", "element", tag, vr, vm, description) VALUES (?, ?, ?, ?, ?, ?))");
    int added = 0;
    int lineNumber = 0;
    std::string line;
    while (std::getline(in, line)) {
        ++lineNumber;
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        std::string_view text = TrimBlanks(line);
        if (text.empty() || line.front() == '#' || !opensWithTag(line))
            continue;
        std::vector<std::string> fields = SplitText(line, "\t");
        if (fields.size() < 4) {
            transaction.commit();
            throw DictionaryImportError(lineNumber, path);
        }
        insert.reset();
        insert.bind(1, std::string_view(line).substr(1, 4))
            .bind(2, std::string_view(line).substr(6, 4))
            .bind(3, TrimBlanks(fields[2]))
            .bind(4, TrimBlanks(fields[1]))
            .bind(5, TrimBlanks(fields[3]))
            .bind(6, "");
        insert.run();
        ++added;
    }
    transaction.commit();
    return added;
}
