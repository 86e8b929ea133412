// Files put in place whole through a copy beside them, the journal that finds the copies of killed writers,
// and the lock that follows a file replaced by a rename.
#include "platform/BesideCopy.h"
#include "platform/FileLock.h"
#include "tests/common/TestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <future>
#include <thread>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;
using kxtest::namesIn;
using kxtest::readFile;
using kxtest::TempDir;
using kxtest::writeFile;

// A copy made beside the file can be written freely. Leaving its scope without Place removes it
// and its journal record, while Place puts it over the file with the file's own mode, here 0640.
TEST(BesideCopy, TheCopyTakesTheFilesPlaceOnlyWhenPlacedAndKeepsItsPermissions)
{
    TempDir dir, journal;
    const std::string file = dir.file("a.dcm");
    writeFile(file, "old");
    ::chmod(file.c_str(), 0640);
    {
        BesideCopy copy(file, BesideCopyName(file), journal.path());
        ASSERT_TRUE(copy.Ok()) << copy.Error();
        EXPECT_TRUE(IsBesideCopyOf(copy.Copy(), file));
        // The copy sits in the file's own folder, so putting it in place can be a rename within
        // one file system.
        EXPECT_EQ(fs::path(copy.Copy()).parent_path(), fs::path(file).parent_path());
        ASSERT_TRUE(copy.CopyTarget()) << copy.Error();
        EXPECT_EQ(readFile(copy.Copy()), "old");
        // The journal holds exactly one entry while the copy exists, and both ways out of the
        // scope below must leave it empty again.
        EXPECT_EQ(namesIn(journal.path()).size(), 1u) << "the copy is recorded while it exists";
        writeFile(copy.Copy(), "new");
    } // not placed: the copy goes, the file stays
    EXPECT_EQ(readFile(file), "old");
    EXPECT_EQ(namesIn(dir.path()), std::vector<std::string>{"a.dcm"});
    EXPECT_EQ(namesIn(journal.path()), std::vector<std::string>{});
    {
        BesideCopy copy(file, BesideCopyName(file), journal.path());
        ASSERT_TRUE(copy.CopyTarget());
        writeFile(copy.Copy(), "new");
        ASSERT_TRUE(copy.Place()) << copy.Error();
    }
    EXPECT_EQ(readFile(file), "new");
    struct stat st {};
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_EQ(namesIn(dir.path()), std::vector<std::string>{"a.dcm"});
    EXPECT_EQ(namesIn(journal.path()), std::vector<std::string>{});
    // Names are matched by their shape: a suffix one letter short, or the copy name of another
    // file, is not a copy of this one.
    EXPECT_FALSE(IsBesideCopyOf(dir.file(".a.dcm.kx-12345"), file)); // five letters
    EXPECT_FALSE(IsBesideCopyOf(dir.file(".b.dcm.kx-123456"), file));
}

// A writer that dies while its copy exists leaves both the copy and its journal record.
// InterruptedCopies reports only records whose writer no longer runs, and cleaning up takes two
// steps: the copy first, then the record.
TEST(BesideCopy, TheJournalFindsTheCopiesOfKilledWritersOnly)
{
    TempDir dir, journal;
    const std::string file = dir.file("a.dcm");
    writeFile(file, "whole");
    // A writer killed while its copy exists (it ends without its destructors).
    const pid_t child = ::fork();
    if (child == 0) {
        // Allocated on the heap and followed by _exit, so no destructor runs, and the copy and its
        // record stay behind as they would after a kill.
        auto* copy = new BesideCopy(file, BesideCopyName(file), journal.path());
        copy->CopyTarget();
        ::_exit(0);
    }
    int status = 0;
    // Waiting for the child makes sure its process has ended before the journal is scanned, so its
    // record counts as interrupted.
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // A writer that still runs.
    BesideCopy running(file, BesideCopyName(file), journal.path());
    ASSERT_TRUE(running.CopyTarget());
    // The running writer's record is in the same journal but is not reported, because this process
    // is still alive.
    const std::vector<InterruptedCopy> found = InterruptedCopies(journal.path());
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].target, file);
    EXPECT_TRUE(IsBesideCopyOf(found[0].copy, file));
    EXPECT_NE(found[0].copy, running.Copy());
    EXPECT_TRUE(fs::exists(found[0].copy));
    RemoveInterruptedCopy(found[0]);
    EXPECT_FALSE(fs::exists(found[0].copy));
    EXPECT_EQ(InterruptedCopies(journal.path()).size(), 1u) << "the record stays until its file is seen to";
    RemoveInterruptedRecord(found[0]);
    EXPECT_TRUE(InterruptedCopies(journal.path()).empty());
    EXPECT_TRUE(fs::exists(running.Copy()));
    EXPECT_EQ(readFile(file), "whole");

    // Under the file's lock, what lies beside it was left by killed runs.
    writeFile(dir.file(".a.dcm.kx-abcdef"), "stray");
    writeFile(dir.file(".b.dcm.kx-abcdef"), "another file's");
    // Only names shaped as copies of a.dcm are removed; the copy of b.dcm beside it stays.
    RemoveCopiesBeside(file);
    EXPECT_FALSE(fs::exists(dir.file(".a.dcm.kx-abcdef")));
    EXPECT_TRUE(fs::exists(dir.file(".b.dcm.kx-abcdef")));
}

