/*
 * Tests the file helpers that write under a temporary name and then rename into place.
 * CopyFileAtomically must either copy every byte or leave the target as it was, with nothing left
 * beside it. Files moved or created in place must take the mode the umask gives, and
 * RenameWithoutReplacing must refuse a name that is taken. Temporary names record the computer,
 * boot, table of processes and process of the run that made them, and RemoveStaleTemporaryFiles
 * deletes only those it can show were left by this computer's runs that ended.
 */
#include "platform/FileIo.h"
#include "platform/BesideCopy.h"
#include "platform/IniFile.h"
#include "tests/common/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <functional>

#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;
using kxtest::namesIn;
using kxtest::readFile;
using kxtest::TempDir;
using kxtest::writeFile;

TEST(CopyFileAtomically, CopiesEveryByteAndReplacesAnExistingTarget)
{
    TempDir dir;
    std::string big(300000, '\0');
    for (size_t i = 0; i < big.size(); ++i)
        big[i] = static_cast<char>(i * 7 + i / 251);
    writeFile(dir.file("from"), big);
    writeFile(dir.file("to"), "old");
    std::string error;
    ASSERT_TRUE(CopyFileAtomically(dir.file("from"), dir.file("to"), error)) << error;
    EXPECT_EQ(readFile(dir.file("to")), big);
    EXPECT_EQ(namesIn(dir.path()), (std::vector<std::string>{"from", "to"})) << "no temporary file stays";
}

TEST(CopyFileAtomically, AFailedCopyLeavesTheTargetAsItWasAndNothingBeside)
{
    TempDir dir;
    writeFile(dir.file("to"), "old");
    fs::create_directory(dir.file("folder"));
    struct Case { std::string from, to, why; };
    // The cases are a missing source, a folder as the source, and a target whose folder does not
    // exist. Each must fail with both names and the system's reason in the error text.
    for (const Case& c : {Case{dir.file("missing"), dir.file("to"), "No such file"},
                          Case{dir.file("folder"), dir.file("to"), "Is a directory"},
                          Case{dir.file("to"), dir.file("none/to"), "No such file"}}) {
        std::string error;
        EXPECT_FALSE(CopyFileAtomically(c.from, c.to, error)) << c.from;
        EXPECT_NE(error.find("Cannot copy \"" + c.from + "\" to \"" + c.to + "\". "), std::string::npos) << error;
        EXPECT_NE(error.find(c.why), std::string::npos) << error;
        EXPECT_EQ(readFile(dir.file("to")), "old");
        // Only the two names made above remain, so no temporary file is left beside the target.
        EXPECT_EQ(namesIn(dir.path()), (std::vector<std::string>{"folder", "to"})) << c.from;
    }
}

// What is made under an owner-only temporary name and then put in place as the user's file (a finished file
// moved into place, a settings file made anew) takes the permissions the user's umask gives.
TEST(UserFileMode, FilesPutInPlaceTakeTheModeTheUmaskGives)
{
    // Each expected mode is 0666 with the mask's bits cleared; for example, 0666 with 022 cleared
    // is 0644.
    for (const auto& [mask, mode] : {std::pair{022u, 0644u}, std::pair{077u, 0600u}, std::pair{007u, 0660u}}) {
        SCOPED_TRACE(mask);
        TempDir dir;
        const mode_t before = ::umask(mask);
        EXPECT_EQ(UserFileMode(), mode);
        std::string finished = dir.file("work-XXXXXX");
        const int fd = ::mkstemp(finished.data()); // 0600, whatever the umask
        ASSERT_GE(fd, 0);
        ::close(fd);
        std::string error;
        // The moved file starts at mkstemp's 0600, so reaching the expected mode shows that the
        // move sets the mode rather than keeping the temporary file's.
        EXPECT_TRUE(MoveFileInto(finished, dir.file("movie.avi"), dir.file("journal"), error)) << error;
        EXPECT_TRUE(IniFile(dir.file("new.ini")).write("Section", "key", "value"));
        ::umask(before);
        EXPECT_EQ(static_cast<unsigned>(fs::status(dir.file("movie.avi")).permissions()), mode);
        EXPECT_EQ(static_cast<unsigned>(fs::status(dir.file("new.ini")).permissions()), mode);
    }
}

TEST(RenameWithoutReplacing, ATakenNameStaysAsItWas)
{
    TempDir dir;
    writeFile(dir.file("made"), "new");
    writeFile(dir.file("taken"), "the user's");
    // The result is an errno value: EEXIST when the name is taken, with both files left as they
    // were, and 0 on success.
    EXPECT_EQ(RenameWithoutReplacing(dir.file("made"), dir.file("taken")), EEXIST);
    EXPECT_EQ(readFile(dir.file("taken")), "the user's");
    EXPECT_EQ(readFile(dir.file("made")), "new");
    EXPECT_EQ(RenameWithoutReplacing(dir.file("made"), dir.file("free")), 0);
    EXPECT_EQ(namesIn(dir.path()), (std::vector<std::string>{"free", "taken"}));
    EXPECT_EQ(readFile(dir.file("free")), "new");
}

