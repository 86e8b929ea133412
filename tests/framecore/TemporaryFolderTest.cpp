// The temporary folder is the program's own: made or found empty, marked, and only then ever emptied.
#include "frame/core/TemporaryFolder.h"
#include "frame/core/uFunctions.h"
#include "tests/common/ProgramSupport.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace fs = std::filesystem;
using kxtest::namesIn;
using kxtest::TempDir;
using kxtest::writeFile;
using List = std::vector<std::string>;

namespace {

// A folder a user keeps files in, with a subfolder.
void fillAsAUser(const std::string& folder)
{
    fs::create_directories(folder + "/study");
    writeFile(folder + "/report.pdf", "the user's");
    writeFile(folder + "/study/IM0001", "the user's too");
}

} // namespace

TEST(TemporaryFolder, OnlyANewOrEmptyFolderBecomesTheProgramsOwn)
{
    TempDir dir;
    fs::create_directory(dir.file("empty"));
    fillAsAUser(dir.file("users"));
    writeFile(dir.file("plain"), "a file");
    struct Case {
        std::string folder;
        TemporaryFolderState before;
        bool claimed;
    };
    for (const Case& c : {Case{dir.file("new/deeper"), TemporaryFolderState::Absent, true},
                          Case{dir.file("empty"), TemporaryFolderState::Empty, true},
                          Case{dir.file("users"), TemporaryFolderState::NotOurs, false},
                          Case{dir.file("plain"), TemporaryFolderState::NotOurs, false}}) {
        EXPECT_EQ(TemporaryFolderStateOf(c.folder), c.before) << c.folder;
        std::string error;
        EXPECT_EQ(ClaimTemporaryFolder(c.folder, error), c.claimed) << c.folder;
        EXPECT_EQ(error, "") << c.folder;
        if (c.claimed) {
            EXPECT_EQ(namesIn(c.folder), List{kTemporaryFolderMark}) << c.folder;
            EXPECT_EQ(TemporaryFolderStateOf(c.folder), TemporaryFolderState::Ours) << c.folder;
            EXPECT_TRUE(ClaimTemporaryFolder(c.folder, error)) << "a second claim changes nothing";
        }
    }
    EXPECT_EQ(namesIn(dir.file("users")), (List{"report.pdf", "study"}));
    EXPECT_EQ(kxtest::readFile(dir.file("plain")), "a file");

    // A mark that is only a link to a file elsewhere makes no folder the program's.
    fs::create_directory(dir.file("linked"));
    fs::create_symlink(dir.file("plain"), dir.file("linked/") + kTemporaryFolderMark);
    EXPECT_EQ(TemporaryFolderStateOf(dir.file("linked")), TemporaryFolderState::NotOurs);
}

TEST(TemporaryFolder, TheStartEmptiesOnlyTheProgramsOwnFolder)
{
    kxtest::ScratchProgram program;
    TempDir dir;
    std::string error;

    // The folder the user keeps files in (a backup folder, a folder of the home folder) is left whole.
    fillAsAUser(dir.file("users"));
    EXPECT_EQ(PrepareTemporaryFolder(dir.file("users"), error), TemporaryFolderStart::NotOurs);
    EXPECT_EQ(namesIn(dir.file("users")), (List{"report.pdf", "study"}));
    EXPECT_EQ(kxtest::readFile(dir.file("users/study/IM0001")), "the user's too");

    // The program's own folder loses what the last run left, subfolders too, and keeps its mark.
    ASSERT_TRUE(ClaimTemporaryFolder(dir.file("ours"), error)) << error;
    fillAsAUser(dir.file("ours"));
    EXPECT_EQ(PrepareTemporaryFolder(dir.file("ours"), error), TemporaryFolderStart::Emptied) << error;
    EXPECT_EQ(namesIn(dir.file("ours")), List{kTemporaryFolderMark});

    // A new folder is made and marked; so is the shipped folder "temp" of the program folder, whatever it holds.
    EXPECT_EQ(PrepareTemporaryFolder(dir.file("fresh"), error), TemporaryFolderStart::Emptied);
    EXPECT_EQ(namesIn(dir.file("fresh")), List{kTemporaryFolderMark});
    writeFile(AppFolder + "temp/IMG1.xml", "<left/>");
    EXPECT_EQ(PrepareTemporaryFolder(AppFolder + "temp/", error), TemporaryFolderStart::Emptied);
    EXPECT_EQ(namesIn(AppFolder + "temp"), List{kTemporaryFolderMark});

    // The folders EmptyFolder refuses are never taken, however empty; a folder that cannot be made is said so.
    EXPECT_EQ(PrepareTemporaryFolder(AppFolder, error), TemporaryFolderStart::NotOurs);
    EXPECT_TRUE(fs::exists(AppFolder + "KX_Viewer.s3db"));
    EXPECT_EQ(PrepareTemporaryFolder(dir.file("users/report.pdf/temp"), error), TemporaryFolderStart::Failed);
    EXPECT_NE(error, "");
}
