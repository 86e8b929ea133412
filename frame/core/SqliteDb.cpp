/*
 * Wraps the SQLite C interface in three owners. SqliteDb holds one connection, SqliteStatement
 * holds one statement made by SqliteDb::prepare, and SqliteTransaction holds a BEGIN IMMEDIATE
 * that rolls back unless committed. Each statement keeps the raw connection pointer and the file
 * path, so its failures can read the connection's error text and name the file. Every failure
 * becomes a SqliteError: the user text that DatabaseFailureText picks for the code, followed by
 * SQLite's cause.
 */
#include "frame/core/SqliteDb.h"

#include "platform/OpenDatabases.h"
#include "platform/UiText.h"

#include <cstring>
#include <limits>
#include <sqlite3.h>
#include <strings.h>

namespace {

constexpr int kBusyWaitMs = 5000;

// SQLite's words for the last failure on the connection.
[[noreturn]] void fail(sqlite3* db, int rc, const std::string& path)
{
    throw SqliteError(rc, db ? sqlite3_errmsg(db) : sqlite3_errstr(rc), path);
}

} // namespace

std::string DatabaseFailureText(int code, const std::string& path)
{
    // Only the low byte, the primary result code, picks the text, so an extended code such as
    // SQLITE_IOERR_READ still falls under SQLITE_IOERR.
    switch (code & 0xff) {
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
    case SQLITE_FORMAT:
        return UiText(9821, "The database %1 is damaged: it cannot be read.", {path});
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return UiText(9822, "The database %1 is busy with another write: try again later.", {path});
    case SQLITE_READONLY:
    case SQLITE_PERM:
    case SQLITE_AUTH:
        return UiText(9823, "The database %1 cannot be written.", {path});
    case SQLITE_FULL:
        return UiText(9824, "The disc that holds the database %1 is full.", {path});
    case SQLITE_CANTOPEN:
        return UiText(9825, "The database %1 cannot be opened.", {path});
    case SQLITE_IOERR:
        return UiText(9826, "The database %1 cannot be read or written on its disc.", {path});
    default:
        return UiText(9827, "The database %1 cannot be used.", {path});
    }
}

SqliteError::SqliteError(int code, const std::string& cause, const std::string& path)
    : std::runtime_error(DatabaseFailureText(code, path) + "\n" + cause), m_code(code), m_cause(cause)
{
}

SqliteDb::SqliteDb(const std::string& path, Access access) : m_path(path)
{
    // NOMUTEX leaves the connection unserialized, which holds only while a connection and its
    // statements stay on one thread. Without SQLITE_OPEN_CREATE, a missing file fails with
    // SQLITE_CANTOPEN.
    int flags = (access == Access::ReadOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE) | SQLITE_OPEN_NOMUTEX;
    int rc = sqlite3_open_v2(path.c_str(), &m_db, flags, nullptr);
    if (rc != SQLITE_OK) {
        // SQLite can hand back a handle even when opening fails; its message is read before that
        // handle is closed.
        std::string cause = m_db ? sqlite3_errmsg(m_db) : sqlite3_errstr(rc);
        sqlite3_close_v2(m_db);
        m_db = nullptr;
        throw SqliteError(rc, cause, path);
    }
    sqlite3_extended_result_codes(m_db, 0);
    sqlite3_busy_timeout(m_db, kBusyWaitMs);
    NoteDatabaseOpened(m_path);
}

SqliteDb::~SqliteDb()
{
    // close_v2 waits for statements still alive, so a statement that outlives its connection stays safe.
    sqlite3_close_v2(m_db);
    NoteDatabaseClosed(m_path);
}

void SqliteDb::exec(std::string_view sql)
{
    // Copied because sqlite3_exec needs NUL-terminated text, and a string_view need not end in
    // one.
    std::string text(sql);
    char* err = nullptr;
    int rc = sqlite3_exec(m_db, text.c_str(), nullptr, nullptr, &err);
    if (rc != SQLITE_OK) {
        std::string cause = err ? err : sqlite3_errstr(rc);
        // The message SQLite allocated is freed before the throw.
        sqlite3_free(err);
        throw SqliteError(rc, cause, m_path);
    }
}

SqliteStatement SqliteDb::prepare(std::string_view sql)
{
    // sqlite3_prepare_v2 takes the length as an int, so a longer text is refused before the cast
    // could wrap.
    if (sql.size() > static_cast<size_t>(std::numeric_limits<int>::max()))
        throw SqliteError(SQLITE_TOOBIG, "statement too long", m_path);
    sqlite3_stmt* stmt = nullptr;
    const char* tail = nullptr;
    int rc = sqlite3_prepare_v2(m_db, sql.data(), static_cast<int>(sql.size()), &stmt, &tail);
    if (rc != SQLITE_OK)
        fail(m_db, rc, m_path);
    // For text holding only spaces or comments, SQLite returns SQLITE_OK with no statement.
    if (!stmt)
        throw SqliteError(SQLITE_MISUSE, "empty statement", m_path);
    // tail points past the first statement, and only spaces and semicolons may follow it. So
    // "SELECT 1; " passes, while "SELECT 1; DELETE FROM t" is finalized and refused.
    if (tail && tail != sql.data() + sql.size() &&
        std::string_view(tail, sql.data() + sql.size() - tail).find_first_not_of(" \t\r\n;") != std::string_view::npos) {
        sqlite3_finalize(stmt);
        throw SqliteError(SQLITE_MISUSE, "one statement at a time", m_path);
    }
    return SqliteStatement(m_db, stmt, m_path);
}

int64_t SqliteDb::lastInsertRowId() const
{
    return sqlite3_last_insert_rowid(m_db);
}

