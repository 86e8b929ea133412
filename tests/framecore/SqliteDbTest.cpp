/*
 * Tests the SqliteDb wrapper against throwaway databases that the sqlite3 command-line program
 * creates in a TempDir. The tests cover binding and reading by column index or name, errors thrown
 * as SqliteError while the connection stays usable, transactions that roll back unless committed,
 * a write transaction that waits for another writer, and the process-wide guard that keeps other
 * file code away from an open database's files. The last test compares the shipped program-folder
 * databases with an expected table-to-columns map. It then runs the schema build tool again over a
 * database that holds data.
 */
#include "frame/core/SqliteDb.h"
#include "frame/core/uFunctions.h"
#include "imagefiles/RandomAccessFile.h"
#include "platform/FileIo.h"
#include "platform/OpenDatabases.h"
#include "tests/common/TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <future>
#include <limits>
#include <map>
#include <set>
#include <sqlite3.h>
#include <thread>

namespace fs = std::filesystem;
using kxtest::ScratchProgramFolder;
using kxtest::TempDir;

namespace {

// A fresh database file holding one table t(id, i, r, s).
std::string makeDatabase(const TempDir& dir)
{
    // Creating the file with the external sqlite3 tool keeps the test independent of the wrapper's
    // own open. The exit code is checked with EXPECT, not ASSERT, so a failure still returns the
    // path, and the later SqliteDb open then throws on the missing file.
    std::string path = dir.file("test.s3db");
    auto r = kxtest::run({"sqlite3", path,
                          "CREATE TABLE t (id INTEGER PRIMARY KEY AUTOINCREMENT, i INTEGER, r REAL, s TEXT);"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    return path;
}

} // namespace

TEST(SqliteDb, ValuesAreBoundAndReadBackByType)
{
    TempDir dir;
    SqliteDb db(makeDatabase(dir));
    const std::string hostile = "O'Brien\"; DROP TABLE t; --";
    auto insert = db.prepare("INSERT INTO t (i, r, s) VALUES (?, ?, ?)");
    // The largest int64 value shows that the full 64-bit range is bound without truncation. The
    // quote-and-DROP string shows that values are bound, not spliced into the SQL; spliced, the
    // quote would end the literal and break the statement.
    insert.bind(1, std::numeric_limits<int64_t>::max()).bind(2, 0.1).bind(3, hostile).run();
    // AUTOINCREMENT on an empty table hands out id 1, and the second row gets 2.
    EXPECT_EQ(db.lastInsertRowId(), 1);
    // reset rewinds the statement so that it can run a second time; all three parameters are bound
    // anew below.
    insert.reset();
    // nullptr binds SQL NULL, which later reads back through isNull and as zero.
    insert.bind(1, nullptr).bind(2, nullptr).bind(3, std::string_view("\xC3\xA8 utf-8")).run();
    EXPECT_EQ(db.lastInsertRowId(), 2);
    // changes counts the rows touched by the latest statement, here one insert.
    EXPECT_EQ(db.changes(), 1);

    auto named = db.prepare("INSERT INTO t (i, s) VALUES (:i, @s)");
    // Named parameters are bound with their prefix, ':' or '@', exactly as written in the SQL.
    named.bind(":i", 7).bind("@s", "seven").run();
    // A name that the statement lacks throws instead of being ignored.
    EXPECT_THROW(named.bind(":missing", 1), SqliteError);

    // ?1 is a numbered parameter, so it is bound by index 1. The alias "number" replaces the
    // column name i in the result.
    auto q = db.prepare("SELECT id, i AS number, r, s FROM t WHERE id >= ?1 ORDER BY id");
    q.bind(1, 1);
    ASSERT_TRUE(q.step());
    // Lookup by name uses the result alias, not the table column.
    EXPECT_EQ(q.int64At("number"), std::numeric_limits<int64_t>::max());
    // "R" finds column r, so name lookup ignores case.
    EXPECT_DOUBLE_EQ(q.doubleAt("R"), 0.1);
    // Indexes count from zero over the result: id 0, number 1, r 2, s 3.
    EXPECT_EQ(q.textAt(3), hostile);
    ASSERT_TRUE(q.step());
    EXPECT_TRUE(q.isNull("number"));
    // A NULL column reads as 0 from the numeric getters, and as 0.0 on the next line.
    EXPECT_EQ(q.intAt("number"), 0);
    EXPECT_EQ(q.doubleAt("r"), 0.0);
    EXPECT_EQ(q.textAt("s"), "\xC3\xA8 utf-8");
    ASSERT_TRUE(q.step());
    // The integer 7 read as text comes back as "7".
    EXPECT_EQ(q.textAt("number"), "7");
    // Three rows were inserted, so the fourth step reports the end.
    EXPECT_FALSE(q.step());
    // Once step has returned false there is no current row, and any read throws.
    EXPECT_THROW(q.textAt(0), SqliteError) << "no current row";
    EXPECT_THROW(q.column("nope"), SqliteError);
}

TEST(SqliteDb, ErrorsAreExceptionsAndTheConnectionGoesOn)
{
    TempDir dir;
    // The wrapper only opens existing files, so a missing path is an error.
    EXPECT_THROW(SqliteDb(dir.file("missing.s3db")), SqliteError);
    EXPECT_FALSE(fs::exists(dir.file("missing.s3db"))) << "opening never makes a database";
    kxtest::writeFile(dir.file("junk.s3db"), std::string(4096, 'x'));
    // Either the open or the first statement may reject the non-database file; the whole
    // expression just has to throw.
    EXPECT_THROW(SqliteDb(dir.file("junk.s3db")).exec("SELECT * FROM t"), SqliteError);

    SqliteDb db(makeDatabase(dir));
    try {
        db.prepare("SELECT x FROM nowhere");
        FAIL() << "no error";
    } catch (const SqliteError& e) {
        // The exception carries SQLite's own message text.
        EXPECT_NE(std::string(e.what()).find("no such table"), std::string::npos) << e.what();
    }
    EXPECT_THROW(db.exec("INSERT INTO t (nope) VALUES (1)"), SqliteError);
    // prepare refuses trailing statements. exec, in contrast, runs several statements in one call,
    // as later tests do.
    EXPECT_THROW(db.prepare("SELECT 1; SELECT 2"), SqliteError) << "one statement at a time";
    // After the three failures the same connection still inserts.
    db.exec("INSERT INTO t (i) VALUES (1)");

    SqliteDb reader(db.path(), SqliteDb::Access::ReadOnly);
    try {
        reader.exec("DELETE FROM t");
        FAIL() << "no error";
    } catch (const SqliteError& e) {
        // code() exposes SQLite's result code, so callers can tell a read-only refusal from other
        // errors.
        EXPECT_EQ(e.code(), SQLITE_READONLY);
    }
    auto count = reader.prepare("SELECT COUNT(*) AS n FROM t");
    ASSERT_TRUE(count.step());
    // The count sees the one committed row, which also shows that none of the failed inserts left
    // a row.
    EXPECT_EQ(count.intAt("n"), 1);
}

TEST(SqliteDb, ATransactionCommitsOnlyWhenAsked)
{
    TempDir dir;
    SqliteDb db(makeDatabase(dir));
    {
        // The transaction is destroyed without commit, so it rolls back and the value 1 is never
        // stored.
        SqliteTransaction tx(db);
        db.exec("INSERT INTO t (i) VALUES (1)");
    }
    {
        SqliteTransaction tx(db);
        db.exec("INSERT INTO t (i) VALUES (2)");
        tx.commit();
    }
    auto q = db.prepare("SELECT i FROM t");
    ASSERT_TRUE(q.step());
    // Only the committed value 2 remains.
    EXPECT_EQ(q.intAt(0), 2);
    EXPECT_FALSE(q.step());
}

// Another connection writes meanwhile, as the network window, the session log or a second program may: a write
// transaction that has read first waits for it instead of failing at once.
TEST(SqliteDb, AWriteTransactionWaitsForAnotherWriter)
{
    TempDir dir;
    const std::string path = makeDatabase(dir);
    SqliteDb db(path);
    // WAL mode is stored in the database file, so the second connection opened on another thread
    // uses it too.
    db.exec("PRAGMA journal_mode = WAL");
    std::promise<void> writing;
    std::thread other([&] {
        SqliteDb second(path);
        SqliteTransaction tx(second);
        second.exec("INSERT INTO t (i) VALUES (1)");
        // The promise guarantees that the other connection already holds an uncommitted insert
        // before this thread opens its own transaction.
        writing.set_value();
        // The sleep keeps that write transaction open long enough to overlap the one below.
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        tx.commit();
    });
    writing.get_future().wait();
    {
        SqliteTransaction tx(db);
        SqliteStatement count = db.prepare("SELECT COUNT(*) FROM t");
        // The read comes first inside the transaction; this is the case in which the insert must
        // wait instead of failing.
        count.step();
        EXPECT_NO_THROW(db.exec("INSERT INTO t (i) VALUES (2)"));
        tx.commit();
    }
    other.join();
    SqliteStatement q = db.prepare("SELECT COUNT(*) FROM t");
    q.step();
    // Both inserts were committed, one per connection.
    EXPECT_EQ(q.intAt(0), 2);
}

// Closing any descriptor of a database file drops the locks SQLite holds on it, so no other code of the process
// opens one while a connection has it.
TEST(SqliteDb, AnOpenDatabaseIsReadByNothingElseOfTheProcess)
{
    TempDir dir;
    const std::string path = makeDatabase(dir);
    // A symlink checks that the guard recognises the same file under another name.
    fs::create_symlink(path, dir.file("link.s3db"));
    kxtest::writeFile(dir.file("other"), "x");
    {
        SqliteDb db(path);
        // WAL mode creates the -wal and -shm files, which the loop checks too.
        db.exec("PRAGMA journal_mode = WAL; INSERT INTO t (i) VALUES (1)");
        for (const std::string& file : {path, dir.file("link.s3db"), path + "-wal", path + "-shm"}) {
            EXPECT_TRUE(IsOpenDatabaseFile(file)) << file;
            // Each route through the program's own file code refuses the database file: open,
            // whole read, copy from it and copy onto it.
            EXPECT_FALSE(RandomAccessFile().open(file)) << file;
            EXPECT_FALSE(ReadWholeFile(file)) << file;
            std::string error;
            EXPECT_FALSE(CopyFileAtomically(file, dir.file("copy"), error)) << file;
            EXPECT_NE(error.find("Permission denied"), std::string::npos) << error;
            EXPECT_FALSE(CopyFileAtomically(dir.file("other"), file, error)) << file;
        }
        // An unrelated file and a missing path are not reported as open databases.
        EXPECT_FALSE(IsOpenDatabaseFile(dir.file("other")));
        EXPECT_FALSE(IsOpenDatabaseFile(dir.file("missing")));
        EXPECT_TRUE(RandomAccessFile().open(dir.file("other")));
    }
    // Once the SqliteDb goes out of scope, the file is no longer guarded and opens normally.
    EXPECT_FALSE(IsOpenDatabaseFile(path)) << "closed";
    EXPECT_TRUE(RandomAccessFile().open(path));
}

TEST(SqliteDb, AStatementMayOutliveItsConnection)
{
    TempDir dir;
    std::optional<SqliteStatement> kept;
    {
        SqliteDb db(makeDatabase(dir));
        // The prepared statement is moved out of the block and outlives its SqliteDb.
        kept.emplace(db.prepare("SELECT 1"));
    }
    // There are no expectations here; the test passes when finalizing the statement after its
    // connection has gone neither crashes nor aborts.
    kept.reset();
}

TEST(SqliteDb, GetLastInsertIdReadsTheConnectionsLastRow)
{
    TempDir dir;
    SqliteDb db(makeDatabase(dir));
    // An empty table yields 0.
    EXPECT_EQ(GetLastInsertId(db, "t"), 0) << "no row comes back from an empty table";
    // exec runs both inserts, which get ids 1 and 2, so the last one is 2.
    db.exec("INSERT INTO t (i) VALUES (5); INSERT INTO t (i) VALUES (6)");
    EXPECT_EQ(GetLastInsertId(db, "t"), 2);
    // Table names that are not a plain identifier throw before any SQL runs: a second statement,
    // empty, a space, a leading digit.
    for (const char* bad : {"t; DELETE FROM t", "", "t t", "1t"})
        EXPECT_THROW(GetLastInsertId(db, bad), SqliteError) << bad;
}

// The shipped databases hold every table the program reads and writes, with its columns, and the build can
// run their schema again over a database with data in it.
TEST(SqliteDb, TheShippedDatabasesHoldTheirTables)
{
    using Tables = std::map<std::string, std::set<std::string>>;
    // The drawing columns are shared by every detail table of a drawing object; with() copies its
    // argument and adds them.
    const std::set<std::string> drawing = {"id", "id_iod", "obj_index"};
    auto with = [&](std::set<std::string> more) {
        more.insert(drawing.begin(), drawing.end());
        return more;
    };
    // The shape columns are shared by the polygon and angle tables.
    const std::set<std::string> shape = {"coordsvisible", "numbersvisible", "activepoint", "activeindex", "linecolor",
                                         "spotcolor", "activecolor", "sx", "sy", "zoom"};
    const Tables archive = {
        {"tbl_iod", {"id", "name", "date_ins", "date_last_access", "nr_access", "storaged", "media_id"}},
        {"tbl_iod_attribute",
         {"id", "group_number", "element_number", "vr", "vm", "len", "name", "value", "id_iod"}},
        {"tbl_draw_objects",
         {"id", "id_iod", "obj_index", "frame", "color", "tool", "value", "id_line", "id_line2", "id_linever",
          "id_linehor", "id_polygon", "id_freehand", "id_angle", "id_shape", "id_lineveraxis", "id_linehoraxis",
          "id_text"}},
        {"tbl_draw_objects_point", with({"pos", "x", "y"})},
        {"tbl_draw_objects_rect", with({"left", "top", "right", "bottom"})},
        {"tbl_draw_objects_line",
         with({"linecolor", "sx", "sy", "activepoint", "activeindex", "spotcolor", "activecolor", "zoom"})},
        {"tbl_draw_objects_polygon", with(shape)},
        {"tbl_draw_objects_angle", with(shape)},
        {"tbl_draw_objects_freehand", with({"linecolor", "sx", "sy", "zoom"})},
        {"tbl_graphic_filters", {"id", "id_iod", "index", "frame", "descr", "valued", "valuei"}},
        {"tbl_iod_backup", {"id", "name", "date_ins", "date_last_access", "nr_access", "media_id"}},
        {"tbl_system", {"id", "fld01", "fld02", "fld03", "last_media_id"}},
        {"tbl_log", {"id", "opentime", "closetime"}},
        {"tbl_calibration",
         {"id", "physical_delta_x", "physical_delta_y", "physical_units_x", "physical_units_y",
          "region_spatial_format", "region_data_type"}},
        {"tbl_calibration_image", {"id", "id_calibration", "sop_instance_uid"}},
        {"tbl_data_dictionary", {"id", "group", "element", "tag", "vr", "vm", "description"}},
    };
    const Tables catalogue = {
        {"tbl_iod", {"id", "name"}},
        {"tbl_iod_attribute",
         {"id", "group_number", "element_number", "vr", "vm", "len", "name", "value", "id_iod"}},
        {"tbl_folder_template", {"id", "option", "value"}},
    };
    // tablesOf keeps only tables whose names match LIKE 'tbl%', which leaves out SQLite's internal
    // tables. Comparing whole maps fails on an extra table or column as well as on a missing one.
    auto tablesOf = [](SqliteDb& db) {
        Tables found;
        auto names = db.prepare("SELECT name FROM sqlite_master WHERE type = 'table' AND name LIKE 'tbl%'");
        while (names.step()) {
            std::string table = names.textAt(0);
            // The per-table statement is prepared and stepped while names is still mid-iteration
            // on the same connection.
            auto cols = db.prepare("SELECT name FROM pragma_table_info(?)");
            cols.bind(1, table);
            while (cols.step())
                found[table].insert(cols.textAt(0));
        }
        return found;
    };

    ScratchProgramFolder pf;
    {
        SqliteDb db(pf.file("KX_Viewer.s3db"));
        EXPECT_EQ(tablesOf(db), archive);
        auto system = db.prepare("SELECT fld01, fld02, fld03, last_media_id FROM tbl_system");
        ASSERT_TRUE(system.step());
        EXPECT_EQ(system.textAt("fld01"), "") << "login switched off";
        EXPECT_EQ(system.intAt("last_media_id"), 0);
        EXPECT_FALSE(system.step()) << "exactly one row";
        // A log row is written so that the rerun below can show that existing data survives.
        db.exec("INSERT INTO tbl_log (opentime) VALUES ('2026-01-01 10:00:00')");
    }
    SqliteDb organize(pf.file("Organize.s3db"));
    EXPECT_EQ(tablesOf(organize), catalogue);

    // Running the schema again keeps the data and the one system row.
    auto again = kxtest::run({kxtest::binDir() + "/../buildtools/kx_progfolder", "db",
                              kxtest::sourceDir() + "/programfolder/KX_Viewer.sql", pf.file("KX_Viewer.s3db")});
    // The build tool is found relative to the test binary's folder and must exit with 0.
    ASSERT_EQ(again.exitCode, 0) << again.err;
    SqliteDb db(pf.file("KX_Viewer.s3db"));
    // Two subqueries give both counts in one row.
    auto counts = db.prepare("SELECT (SELECT COUNT(*) FROM tbl_log) AS logs, (SELECT COUNT(*) FROM tbl_system) AS rows");
    ASSERT_TRUE(counts.step());
    EXPECT_EQ(counts.intAt("logs"), 1);
    // A single tbl_system row after the rerun shows the schema did not insert a second one.
    EXPECT_EQ(counts.intAt("rows"), 1);
}
