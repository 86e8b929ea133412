#include "archive/core/uDicomdir.h"
#include "platform/FileIo.h"

#include "frame/core/uConfigFile.h"
#include "frame/core/uFunctions.h"
#include "platform/UiText.h"
#include "platform/ProcessRunner.h"
#include "tests/archive/ArchiveTestSupport.h"
#include "tests/dicomdir/DicomdirTestSupport.h"

#include <algorithm>
#include <filesystem>
#include <gtest/gtest.h>
#include <set>

namespace fs = std::filesystem;
using kxtest::dicomdirFixture;
using kxtest::recordValues;
using kxtest::TempDir;
using Strings = std::vector<std::string>;

namespace {

// The files a build left out, as named in the call.
Strings filesOf(const std::vector<DicomdirLeftOut>& leftOut)
{
    Strings files;
    for (const DicomdirLeftOut& out : leftOut)
        files.push_back(out.File);
    return files;
}

const std::string kDuplicate = "directory record for this SOP instance already exists";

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

    // The file dcmmkdir was told to write (its "+D" argument in the last command line): a temporary name beside
    // the DICOMDIR, gone after the build. Empty, after a failure, when it is not.
    std::string stagedBeside(const std::string& dicomdirPath)
    {
        const std::string line = dicomdir.CommandLine();
        const size_t at = line.find(" +D ");
        if (at == std::string::npos)
            return {};
        const std::string staged = line.substr(at + 4, line.find(' ', at + 4) - at - 4);
        EXPECT_TRUE(IsTemporaryFileName(fs::path(staged).filename().string())) << staged;
        EXPECT_EQ(fs::path(staged).parent_path(), fs::path(dicomdirPath).parent_path()) << staged;
        EXPECT_FALSE(fs::exists(staged)) << staged;
        return staged;
    }

    TempDir work;
    TDicomdir dicomdir;
};

TEST_F(MakeDicomdirTest, BuildsOverNamesRelativeToTheBaseFolder)
{
    place("ct.dcm", "IM0001");
    place("mr.dcm", "SUB/IM0002");
    place("sr.dcm", "SR0001");
    const std::string out = work.file("out/DICOMDIR");
    fs::create_directories(work.file("out"));
    kxtest::writeFile(out, "an older file"); // replaced by the whole new one

    TDicomdir::MakeResult made = dicomdir.MakeDicomdir({"IM0001", "SUB/IM0002", "SR0001"}, work.path() + "/", {}, out);
    EXPECT_EQ(made.ExitCode, 0u);
    EXPECT_EQ(made.LeftOut, std::vector<DicomdirLeftOut>{});
    EXPECT_EQ(dicomdir.DicomdirPath(), out);
    const std::string line = QuoteCommandLine({dcmmkdir(), "+id", work.path(), "+D", stagedBeside(out), "+r", "-Nxc",
                                               "-W", "+I", "+Ipi", "IM0001", "SUB/IM0002", "SR0001"});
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
    std::string b = place("mr.dcm", "top/SUB/DEEPER/IM0002");

    // No DICOMDIR path: the program folder's DICOMDIR.
    TDicomdir::MakeResult made = dicomdir.MakeDicomdir({b, a}, "", {"-v"}, "");
    EXPECT_EQ(made.ExitCode, 0u);
    const std::string out = AppFolder + "DICOMDIR";
    EXPECT_EQ(dicomdir.CommandLine(), QuoteCommandLine({dcmmkdir(), "-v", "+id", work.file("top"), "+D",
                                                        stagedBeside(out), "+r", "-Nxc", "-W", "+I", "+Ipi",
                                                        "SUB/DEEPER/IM0002", "IM0001"}));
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
    place("ct.dcm", "sub/im0002"); // no file ID as it stands: never referenced as SUB\IM0002, a file Linux lacks
    place("notdicom", "NOTDCM");
    std::string dashed = place("ct.dcm", "-X");
    std::string plusD = place("ct.dcm", "+D");
    const std::string before = kxtest::readFile(ct);

    // dcmmkdir would read "+D" as its output option and write the DICOMDIR over the file after it.
    TDicomdir::MakeResult made = dicomdir.MakeDicomdir({"LONGNAME01", "-X", "sub/im0002", "NOTDCM", "+D", "IM0001"},
                                                       work.path(), {}, work.file("DICOMDIR"));
    EXPECT_EQ(made.ExitCode, 0u);
    EXPECT_EQ(filesOf(made.LeftOut), (Strings{"-X", "+D", "LONGNAME01", "sub/im0002", "NOTDCM"}));
    EXPECT_EQ(dicomdir.CommandLine().find("'-X'"), std::string::npos);
    EXPECT_EQ(recordValues(work.file("DICOMDIR"), "0004,1500"), Strings{"IM0001"});
    for (const std::string& file : {ct, dashed, plusD})
        EXPECT_EQ(kxtest::readFile(file), before) << file;

    // Named as the caller named them, also without a base folder.
    made = dicomdir.MakeDicomdir({work.file("NOTDCM"), ct}, "", {}, work.file("DICOMDIR"));
    EXPECT_EQ(filesOf(made.LeftOut), Strings{work.file("NOTDCM")});
}

