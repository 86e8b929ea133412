#pragma once
// The login values of tbl_system and the session log tbl_log, both in the archive AppFolder + "KX_Viewer.s3db".
// Every call opens its own connection and closes it before it returns; values are always bound. A database
// error (a missing file, a locked database) throws SqliteError. The login values are kept in their stored form
// (LoginCipher) under the pass phrase of the setting LoginPassPhrase; an empty setting throws
// std::runtime_error, as there is no other key. GUI thread only (they use AppFolder and ConfFile).
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The login columns of tbl_system: the login switched on ("1" on, anything else off), the user name, the
// password.
enum class SystemColumn { fld01, fld02, fld03 };

// The plain value of the column in the first row of tbl_system; empty when the table has no row or the
// stored value is empty.
std::string ReadSystemValue(SystemColumn column);
// Stores the value in that column of every row.
void WriteSystemValue(SystemColumn column, std::string_view value);
// ReadSystemValue(fld01) is "1".
bool LoginSwitchedOn();

// One try at the login box: the user name counts trimmed, the password as typed; both must equal the stored
// values exactly, case included. A password that is blank when trimmed is refused before anything is read.
enum class LoginCheck { Admitted, EmptyPassword, Mismatch };
LoginCheck CheckLogin(std::string_view userName, std::string_view password);

// The session log. Opening inserts a row with opentime now and keeps its id in SessionLogId. Closing sets
// closetime now in the row SessionLogId names (none when it is 0) and then, when the table holds more than
// kSessionLogRows rows, deletes the one with the lowest id. Times are local, "yyyy-mm-dd hh:nn:ss".
inline constexpr int kSessionLogRows = 1000;
void LogSession(bool closing);

struct SessionLogRow {
    int64_t id = 0;
    std::string opentime;
    std::string closetime; // empty while the session is open
};
// Every row, the latest login first.
std::vector<SessionLogRow> ReadSessionLog();
