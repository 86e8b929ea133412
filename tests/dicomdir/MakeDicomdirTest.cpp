#include "archive/core/uDicomdir.h"

#include "frame/core/uFunctions.h"
#include "platform/ProcessRunner.h"
#include "tests/archive/ArchiveTestSupport.h"
#include "tests/dicomdir/DicomdirTestSupport.h"

#include <algorithm>
#include <filesystem>
#include <gtest/gtest.h>

namespace fs = std::filesystem;
using kxtest::dicomdirFixture;
using kxtest::recordValues;
using kxtest::TempDir;
using Strings = std::vector<std::string>;

namespace {

class MakeDicomdirTest : public kxtest::ProgramFolderTest {
protected:
    // A copy of a test file of the group's src/ folder at `name` below the work folder.
    std::string place(const std::string& source, const std::string& name)
    {
        std::string path = work.file(name);
        fs::create_directories(fs::path(path).parent_path());
        fs::copy_file(dicomdirFixture("src/" + source), path);
        return path;
    }

    bool logged(const std::string& line)
    {
        auto lines = logLines();
        return std::find(lines.begin(), lines.end(), line) != lines.end();
    }

    std::string dcmmkdir() const { return FindProgram("dcmmkdir"); }

    TempDir work;
    TDicomdir dicomdir;
};

TEST_F(MakeDicomdirTest, BuildsOverNamesRelativeToTheBaseFolder)
{
    place("ct.dcm", "IM0001");
    place("mr.dcm", "sub/im0002");
    place("sr.dcm", "SR0001");
    const std::string out = work.file("out/DICOMDIR");
    fs::create_directories(work.file("out"));
    kxtest::writeFile(out, "an older file"); // goes first

    TDicomdir::MakeResult made = dicomdir.MakeDicomdir({"IM0001", "sub/im0002", "SR0001"}, work.path() + "/", {}, out);
    EXPECT_EQ(made.ExitCode, 0u);
    EXPECT_EQ(made.LeftOut, Strings{});
    EXPECT_EQ(dicomdir.DicomdirPath(), out);
    const std::string line = QuoteCommandLine({dcmmkdir(), "+id", work.path(), "+D", out, "+m", "+r", "-Nxc", "-W",
                                               "+Ipi", "IM0001", "sub/im0002", "SR0001"});
    EXPECT_EQ(dicomdir.CommandLine(), line);
    EXPECT_TRUE(logged(line));

    EXPECT_EQ(recordValues(out, "0004,1500"), (Strings{"IM0001", "SUB\\IM0002", "SR0001"}));
    Strings types = recordValues(out, "0004,1430");
    EXPECT_EQ(std::count(types.begin(), types.end(), "PATIENT"), 3);
    EXPECT_EQ(std::count(types.begin(), types.end(), "IMAGE"), 2);
    EXPECT_EQ(std::count(types.begin(), types.end(), "SR DOCUMENT"), 1);
}

TEST_F(MakeDicomdirTest, WithoutABaseFolderTheFilesNearestCommonFolderIsTheInputFolder)
{
    std::string a = place("ct.dcm", "top/IM0001");
    std::string b = place("mr.dcm", "top/sub/deeper/IM0002");

    // No DICOMDIR path: the program folder's DICOMDIR.
    TDicomdir::MakeResult made = dicomdir.MakeDicomdir({b, a}, "", {"-v"}, "");
    EXPECT_EQ(made.ExitCode, 0u);
    const std::string out = AppFolder + "DICOMDIR";
    EXPECT_EQ(dicomdir.CommandLine(), QuoteCommandLine({dcmmkdir(), "-v", "+id", work.file("top"), "+D", out, "+m", "+r",
                                                        "-Nxc", "-W", "+Ipi", "sub/deeper/IM0002", "IM0001"}));
    EXPECT_EQ(recordValues(out, "0004,1500"), (Strings{"SUB\\DEEPER\\IM0002", "IM0001"}));
    // dcmmkdir's messages (its standard error) are the output, and reach the log.
    ASSERT_FALSE(dicomdir.Output().empty());
    auto said = std::find_if(dicomdir.Output().begin(), dicomdir.Output().end(),
                             [](const std::string& l) { return l.rfind("I: ", 0) == 0; });
    ASSERT_NE(said, dicomdir.Output().end());
    EXPECT_TRUE(logged(*said));
}

TEST_F(MakeDicomdirTest, FilesThatCannotGoInAreLeftOutAndNamedAndNoFileIsTouched)
{
    std::string ct = place("ct.dcm", "IM0001");
    place("ct.dcm", "LONGNAME01");
    place("notdicom", "NOTDCM");
    std::string dashed = place("ct.dcm", "-X");
    std::string plusD = place("ct.dcm", "+D");
    const std::string before = kxtest::readFile(ct);

    // dcmmkdir would read "+D" as its output option and write the DICOMDIR over the file after it.
    TDicomdir::MakeResult made =
        dicomdir.MakeDicomdir({"LONGNAME01", "-X", "NOTDCM", "+D", "IM0001"}, work.path(), {}, work.file("DICOMDIR"));
    EXPECT_EQ(made.ExitCode, 0u);
    EXPECT_EQ(made.LeftOut, (Strings{"-X", "+D", "LONGNAME01", "NOTDCM"}));
    EXPECT_EQ(dicomdir.CommandLine().find("'-X'"), std::string::npos);
    EXPECT_EQ(recordValues(work.file("DICOMDIR"), "0004,1500"), Strings{"IM0001"});
    for (const std::string& file : {ct, dashed, plusD})
        EXPECT_EQ(kxtest::readFile(file), before) << file;

    // Named as the caller named them, also without a base folder.
    made = dicomdir.MakeDicomdir({work.file("NOTDCM"), ct}, "", {}, work.file("DICOMDIR"));
    EXPECT_EQ(made.LeftOut, Strings{work.file("NOTDCM")});
}

TEST_F(MakeDicomdirTest, AnEmptyListTakesEveryFileBelowTheBaseFolder)
{
    place("ct.dcm", "IM0001");
    place("mr.dcm", "sub/im0002");
    place("notdicom", "sub/NOTDCM");
    fs::create_directories(work.file("out"));
    TDicomdir::MakeResult made = dicomdir.MakeDicomdir({}, work.path(), {}, work.file("out/DICOMDIR"));
    EXPECT_EQ(made.ExitCode, 0u);
    EXPECT_EQ(made.LeftOut, Strings{"sub/NOTDCM"});
    Strings ids = recordValues(work.file("out/DICOMDIR"), "0004,1500");
    std::sort(ids.begin(), ids.end());
    EXPECT_EQ(ids, (Strings{"IM0001", "SUB\\IM0002"}));
}

TEST_F(MakeDicomdirTest, NoGoodFileMakesNoDicomdir)
{
    place("notdicom", "NOTDCM");
    kxtest::writeFile(work.file("DICOMDIR"), "an older file");
    TDicomdir::MakeResult made = dicomdir.MakeDicomdir({"NOTDCM"}, work.path(), {}, work.file("DICOMDIR"));
    EXPECT_NE(made.ExitCode, 0u);
    EXPECT_FALSE(fs::exists(work.file("DICOMDIR")));
}

TEST(DcmmkdirLeftOut, ReadsTheNamesAfterTheMarkerLineOnly)
{
    Strings output{"E: component too large (max 8 characters) in filename: LONGNAME01",
                   "W: 2 file(s) cannot be added to DICOMDIR: ",
                   "W:   LONGNAME01",
                   "W:   sub/A B",
                   "I: writing DICOMDIR",
                   "W:   NOTHERE",
                   ""};
    EXPECT_EQ(DcmmkdirLeftOut(output), (Strings{"LONGNAME01", "sub/A B"}));
    EXPECT_EQ(DcmmkdirLeftOut({"W: file X: directory record for this SOP instance already exists"}), Strings{});
}

} // namespace