TEST_F(MakeDicomdirTest, AnEmptyListTakesEveryFileBelowTheBaseFolder)
{
    place("ct.dcm", "IM0001");
    place("mr.dcm", "SUB/IM0002");
    place("ct.dcm", "SUB/IM0003"); // a second file of IM0001's instance
    place("notdicom", "SUB/NOTDCM");
    fs::create_directories(work.file("OUT"));
    TDicomdir::MakeResult made = dicomdir.MakeDicomdir({}, work.path(), {}, work.file("OUT/DICOMDIR"));
    EXPECT_EQ(made.ExitCode, 0u);
    // Of the two files of one instance, dcmmkdir takes the one it finds first (in the folders' order).
    Strings ids = recordValues(work.file("OUT/DICOMDIR"), "0004,1500");
    std::sort(ids.begin(), ids.end());
    ASSERT_EQ(ids.size(), 2u);
    const bool firstTaken = ids[0] == "IM0001";
    EXPECT_EQ(ids, (Strings{firstTaken ? "IM0001" : "SUB\\IM0002", firstTaken ? "SUB\\IM0002" : "SUB\\IM0003"}));
    const std::string other = firstTaken ? "SUB/IM0003" : "IM0001";
    EXPECT_EQ(made.LeftOut, (std::vector<DicomdirLeftOut>{
                                {other, kDuplicate},
                                {"SUB/NOTDCM", "I/O suspension or premature end of stream: reading file"}}));
}

// Files placed as the organizer leaves them, and from elsewhere, for MakeDicomdirOver.
TEST_F(MakeDicomdirTest, OverAnyFilesEveryReferenceOpensUnderItsExactNameForPydicom)
{
    const std::string direct = place("ct.dcm", "dst/P1/S1/IM0001");     // file IDs already: referenced so
    const std::string lower = place("mr.dcm", "dst/doe john/ct/im0002"); // through a link IM0002
    const std::string blank = place("latin1.dcm", "dst/doe john/ct/A B");   // through a link IM000001
    const std::string noIds = place("noids.dcm", "dst/x/noids.dcm");      // IM000002; indexed, IDs invented
    const std::string outside = place("sr.dcm", "elsewhere/report");     // outside the DICOMDIR's folder
    const std::string odd = place("oddclass.dcm", "dst/ODD");             // a SOP class dcmmkdir refuses
    const std::string text = place("notdicom", "dst/NOTES");
    fs::create_directories(work.file("dst/KXLINKS"));
    kxtest::writeFile(work.file("dst/KXLINKS/KEEP"), "a file of the user's"); // never touched
    const std::string out = work.file("dst/DICOMDIR");

    TDicomdir::MakeResult made =
        dicomdir.MakeDicomdirOver({direct, lower, blank, noIds, outside, odd, text}, out);
    EXPECT_EQ(made.ExitCode, 0u);
    EXPECT_EQ(filesOf(made.LeftOut), (Strings{text, odd}));
    EXPECT_EQ(kxtest::readFile(work.file("dst/KXLINKS/KEEP")), "a file of the user's");
    EXPECT_EQ(fs::read_symlink(work.file("dst/KXLINKS/IM0002")), fs::path("../doe john/ct/im0002"));

    const kxtest::FileSetRead read = kxtest::pydicomFileSet(out);
    ASSERT_EQ(read.error, "");
    EXPECT_EQ(read.paths, (Strings{"KXLINKS/IM000001", "KXLINKS/IM000002", "KXLINKS/IM0002", "KXLINKS/REPORT",
                                   "P1/S1/IM0001"}));
    EXPECT_EQ(read.missing, Strings{});

    // Again over fewer files: the links of before go, the DICOMDIR is made anew.
    made = dicomdir.MakeDicomdirOver({lower}, out);
    EXPECT_EQ(made.LeftOut, std::vector<DicomdirLeftOut>{});
    EXPECT_EQ(kxtest::namesIn(work.file("dst/KXLINKS")), (Strings{"IM0002", "KEEP"}));
    EXPECT_EQ(kxtest::pydicomFileSet(out).paths, Strings{"KXLINKS/IM0002"});

    // No DICOM file: no DICOMDIR.
    made = dicomdir.MakeDicomdirOver({text, work.file("dst/GONE")}, out);
    EXPECT_EQ(made.LeftOut, (std::vector<DicomdirLeftOut>{{text, ConfFile->LangText(9764)},
                                                          {work.file("dst/GONE"), ConfFile->LangText(9765)}}));
    EXPECT_FALSE(fs::exists(out));
}

