/*
 * Reads and writes the login values of tbl_system and keeps the session log in tbl_log, in the
 * archive of the program folder. Each function opens its own SqliteDb and lets it close on return.
 * Login values pass through a LoginCipher built from the LoginPassPhrase setting: encrypted on
 * every write, decrypted on every read. The SQL for each column comes from a fixed table keyed by
 * SystemColumn.
 */
#include "frame/core/SystemValues.h"
#include "platform/UiText.h"

#include "frame/core/LogFile.h"
#include "frame/core/LoginCipher.h"
#include "frame/core/SqliteDb.h"
#include "frame/core/uConfigFile.h"
#include "frame/core/uFunctions.h"

#include <stdexcept>

namespace {

constexpr const char* kSessionTime = "%Y-%m-%d %H:%M:%S";

std::string databasePath()
{
    return AppFolder + "KX_Viewer.s3db";
}

LoginCipher cipher()
{
    // The settings must be loaded before any login value is read or written.
    if (!ConfFile)
        throw std::logic_error("the settings are not loaded");
    const std::string phrase = ConfFile->GetLoginPassPhrase();
    if (phrase.empty())
        throw std::runtime_error(UiText(9609, "The setting LoginPassPhrase in conf.ini is empty: the login values cannot be read or written."));
    return LoginCipher(phrase);
}

// The SQL of each column, written out: no text of the caller ever becomes SQL.
struct ColumnSql {
    const char* select;
    const char* update;
};

ColumnSql sqlOf(SystemColumn column)
{
    switch (column) {
    // LIMIT 1 reads the first row only, while the UPDATE has no WHERE and writes every row.
    case SystemColumn::fld01: return {"SELECT fld01 FROM tbl_system LIMIT 1", "UPDATE tbl_system SET fld01 = ?"};
    case SystemColumn::fld02: return {"SELECT fld02 FROM tbl_system LIMIT 1", "UPDATE tbl_system SET fld02 = ?"};
    case SystemColumn::fld03: return {"SELECT fld03 FROM tbl_system LIMIT 1", "UPDATE tbl_system SET fld03 = ?"};
    }
    throw std::logic_error("unknown system column");
}

} // namespace

std::string ReadSystemValue(SystemColumn column)
{
    std::string stored;
    {
        SqliteDb db(databasePath());
        SqliteStatement q = db.prepare(sqlOf(column).select);
        if (q.step())
            stored = q.textAt(0);
    }
    return stored.empty() ? std::string() : cipher().Decrypt(stored);
}

void WriteSystemValue(SystemColumn column, std::string_view value)
{
    // Encrypting first means an empty pass phrase throws before the database is opened.
    const std::string stored = cipher().Encrypt(value);
    SqliteDb db(databasePath());
    db.prepare(sqlOf(column).update).bind(1, stored).run();
}

bool LoginSwitchedOn()
{
    return ReadSystemValue(SystemColumn::fld01) == "1";
}

LoginCheck CheckLogin(std::string_view userName, std::string_view password)
{
    if (TrimText(password).empty())
        return LoginCheck::EmptyPassword;
    // With &&, a user name mismatch means the password column is never read; each read opens its
    // own connection.
    const bool same = TrimText(userName) == ReadSystemValue(SystemColumn::fld02) &&
                      password == ReadSystemValue(SystemColumn::fld03);
    return same ? LoginCheck::Admitted : LoginCheck::Mismatch;
}

void LogSession(bool closing)
{
    SqliteDb db(databasePath());
    const std::string now = LocalTimeText(kSessionTime);
    if (!closing) {
        // An empty closetime marks the session as still open.
        db.prepare("INSERT INTO tbl_log (opentime, closetime) VALUES (?, '')").bind(1, now).run();
        SessionLogId = GetLastInsertId(db, "tbl_log");
        return;
    }
    db.prepare("UPDATE tbl_log SET closetime = ? WHERE id = ?").bind(1, now).bind(2, SessionLogId).run();
    SqliteStatement count = db.prepare("SELECT COUNT(*) AS num FROM tbl_log");
    // Only one row goes per close: 1001 rows drop to 1000, but 1003 rows would drop only to 1002.
    if (count.step() && count.int64At("num") > kSessionLogRows)
        db.exec("DELETE FROM tbl_log WHERE id = (SELECT id FROM tbl_log ORDER BY id ASC LIMIT 1)");
}

std::vector<SessionLogRow> ReadSessionLog()
{
    SqliteDb db(databasePath(), SqliteDb::Access::ReadOnly);
    // The opentime texts have fixed-width fields, so text order is time order; id breaks ties
    // between equal times.
    SqliteStatement q = db.prepare("SELECT id, opentime, closetime FROM tbl_log ORDER BY opentime DESC, id DESC");
    std::vector<SessionLogRow> rows;
    while (q.step())
        rows.push_back({q.int64At(0), q.textAt(1), q.textAt(2)});
    return rows;
}