int SqliteDb::changes() const
{
    return sqlite3_changes(m_db);
}

SqliteStatement::SqliteStatement(SqliteStatement&& other) noexcept
    : m_db(other.m_db), m_stmt(other.m_stmt), m_path(std::move(other.m_path)), m_hasRow(other.m_hasRow)
{
    // The source keeps no statement, so its destructor finalizes nothing, since sqlite3_finalize
    // accepts a null pointer.
    other.m_stmt = nullptr;
    other.m_hasRow = false;
}

SqliteStatement& SqliteStatement::operator=(SqliteStatement&& other) noexcept
{
    if (this != &other) {
        // The statement held so far is finalized before the other's is taken over.
        sqlite3_finalize(m_stmt);
        m_db = other.m_db;
        m_stmt = other.m_stmt;
        m_path = std::move(other.m_path);
        m_hasRow = other.m_hasRow;
        other.m_stmt = nullptr;
        other.m_hasRow = false;
    }
    return *this;
}

SqliteStatement::~SqliteStatement()
{
    sqlite3_finalize(m_stmt);
}

void SqliteStatement::check(int rc) const
{
    if (rc != SQLITE_OK)
        fail(m_db, rc, m_path);
}

int SqliteStatement::parameterIndex(std::string_view name) const
{
    // SQLite answers 0 for an unknown name; the string copy gives the name its terminating NUL.
    int index = sqlite3_bind_parameter_index(m_stmt, std::string(name).c_str());
    if (index == 0)
        throw SqliteError(SQLITE_RANGE, "no parameter " + std::string(name), m_path);
    return index;
}

SqliteStatement& SqliteStatement::bind(int index, int64_t value)
{
    check(sqlite3_bind_int64(m_stmt, index, value));
    return *this;
}

SqliteStatement& SqliteStatement::bind(int index, double value)
{
    check(sqlite3_bind_double(m_stmt, index, value));
    return *this;
}

SqliteStatement& SqliteStatement::bind(int index, std::string_view text)
{
    // SQLITE_TRANSIENT makes SQLite copy the text, so the viewed characters may go away once bind
    // returns.
    check(sqlite3_bind_text64(m_stmt, index, text.data(), text.size(), SQLITE_TRANSIENT, SQLITE_UTF8));
    return *this;
}

SqliteStatement& SqliteStatement::bind(int index, std::nullptr_t)
{
    check(sqlite3_bind_null(m_stmt, index));
    return *this;
}

bool SqliteStatement::step()
{
    int rc = sqlite3_step(m_stmt);
    // The flag is cleared on DONE and on errors, so column reads after the last row throw in
    // checkColumn.
    m_hasRow = rc == SQLITE_ROW;
    if (rc == SQLITE_ROW || rc == SQLITE_DONE)
        return m_hasRow;
    sqlite3_reset(m_stmt); // the statement can run again after the error
    fail(m_db, rc, m_path);
}

void SqliteStatement::run()
{
    while (step()) {
    }
}

void SqliteStatement::reset()
{
    m_hasRow = false;
    // sqlite3_reset keeps the bindings; only the row flag goes, as a new row needs a new step.
    sqlite3_reset(m_stmt);
}

int SqliteStatement::columnCount() const
{
    return sqlite3_column_count(m_stmt);
}

int SqliteStatement::column(std::string_view name) const
{
    // A linear search with case ignored; when two columns share a name, the first wins.
    for (int i = 0, n = columnCount(); i < n; ++i) {
        const char* c = sqlite3_column_name(m_stmt, i);
        if (c && std::strlen(c) == name.size() && strncasecmp(c, name.data(), name.size()) == 0)
            return i;
    }
    throw SqliteError(SQLITE_RANGE, "no column " + std::string(name), m_path);
}

void SqliteStatement::checkColumn(int col) const
{
    if (!m_hasRow)
        throw SqliteError(SQLITE_MISUSE, "no current row", m_path);
    if (col < 0 || col >= columnCount())
        throw SqliteError(SQLITE_RANGE, "column " + std::to_string(col) + " out of range", m_path);
}

bool SqliteStatement::isNull(int col) const
{
    checkColumn(col);
    return sqlite3_column_type(m_stmt, col) == SQLITE_NULL;
}

int64_t SqliteStatement::int64At(int col) const
{
    checkColumn(col);
    return sqlite3_column_int64(m_stmt, col);
}

int32_t SqliteStatement::intAt(int col) const
{
    checkColumn(col);
    return sqlite3_column_int(m_stmt, col);
}

double SqliteStatement::doubleAt(int col) const
{
    checkColumn(col);
    return sqlite3_column_double(m_stmt, col);
}

std::string SqliteStatement::textAt(int col) const
{
    checkColumn(col);
    // The text is fetched before its byte count, the order SQLite asks for so the count fits the
    // converted text. A NULL column gives a null pointer and so an empty string.
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(m_stmt, col));
    int size = sqlite3_column_bytes(m_stmt, col);
    return text ? std::string(text, static_cast<size_t>(size)) : std::string();
}

SqliteTransaction::SqliteTransaction(SqliteDb& db) : m_db(db)
{
    // The write lock is taken at once, waiting (the busy timeout) while another connection writes. A deferred
    // transaction that has read first could not wait for it: SQLite fails its first write at once.
    m_db.exec("BEGIN IMMEDIATE");
}

SqliteTransaction::~SqliteTransaction()
{
    if (m_open)
        sqlite3_exec(m_db.handle(), "ROLLBACK", nullptr, nullptr, nullptr);
}

void SqliteTransaction::commit()
{
    // If COMMIT throws, m_open stays true and the destructor rolls back.
    m_db.exec("COMMIT");
    m_open = false;
}