TEST_F(MakeDicomdirTest, TheFilesBelowAFolderAreItsDicomFilesWithoutDicomdirsAndLinks)
{
    const std::string a = place("ct.dcm", "top/b/IM1");
    const std::string b = place("mr.dcm", "top/a b/im2");
    place("notdicom", "top/NOTES");
    place("ct.dcm", "top/KXLINKS/OLD");
    kxtest::writeFile(work.file("top/sub/DICOMDIR"), "");
    fs::copy_file(dicomdirFixture("made/DICOMDIR"), work.file("top/dicomdir"));
    fs::create_symlink(a, work.file("top/LINK"));
    const TDicomdir::FilesFound found = TDicomdir::DicomFilesBelow(work.file("top"));
    EXPECT_EQ(found.Files, (Strings{b, a}));
    EXPECT_EQ(found.Unreachable, std::vector<DicomdirLeftOut>{});
}

TEST(DicomFileIds, PartsAreUpToEightOfUpperCaseLettersDigitsAndUnderscore)
{
    struct Case {
        const char* path;
        bool part, path_;
    };
    for (const Case& c : {Case{"IM0001", true, true}, Case{"A_1", true, true}, Case{"IM000001X", false, false},
             Case{"im0001", false, false}, Case{"A B", false, false}, Case{"", false, false},
             Case{"P1/S1/IM1", false, true}, Case{"A/B/C/D/E/F/G/H", false, true}, Case{"A/B/C/D/E/F/G/H/I", false, false},
             Case{"P1//IM1", false, false}, Case{"A.DCM", false, false}})
        EXPECT_EQ(std::make_pair(IsDicomFileIdPart(c.path), IsDicomFileIdPath(c.path)), std::make_pair(c.part, c.path_))
            << c.path;

    std::set<std::string> taken{"IM000001"};
    EXPECT_EQ(AssignFileIds({"a b", "im0002", "IM0002", "LONGNAME01", "x"}, taken),
              (Strings{"IM000002", "IM0002", "IM000003", "IM000004", "X"}));
}

TEST_F(MakeDicomdirTest, NoGoodFileMakesNoDicomdir)
{
    place("notdicom", "NOTDCM");
    kxtest::writeFile(work.file("DICOMDIR"), "an older file");
    TDicomdir::MakeResult made = dicomdir.MakeDicomdir({"NOTDCM"}, work.path(), {}, work.file("DICOMDIR"));
    EXPECT_NE(made.ExitCode, 0u);
    EXPECT_EQ(made.LeftOut, (std::vector<DicomdirLeftOut>{{"NOTDCM", "I/O suspension or premature end of stream: reading file"}}));
    // A failed build keeps the DICOMDIR there was, and leaves nothing of its own.
    EXPECT_EQ(kxtest::readFile(work.file("DICOMDIR")), "an older file");
    stagedBeside(work.file("DICOMDIR"));
    EXPECT_EQ(kxtest::namesIn(work.path()), (Strings{"DICOMDIR", "NOTDCM"}));
}

