// The archive is no file for the header editor, the dictionary import, a sound track, the DICOMDIR's search for
// DICOM files or a job's file lock: any of them that opened KX_Viewer.s3db in this process would drop the locks
// SQLite holds on it when closing it again.
#include "archive/core/DicomDictionaryTable.h"
#include "archive/core/DicomEditorModel.h"
#include "archive/core/uDicomdir.h"
#include "frame/core/SqliteDb.h"
#include "frame/core/uFunctions.h"
#include "platform/AviWriter.h"
#include "platform/FileLock.h"
#include "tests/editor/EditorTestSupport.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

// The message sink is one the header editor's model can report to while it refuses a file.
class OpenDatabaseReaders : public kxtest::EditorTest {
protected:
    kxtest::RecordingMessageSink messages;
};

} // namespace

TEST_F(OpenDatabaseReaders, RefuseTheArchiveAndLeaveItsLocks)
{
    const std::string database = AppFolder + "KX_Viewer.s3db";
    SqliteDb archive(database);
    // In WAL mode SQLite also keeps "-wal" and "-shm" files, so each reader is tried on those too.
    archive.exec("PRAGMA journal_mode = WAL");
    // The unfinished statement keeps a read transaction open, so SQLite's locks stay held for the
    // whole test.
    SqliteStatement count = archive.prepare("SELECT COUNT(*) FROM tbl_iod");
    ASSERT_TRUE(count.step());
    // Counts the process's POSIX locks on the database and its shared-memory file. Any reader that
    // opened and then closed either file would lower this count.
    auto locks = [&] { return kxtest::PosixLocksOn(database) + kxtest::PosixLocksOn(database + "-shm"); };
    const int held = locks();
    ASSERT_GT(held, 0) << "SQLite holds its locks while the archive is open";
    // The dictionary table is opened on the archive itself, so its import is handed the archive's
    // own files.
    DicomDictionaryTable dictionary(database);

    struct Case {
        const char* reader;
        std::function<bool(const std::string&)> refuses;
    };
    // Every reader meets every one of the three files. Each case must both refuse the file and
    // leave the lock count as it was.
    for (const Case& c : std::initializer_list<Case>{
             {"the header editor",
              [&](const std::string& file) {
                  try {
                      DicomEditorModel model(file, messages);
                      return false;
                  } catch (const std::runtime_error&) {
                      return true;
                  }
              }},
             {"the dictionary import", [&](const std::string& file) { return dictionary.ImportDictionaryFile(file) == 0; }},
             {"the sound track of a movie",
              [&](const std::string& file) {
                  AviSettings s;
                  s.FileName = work.file("movie.avi");
                  s.Width = 8;
                  s.Height = 8;
                  s.FrameTime = 40;
                  s.WavFileName = file;
                  AviWriter writer(s);
                  // A refused sound track shows as InitVideo returning kAviError with an error
                  // text set.
                  return writer.InitVideo() == kAviError && !writer.LastError().empty();
              }},
             {"the DICOMDIR's search for DICOM files", [](const std::string& file) { return !IsPart10DicomFile(file); }},
             {"a job's lock on its file",
              [](const std::string& file) { return !FileLock(file, FileLock::Mode::Exclusive, std::chrono::milliseconds(0)).Held(); }}})
        for (const std::string& file : {database, database + "-wal", database + "-shm"}) {
            EXPECT_TRUE(c.refuses(file)) << c.reader << ": " << file;
            EXPECT_EQ(locks(), held) << c.reader << " opened " << file;
        }
}