// A move across file systems goes through a copy beside the target, so the target is replaced
// whole, the source is removed, and no copy or journal entry remains. The test is skipped when
// /dev/shm is on the same device as the temporary folder.
TEST(MoveFileInto, AFinishedFileReachesAnotherFileSystemWholeThroughACopyBesideIt)
{
    TempDir dir, journal;
    struct stat a {}, b {};
    const std::string shm = "/dev/shm";
    if (::stat(shm.c_str(), &a) != 0 || ::stat(dir.path().c_str(), &b) != 0 || a.st_dev == b.st_dev)
        GTEST_SKIP() << "no second file system at " << shm;
    const std::string from = shm + "/kx-move-" + std::to_string(::getpid());
    const std::string content(1 << 20, 'm');
    writeFile(from, content);
    writeFile(dir.file("m.avi"), "an older movie");
    std::string error;
    // The older m.avi is replaced, not refused.
    ASSERT_TRUE(MoveFileInto(from, dir.file("m.avi"), journal.path(), error)) << error;
    EXPECT_EQ(readFile(dir.file("m.avi")), content);
    EXPECT_FALSE(fs::exists(from));
    EXPECT_EQ(namesIn(dir.path()), std::vector<std::string>{"m.avi"});
    EXPECT_EQ(namesIn(journal.path()), std::vector<std::string>{});
    // On the same file system: a rename.
    writeFile(dir.file("n.tmp"), "n");
    ASSERT_TRUE(MoveFileInto(dir.file("n.tmp"), dir.file("n.avi"), journal.path(), error)) << error;
    EXPECT_EQ(namesIn(dir.path()), (std::vector<std::string>{"m.avi", "n.avi"}));
    EXPECT_FALSE(MoveFileInto(dir.file("missing"), dir.file("o.avi"), journal.path(), error));
    EXPECT_FALSE(error.empty());
}

// The waiter blocks on the old file's lock. Once the holder has renamed a new file over the path
// and let go, the waiter must end up holding the lock of the file the path names now.
TEST(FileLock, AWaiterLocksTheFileThePathNamesOnceTheHolderReplacedIt)
{
    TempDir dir;
    const std::string file = dir.file("a.dcm");
    writeFile(file, "old");
    auto holder = std::make_unique<FileLock>(file, FileLock::Mode::Exclusive, std::chrono::milliseconds(0));
    ASSERT_TRUE(holder->Held());
    std::promise<void> locked;
    std::promise<void> release;
    std::thread waiter([&] {
        FileLock lock(file, FileLock::Mode::Exclusive, std::chrono::seconds(10));
        EXPECT_TRUE(lock.Held());
        locked.set_value();
        release.get_future().wait();
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(100)); // the waiter waits on the old file
    writeFile(dir.file("new"), "new");
    ASSERT_EQ(::rename(dir.file("new").c_str(), file.c_str()), 0);
    // Releasing only after the rename means the file the waiter was waiting on is no longer the
    // one the path names.
    holder.reset();
    ASSERT_EQ(locked.get_future().wait_for(std::chrono::seconds(10)), std::future_status::ready);
    // The waiter holds the file the path names now: nobody else gets it.
    EXPECT_FALSE(FileLock(file, FileLock::Mode::Exclusive, std::chrono::milliseconds(0)).Held());
    // The waiter keeps its lock until it is released here; after the join, the lock is free again
    // for a try with a zero timeout.
    release.set_value();
    waiter.join();
    EXPECT_TRUE(FileLock(file, FileLock::Mode::Exclusive, std::chrono::milliseconds(0)).Held());
}