namespace {

// Takes the owner by value, so each case below changes one copy of this process's owner and leaves
// the original as it was.
TemporaryFileOwner changed(TemporaryFileOwner owner, const std::function<void(TemporaryFileOwner&)>& change)
{
    change(owner);
    return owner;
}

} // namespace

TEST(TemporaryFileNames, SayTheComputerBootProcessTableAndProcessThatMadeThem)
{
    const TemporaryFileOwner me = ThisProcessOwner();
    EXPECT_EQ(me.Pid, ::getpid());
    const std::string name = TemporaryFileName(me, 7);
    EXPECT_TRUE(name.starts_with(".kx-" + me.Host + "-")) << name;
    EXPECT_EQ(TemporaryFileOwnerOf(name), me);
    // What dcmmkdir adds to the name it was given for a file of its own.
    EXPECT_EQ(TemporaryFileOwnerOf(name + ".tmp"), me);
    EXPECT_TRUE(IsTemporaryFileName(".kx-12-3.tmp")); // the earlier form, which names no computer
    EXPECT_EQ(TemporaryFileOwnerOf(".kx-12-3.tmp")->Computer, "");
    // Each of these differs from both accepted forms, for example by lacking the leading dot or
    // the .tmp ending.
    for (const char* other : {".kx-notes.tmp", ".kx-12-3", "kx-12-3.tmp", ".kx-a-12-3.tmp", ".kx-h-1234567-0badf00d-1-2-3.tmp",
                              ".kx-h.x-0badf00d-0badf00d-1-2-3.tmp", "IM000001"})
        EXPECT_FALSE(IsTemporaryFileName(other)) << other;
}

// One folder holds the temporary files of several computers, boots and tables of processes, as a network folder
// does: only this computer's of runs that ended go.
TEST(RemoveStaleTemporaryFiles, RemovesOnlyThisComputersTemporaryFilesOfRunsThatEnded)
{
    TempDir dir;
    const TemporaryFileOwner me = ThisProcessOwner();
    const long free = kxtest::freeProcessNumber();
    // Changes only the first hex digit, 0 to 1 and anything else to 0, so the text stays hex of
    // the same length but names something else.
    auto otherHex = [](std::string hex) { return std::string(hex[0] == '0' ? "1" : "0") + hex.substr(1); };
    struct Case {
        const char* what;
        std::string name;
        bool removed;
    };
    // A file goes only when its computer, table of processes and host name match this process's
    // and either the boot differs or the process no longer runs. A process number from another
    // boot or table proves nothing, so the earlier-boot case goes despite a running number and the
    // container case stays despite a free one.
    const Case cases[] = {
        {"this process's", TemporaryFileName(me, 1), false},
        {"of a process of this computer that runs no more",
         TemporaryFileName(changed(me, [&](auto& o) { o.Pid = free; }), 2), true},
        {"of another process of this computer that runs",
         TemporaryFileName(changed(me, [](auto& o) { o.Pid = ::getppid(); }), 3), false},
        {"of an earlier boot of this computer",
         TemporaryFileName(changed(me, [&](auto& o) { o.Boot = otherHex(o.Boot); o.Pid = ::getppid(); }), 4), true},
        {"of another table of processes of this computer (a container)",
         TemporaryFileName(changed(me, [&](auto& o) { o.Processes += "1"; o.Pid = free; }), 5), false},
        {"of another computer",
         TemporaryFileName(changed(me, [&](auto& o) { o.Computer = otherHex(o.Computer); o.Pid = free; }), 6), false},
        {"of another computer in another boot",
         TemporaryFileName(changed(me, [&](auto& o) { o.Computer = otherHex(o.Computer); o.Boot = otherHex(o.Boot); }), 7),
         false},
        {"of another host name", TemporaryFileName(changed(me, [&](auto& o) { o.Host += "x"; o.Pid = free; }), 8), false},
        {"of the earlier form, which names no computer", ".kx-" + std::to_string(free) + "-9.tmp", false},
        {"a file of the user", "IM000001", false},
    };
    int removed = 0;
    for (const Case& c : cases) {
        writeFile(dir.file(c.name), "x");
        removed += c.removed;
    }
    // The return value is the count of files removed.
    EXPECT_EQ(RemoveStaleTemporaryFiles(dir.path()), removed);
    for (const Case& c : cases)
        EXPECT_EQ(fs::exists(dir.file(c.name)), !c.removed) << c.what;
}
