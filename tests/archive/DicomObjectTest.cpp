/*
 * Exercises TDicomObject against real DICOM fixtures: converting a header to XML with dcm2xml,
 * dumping it with dcmdump, and changing or erasing tags with dcmodify. Each test checks the file
 * produced, the exact quoted command line that CommandLine() records and that the same line
 * reached the program log. DicomObjectTest gives every test a TempDir of its own for files it may
 * change. DicomObjectJobTest adds a GUI-thread dispatcher, so ModifyTag runs as a job whose end is
 * awaited through the window's messages. The failure tests check that stale output is removed or
 * emptied and that tool errors end up in Output().
 */
#include "frame/core/uDicomObject.h"

#include "frame/core/uActionThread.h"
#include "archive/core/DicomXml.h"
#include "platform/BesideCopy.h"
#include "platform/ProcessRunner.h"
#include "tests/archive/ArchiveTestSupport.h"
#include "tests/runners/JobTestSupport.h"

#include <algorithm>
#include <filesystem>
#include <gtest/gtest.h>

namespace fs = std::filesystem;
using kxtest::TempDir;

namespace {

class DicomObjectTest : public kxtest::ProgramFolderTest {
protected:
    // True only when some log line equals the given line exactly; a line that merely contains it
    // does not count.
    bool logged(const std::string& line)
    {
        auto lines = logLines();
        return std::find(lines.begin(), lines.end(), line) != lines.end();
    }

    // A copy of a test file that a test may change, in a folder of its own.
    std::string copyOf(const std::string& name, const std::string& as)
    {
        // std::filesystem::copy_file throws when the target already exists, so each name can be
        // used only once per test.
        std::string path = work.file(as);
        fs::copy_file(archiveFixture(name), path);
        return path;
    }