// Every file given is in the DICOMDIR, as it reads back, or left out with dcmmkdir's reason about it: a second
// file of an instance (dcmmkdir does not list it, and names the file by its path), also when dcmmkdir first
// warned of its transfer syntax; a SOP class no profile takes; a file that is no DICOM file.
TEST_F(MakeDicomdirTest, EveryFileIsInTheDicomdirOrLeftOutWithTheReasonThatConcernsIt)
{
    const std::string sameUid = kxtest::fixture("disc/sameuid/");
    auto copy = [&](const std::string& from, const std::string& name) {
        fs::create_directories(fs::path(work.file(name)).parent_path());
        fs::copy_file(from, work.file(name));
    };
    copy(sameUid + "ct-a.dcm", "IM0001");
    copy(sameUid + "ct-b.dcm", "SUB/IM0002");
    copy(sameUid + "mr-explicit.dcm", "MR1");
    copy(sameUid + "mr-implicit.dcm", "SUB/MR2");
    place("oddclass.dcm", "ODD");
    place("notdicom", "NOTDCM");
    place("ct.dcm", "-X");
    TDicomdir::MakeResult made = dicomdir.MakeDicomdir({"IM0001", "SUB/IM0002", "MR1", "SUB/MR2", "ODD", "NOTDCM", "-X"},
                                                       work.path(), {}, work.file("DICOMDIR"));
    EXPECT_EQ(made.ExitCode, 0u);
    EXPECT_EQ(recordValues(work.file("DICOMDIR"), "0004,1500"), (Strings{"IM0001", "MR1"}));
    const std::vector<DicomdirLeftOut> want{
        {"-X", ConfFile->LangText(9763)},
        {"SUB/IM0002", kDuplicate},
        {"SUB/MR2", kDuplicate},
        {"ODD", "invalid SOP class (1.2.826.0.1.3680043.8.1055.9.1) for STD-GEN-CD/DVD-RAM profile"},
        {"NOTDCM", "I/O suspension or premature end of stream: reading file"},
    };
    EXPECT_EQ(made.LeftOut, want);
    const auto said = dicomdir.Output();
    EXPECT_NE(std::find(said.begin(), said.end(), "W: LittleEndianExplicit expected but LittleEndianImplicit found: SUB/MR2"),
              said.end()) << "the line the reason is not taken from";

    // What the user reads: the number, then each file with its reason.
    EXPECT_EQ(DicomdirLeftOutText(made.LeftOut),
              FillTextArgs(ConfFile->LangText(9150), {"5"}) + "\n-X: " + want[0].Reason + "\nSUB/IM0002: " + kDuplicate +
                  "\nSUB/MR2: " + kDuplicate + "\nODD: " + want[3].Reason + "\nNOTDCM: " + want[4].Reason);
}

// A file left out names the file by its name or its path, at the start ("file NAME: ...") or at the end of the
// message ("...: NAME"); an error comes before the warnings, and of the warnings the last counts.
TEST(DcmmkdirReason, TheErrorAboutTheFileElseItsLastWarning)
{
    const Strings output{"W: file /in/A: StudyDate (0008,0020) missing, using alternative: 20240102",
                         "W: LittleEndianExplicit expected but RLELossless found: A",
                         "W: file /in/A: directory record for this SOP instance already exists",
                         "E: DcmElement: PixelData (7fe0,0010) larger (8192) than remaining bytes in file",
                         "E: I/O suspension or premature end of stream: reading file: B",
                         "E: invalid character(s) in filename: SUB/B",
                         "E:                                       ^",
                         "W: 2 file(s) cannot be added to DICOMDIR: ",
                         "W:   B",
                         "W:   SUB/B"};
    EXPECT_EQ(DcmmkdirReason(output, "A", "/in/A"), kDuplicate);
    EXPECT_EQ(DcmmkdirReason(output, "B", "/in/B"), "I/O suspension or premature end of stream: reading file");
    EXPECT_EQ(DcmmkdirReason(output, "SUB/B", "/in/SUB/B"), "invalid character(s) in filename");
    EXPECT_EQ(DcmmkdirReason(output, "C", "/in/C"), "");
}

} // namespace
