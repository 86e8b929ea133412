/*
 * Tests ProgramFolderLock, which lets one holder at a time claim a folder through its lock file. A
 * second holder is refused until Release, and the flock tool sees the lock from another process.
 * The lock survives closing another descriptor of the file, and child programs started while it is
 * held do not keep it after Release. A folder without the lock file gives Unavailable, with a
 * reason.
 */
#include "platform/ProcessRunner.h"
#include "platform/ProgramFolderLock.h"
#include "tests/common/TestSupport.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

using kxtest::TempDir;
using State = ProgramFolderLock::State;

TEST(ProgramFolderLock, OneHolderPerFolderUntilItLetsGo)
{
    TempDir folder;
    ProgramFolderLock first, second;
    ASSERT_EQ(first.Acquire(folder.path()), State::Held) << first.Reason();
    // A trailing slash names the same folder.
    EXPECT_EQ(second.Acquire(folder.path() + "/"), State::HeldByAnother);
    EXPECT_FALSE(second.Held());
    // Another process sees it too.
    EXPECT_EQ(kxtest::run({"flock", "-n", ProgramFolderLock::LockFileOf(folder.path()), "true"}).exitCode, 1);
    first.Release();
    EXPECT_EQ(second.Acquire(folder.path()), State::Held);
    EXPECT_EQ(kxtest::run({"flock", "-n", ProgramFolderLock::LockFileOf(folder.path()), "true"}).exitCode, 1);
}

TEST(ProgramFolderLock, ClosingAnotherDescriptorOfTheFileKeepsIt)
{
    TempDir folder;
    ProgramFolderLock lock;
    ASSERT_EQ(lock.Acquire(folder.path()), State::Held);
    // What a reader of the folder does, and what drops every POSIX record lock the process holds on a file.
    const int fd = ::open(ProgramFolderLock::LockFileOf(folder.path()).c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    ::close(fd);
    ProgramFolderLock other;
    // Had the lock been a POSIX record lock, the close above would have dropped it and this would
    // succeed.
    EXPECT_EQ(other.Acquire(folder.path()), State::HeldByAnother);
}

TEST(ProgramFolderLock, TheProgramsStartedMeanwhileDoNotKeepIt)
{
    TempDir folder;
    ProgramFolderLock lock;
    ASSERT_EQ(lock.Acquire(folder.path()), State::Held);
    ChildProcess child;
    ASSERT_EQ(child.start({"/bin/sleep", "30"}, OutputCapture::Stdout), 0);
    lock.Release();
    ProgramFolderLock next;
    EXPECT_EQ(next.Acquire(folder.path()), State::Held) << "the child holds no copy of the lock";
    child.requestStop();
    child.wait();
}

TEST(ProgramFolderLock, AFolderWithoutALockFileIsUnavailable)
{
    TempDir folder;
    ProgramFolderLock lock;
    EXPECT_EQ(lock.Acquire(folder.file("missing")), State::Unavailable);
    // The reason names the lock file and gives the system's error text.
    EXPECT_NE(lock.Reason().find("KX_Viewer.lock: No such file or directory"), std::string::npos) << lock.Reason();
    EXPECT_FALSE(lock.Held());
}