    // Scratch folder, apart from the program folder, for the files a test changes or creates.
    TempDir work;
};

TEST_F(DicomObjectTest, ConvertToXmlWritesTheHeaderIntoTheTemporaryFolderByDefault)
{
    std::string ct = archiveFixture("ct.dcm");
    TDicomObject dicom(ct, nullptr);
    // With no target given, the XML goes into the program folder's temp subfolder, named after the
    // input with .xml in place of .dcm.
    const std::string xml = folder.folder() + "temp/ct.xml";
    EXPECT_EQ(dicom.XmlFileName(), xml);
    EXPECT_EQ(dicom.ConvertToXml(), 0u);

    std::string error;
    auto elements = ReadDicomXmlElements(xml, error);
    ASSERT_TRUE(elements) << error;
    EXPECT_EQ(FindDicomXmlValue(*elements, "0008,0018"), "1.3.6.1.4.1.5962.1.1.1.1.1.20040119072730.12322");
    // The redirect target is part of the recorded line; the second conversion below, whose name
    // has a space, expects it quoted.
    EXPECT_EQ(dicom.CommandLine(), QuoteCommandLine({FindProgram("dcm2xml"), ct}) + " > " + xml);
    EXPECT_TRUE(logged(dicom.CommandLine()));

    std::string other = work.file("other place.xml");
    EXPECT_EQ(dicom.ConvertToXml(other), 0u);
    // The same element count as the default output shows that the explicit target received the
    // whole header.
    EXPECT_EQ(kxtest::xmlElementCount(other), kxtest::xmlElementCount(xml));
    EXPECT_TRUE(logged(QuoteCommandLine({FindProgram("dcm2xml"), ct}) + " > " + QuoteCommandLine({other})));
}

TEST_F(DicomObjectTest, AFailedConversionLeavesNoOlderXmlBehind)
{
    // Two ways to fail: a file that is not DICOM, and a file that does not exist.
    for (const std::string& input : {archiveFixture("notdicom.dcm"), work.file("missing.dcm")}) {
        TDicomObject dicom(input, nullptr);
        // A stale XML is planted at the default target first, so the next check proves that a
        // failed conversion deletes it instead of leaving it behind to be read.
        kxtest::writeFile(dicom.XmlFileName(), "<file-format><element tag=\"0008,0018\">1.2.3</element></file-format>");
        EXPECT_NE(dicom.ConvertToXml(), 0u) << input;
        EXPECT_FALSE(fs::exists(dicom.XmlFileName())) << input;
    }
}

TEST_F(DicomObjectTest, DumpToTextWritesTheWholeDumpBesideTheFile)
{
    // A copy is used because the dump is written beside the file, as the file's name plus ".txt".
    std::string file = copyOf("latin1.dcm", "b.dcm");
    TDicomObject dicom(file, nullptr);
    EXPECT_EQ(dicom.DumpToText(), 0u);

    std::string dump = kxtest::readFile(file + ".txt");
    EXPECT_EQ(dump, kxtest::run({"dcmdump", "+L", file}).out);
    // Long values stay whole.
    EXPECT_NE(dump.find("[" + std::string(150, 'L') + std::string(150, 'T') + "]"), std::string::npos);
    EXPECT_EQ(dicom.CommandLine(), QuoteCommandLine({FindProgram("dcmdump"), "+L", file}) + " > " + file + ".txt");
    EXPECT_TRUE(logged(dicom.CommandLine()));
}

TEST_F(DicomObjectTest, AFailedDumpReportsThroughItsExitCodeAndErrorLines)
{
    std::string text = work.file("dump.txt");
    // The target already holds text, so the check below proves that a failed dump empties the file
    // instead of keeping the older dump.
    kxtest::writeFile(text, "an older dump\n");
    TDicomObject dicom(archiveFixture("notdicom.dcm"), nullptr);
    EXPECT_NE(dicom.DumpToText(text), 0u);
    EXPECT_EQ(kxtest::readFile(text), "");
    ASSERT_FALSE(dicom.Output()->empty());
    // The first captured line must be a dcmdump error line starting with "E: ", and LastLine()
    // must equal the last captured line.
    EXPECT_TRUE(dicom.Output()->front().starts_with("E: ")) << dicom.Output()->front();
    EXPECT_EQ(dicom.LastLine(), dicom.Output()->back());
}

TEST_F(DicomObjectTest, PathsBeginningWithADashStayPaths)
{
    // A name that starts with a dash could be read as an option; run from inside the work folder
    // with relative names, both tools must still treat it as a file.
    std::string file = copyOf("ct.dcm", "-o.dcm");
    std::string cwd = fs::current_path();
    // Relative names resolve against the current directory, which is put back right after the two
    // calls.
    fs::current_path(work.path());
    TDicomObject dicom("-o.dcm", nullptr);
    EXPECT_EQ(dicom.ConvertToXml("-x.xml"), 0u);
    EXPECT_EQ(dicom.DumpToText(), 0u);
    fs::current_path(cwd);
    EXPECT_GT(kxtest::xmlElementCount(work.file("-x.xml")), 0);
    EXPECT_NE(kxtest::readFile(file + ".txt").find("(0008,0018)"), std::string::npos);
}

TEST_F(DicomObjectTest, CreationMakesTheOutputListTheLogSinkTarget)
{
    kxtest::RecordingWindow window;
    TDicomObject dicom(archiveFixture("ct.dcm"), &window);
    // Constructing the object points the log singleton at this object's output list and window, so
    // later log lines are collected there.
    EXPECT_EQ(TLogWin::Instance().Target(), dicom.Output());
    EXPECT_EQ(TLogWin::Instance().Wnd(), &window);
}

class DicomObjectJobTest : public DicomObjectTest {
protected:
    void SetUp() override
    {
        DicomObjectTest::SetUp();
        // Jobs are dispatched to the test GUI thread; teardown waits for every action thread
        // before removing the dispatcher, so no job outlives the fixture.
        SetActionThreadDispatcher(&gui);
    }
    void TearDown() override
    {
        WaitForActionThreads();
        SetActionThreadDispatcher(nullptr);
        DicomObjectTest::TearDown();
    }

    // Runs ModifyTag on the GUI thread as the header editor does and waits for the job's end.
    std::vector<std::string> modify(const std::string& file, const std::string& tag, const std::string& value,
        bool insert)
    {
        kxtest::RecordingWindow window;
        window.guiThread = gui.id();
        std::shared_ptr<LogLines> output;
        // The object lives only inside the lambda, so the output list is held through its shared
        // pointer, and changedCopy is read before the object is destroyed.
        gui.runOnGuiThread([&] {
            TDicomObject dicom(file, &window);
            output = dicom.Output();
            dicom.ModifyTag(tag, value, insert);
            changedCopy = dicom.ChangedCopy();
        });
        // The window's last message must be WM_JOB_FINISHED with akDcmodify in lParam; the output
        // lines are returned only after that.
        EXPECT_TRUE(window.waitForEnd());
        auto messages = window.messages();
        EXPECT_EQ(messages.back().msg, WM_JOB_FINISHED);
        EXPECT_EQ(messages.back().lParam, akDcmodify);
        return *output;
    }

