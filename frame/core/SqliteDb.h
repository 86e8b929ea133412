#pragma once
// The one way KX talks to SQLite: a connection to an existing database file, prepared statements whose values
// are always bound (never spliced into the SQL text), typed column reads, and a transaction guard.
// Every failure throws SqliteError; nothing here ends the program.
// A connection and its statements belong to one thread at a time.
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>

struct sqlite3;
struct sqlite3_stmt;

// A failure of a database file. Its text is the program's own, for the kind of failure and naming the file
// (DatabaseFailureText), with SQLite's words for the cause on the line beneath; it never holds a statement.
class SqliteError : public std::runtime_error {
public:
    SqliteError(int code, const std::string& cause, const std::string& path);
    // The same failure told in the caller's words.
    SqliteError(const SqliteError& failure, const std::string& message)
        : std::runtime_error(message), m_code(failure.m_code), m_cause(failure.m_cause)
    {
    }
    // The SQLite result code (SQLITE_BUSY, SQLITE_CANTOPEN ...); SQLITE_MISUSE for a misuse of this wrapper.
    int code() const { return m_code; }
    // SQLite's words for it ("database disk image is malformed").
    const std::string& cause() const { return m_cause; }

private:
    int m_code;
    std::string m_cause;
};

// What the user is told of a failure `code` (an SQLite result code) of the database file `path`, in the
// program's language: damaged, busy, not writable, a full disc, not to be opened, a failed read or write, or
// else not usable.
std::string DatabaseFailureText(int code, const std::string& path);

class SqliteStatement;

class SqliteDb {
public:
    enum class Access { ReadWrite, ReadOnly };

    // Opens an existing database file; a missing file is an error (the program makes no database). Waits up
    // to a few seconds for a lock held by another connection before a statement fails with SQLITE_BUSY.
    explicit SqliteDb(const std::string& path, Access access = Access::ReadWrite);
    ~SqliteDb();
    SqliteDb(const SqliteDb&) = delete;
    SqliteDb& operator=(const SqliteDb&) = delete;

    const std::string& path() const { return m_path; }

    // Runs SQL that takes no values (one or more statements).
    void exec(std::string_view sql);
    SqliteStatement prepare(std::string_view sql);

    // The row id of the last successful insert on this connection; 0 when there was none.
    int64_t lastInsertRowId() const;
    // Rows changed by the last INSERT, UPDATE or DELETE.
    int changes() const;

    sqlite3* handle() const { return m_db; }

private:
    std::string m_path;
    sqlite3* m_db = nullptr;
};

// A prepared statement. Parameters are numbered from 1 (or named ":name", "@name", "$name"); columns from 0.
// Column reads of NULL give 0, 0.0 or an empty text.
class SqliteStatement {
public:
    SqliteStatement(SqliteStatement&& other) noexcept;
    SqliteStatement& operator=(SqliteStatement&& other) noexcept;
    ~SqliteStatement();

    SqliteStatement& bind(int index, int64_t value);
    SqliteStatement& bind(int index, int value) { return bind(index, static_cast<int64_t>(value)); }
    SqliteStatement& bind(int index, double value);
    SqliteStatement& bind(int index, std::string_view text);
    SqliteStatement& bind(int index, const char* text) { return bind(index, std::string_view(text)); }
    SqliteStatement& bind(int index, std::nullptr_t);
    // By name, with its prefix character: bind(":name", ...).
    template <typename T>
    SqliteStatement& bind(std::string_view name, T&& value)
    {
        return bind(parameterIndex(name), std::forward<T>(value));
    }

    // Runs to the next row: true while a row is there, false when the statement is done.
    bool step();
    // Runs a statement that returns no rows.
    void run();
    // Back to the start, keeping the bound values.
    void reset();

    int columnCount() const;
    // The index of a result column by name (case ignored); throws when the result has no such column.
    int column(std::string_view name) const;
    bool isNull(int col) const;
    int64_t int64At(int col) const;
    int32_t intAt(int col) const;
    double doubleAt(int col) const;
    std::string textAt(int col) const;
    bool isNull(std::string_view name) const { return isNull(column(name)); }
    int64_t int64At(std::string_view name) const { return int64At(column(name)); }
    int32_t intAt(std::string_view name) const { return intAt(column(name)); }
    double doubleAt(std::string_view name) const { return doubleAt(column(name)); }
    std::string textAt(std::string_view name) const { return textAt(column(name)); }

private:
    friend class SqliteDb;
    SqliteStatement(sqlite3* db, sqlite3_stmt* stmt, std::string path) : m_db(db), m_stmt(stmt), m_path(std::move(path)) {}
    int parameterIndex(std::string_view name) const;
    void check(int rc) const;
    void checkColumn(int col) const;

    sqlite3* m_db = nullptr;
    sqlite3_stmt* m_stmt = nullptr;
    std::string m_path; // the database file, for what a failure tells
    bool m_hasRow = false;
};

// A write transaction: BEGIN IMMEDIATE at construction, which waits like a statement for another connection's
// write lock; ROLLBACK at destruction unless commit() ran.
class SqliteTransaction {
public:
    explicit SqliteTransaction(SqliteDb& db);
    ~SqliteTransaction();
    SqliteTransaction(const SqliteTransaction&) = delete;
    SqliteTransaction& operator=(const SqliteTransaction&) = delete;
    void commit();

private:
    SqliteDb& m_db;
    bool m_open = true;
};