    kxtest::TestGuiThread gui;
    std::string changedCopy; // the copy beside the file the last ModifyTag changed
};

TEST_F(DicomObjectJobTest, ModifyTagChangesOrInsertsOneValueAsItStands)
{
    struct Case {
        std::string tag, value;
        bool insert;
        std::string want; // the value afterwards
    };
    // A value full of quotes, shell syntax, an option-like prefix and a second tag assignment must
    // reach dcmodify as one argument and be stored exactly as given.
    const std::string odd = "-e \"quoted\" $HOME; (0010,0020)=X";
    for (const auto& c : std::initializer_list<Case>{
             {"0010,0010", "Doe^John", false, "Doe^John"},
             {"0010,0010", odd, false, odd},
             {"0010,0030", "19700101", true, "19700101"},
             {"0010,0030", "19700101", false, ""}, // absent: only changed, so nothing happens
             {"0010,0020", "KX-0002", true, "KX-0002"},
         }) {
        std::string file = work.file("m.dcm");
        // Each case starts from a fresh copy of the fixture under the same name.
        fs::remove(file);
        fs::copy_file(archiveFixture("latin1.dcm"), file);
        auto lines = modify(file, c.tag, c.value, c.insert);
        ASSERT_GE(lines.size(), 3u);
        // Changing an element the file does not have fails (dcmodify ends with exit code 1), and the job says so.
        const bool changesNothing = !c.insert && c.want.empty();
        // The line before last is the job's verdict: a failure line for exit code 1 when an absent
        // tag was only modified, the success text otherwise.
        EXPECT_EQ(lines[lines.size() - 2], changesNothing ? JobFailedLine(1) : "Operazione completata") << c.tag;
        // dcmodify changed a copy beside the file, which took the file's place when it ended well.
        EXPECT_TRUE(IsBesideCopyOf(changedCopy, file)) << changedCopy;
        // -nb tells dcmodify to write no backup, and -i inserts while -m only modifies; the tool
        // works on changedCopy, not on the file itself.
        EXPECT_EQ(lines.front(), QuoteCommandLine({FindProgram("dcmodify"), "-nb", c.insert ? "-i" : "-m",
                                                   "(" + c.tag + ")=" + c.value, changedCopy}));
        // Only m.dcm is left: the copy has either taken the file's place or been removed.
        EXPECT_EQ(kxtest::namesIn(work.path()), std::vector<std::string>{"m.dcm"});
        EXPECT_EQ(kxtest::dumpValue(file, c.tag), c.want) << c.tag << " " << c.value;
        // Other tags stay as they were: the fixture's 0010,0020 keeps KX-0001 unless that is the
        // tag being set.
        EXPECT_EQ(kxtest::dumpValue(file, "0010,0020"), c.tag == "0010,0020" ? c.want : "KX-0001");
        EXPECT_FALSE(fs::exists(file + ".bak"));
        EXPECT_TRUE(logged(lines.front()));
    }
}

TEST_F(DicomObjectTest, EraseTagRemovesTheTagAndLeavesNoBackup)
{
    std::string file = copyOf("latin1.dcm", "e.dcm");
    TDicomObject dicom(file, nullptr);
    // With no window or dispatcher, the results are checked right after the call; afterwards the
    // copy it worked on is gone and no .bak remains.
    dicom.EraseTag("0010,0020");
    EXPECT_EQ(kxtest::dumpValue(file, "0010,0020"), "");
    EXPECT_EQ(kxtest::dumpValue(file, "0008,0060"), "OT");
    EXPECT_FALSE(fs::exists(file + ".bak"));
    EXPECT_TRUE(IsBesideCopyOf(dicom.ChangedCopy(), file)) << dicom.ChangedCopy();
    EXPECT_FALSE(fs::exists(dicom.ChangedCopy()));
    EXPECT_EQ(dicom.CommandLine(),
        QuoteCommandLine({FindProgram("dcmodify"), "-nb", "-e", "(0010,0020)", dicom.ChangedCopy()}));
    EXPECT_TRUE(logged(dicom.CommandLine()));
}

} // namespace
