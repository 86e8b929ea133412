/*
 * Tests TMainForm start-up and shutdown in a scratch program folder. The Program helper seeds the
 * temp folder with leftovers, including a subfolder, and reads the log file back as lines. The
 * tests check that a new form empties and marks the temporary folder, resets global counters, and
 * writes one start and one stop log line. They also check that broken conf.ini settings fall back
 * to shipped texts, and that a TemporaryFolder setting naming a folder that is not the program's
 * own leaves that folder whole and reports it through text 9203.
 */
#include "frame/core/ShippedTexts.h"
#include "frame/core/LogFile.h"
#include "frame/core/TemporaryFolder.h"
#include "frame/core/uConfigFile.h"
#include "frame/core/uFunctions.h"
#include "frame/ui/MAIN.h"
#include "platform/UiText.h"
#include "tests/common/ProgramSupport.h"

#include <gtest/gtest.h>

#include <QMdiArea>
#include <filesystem>

namespace fs = std::filesystem;
using kxtest::readFile;
using kxtest::writeFile;

namespace {

// A copy of the shipped program folder as the running program's folder, with leftovers in its temp folder.
struct Program : kxtest::ScratchProgram {
    explicit Program(const std::string& confText = {}) : ScratchProgram(confText)
    {
        // The nested leftover makes emptying the folder a recursive job.
        fs::create_directories(pf.file("temp/sub"));
        writeFile(pf.file("temp/old.xml"), "<x/>");
        writeFile(pf.file("temp/sub/frame.jpg"), "jpeg");
    }
    std::vector<std::string> logLines() const
    {
        // Flushing first puts every line written so far into the file before it is read.
        LogFile::instance().flush();
        std::vector<std::string> lines;
        std::string text = readFile(pf.file("KX_Viewer.log"));
        // The text is split on '\n'; a final piece without a newline is not returned.
        for (size_t a = 0, b; (b = text.find('\n', a)) != std::string::npos; a = b + 1)
            lines.push_back(text.substr(a, b - a));
        return lines;
    }
};

} // namespace

TEST(MainForm, StartUpEmptiesTheTemporaryFolderAndStartsTheLog)
{
    Program program;
    ConfFile->SetLoadGraphicFilters(false); // the image-operation window, which sets it, is not reopened
    // Nonzero values let the test see that building the form resets them.
    OpenImageCount = 4;
    GraphicFiltersOpen = true;
    {
        TMainForm form;
        EXPECT_EQ(form.windowTitle(), "KX_Viewer");
        ASSERT_NE(form.mdiArea(), nullptr);
        EXPECT_TRUE(fs::is_directory(program.pf.file("temp")));
        EXPECT_EQ(kxtest::namesIn(program.pf.file("temp")), std::vector<std::string>{kTemporaryFolderMark});
        EXPECT_EQ(OpenImageCount, 0);
        EXPECT_FALSE(GraphicFiltersOpen);
        auto lines = program.logLines();
        // Before shutdown there is only the start line.
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_TRUE(lines[0].starts_with("KX_Viewer ")) << lines[0];
        EXPECT_NE(lines[0].find(" started "), std::string::npos) << lines[0];

        form.show();
        EXPECT_FALSE(AppClosing);
        form.close();
        // close sets AppClosing.
        EXPECT_TRUE(AppClosing);
    }
    auto lines = program.logLines();
    // Destroying the form appends the stop line.
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_TRUE(lines[1].starts_with("KX_Viewer stopped ")) << lines[1];
}

TEST(MainForm, BadSettingsStartOnDefaults)
{
    // The first settings mix a control byte, an unclosed section, an unknown language and a
    // non-numeric width. The second names Lang09; both must start on the shipped defaults.
    for (std::string conf : {std::string("\x01garbage\n[INI\nLang=Nowhere\n[VIDEO]\nframe-width=x\n"),
                             std::string("[INI]\nLang=Lang09\n")}) {
        Program program(conf);
        TMainForm form;
        EXPECT_EQ(kxtest::namesIn(program.pf.file("temp")), std::vector<std::string>{kTemporaryFolderMark}) << conf;
        // Text 9100 must match the shipped Lang01 table.
        EXPECT_EQ(ConfFile->LangText("9100"), ShippedTexts("Lang01").at("9100")) << conf << ": the texts the program ships";
    }
}

TEST(MainForm, AnEmptyTemporaryFolderSettingDoesNotWipeTheProgramFolder)
{
    // An empty TemporaryFolder names the program folder itself; emptying it would delete settings and archive.
    Program program("[INI]\nTemporaryFolder=\n");
    // The sink records messages instead of showing them, so the one warning can be compared.
    kxtest::RecordingMessageSink messages;
    TMainForm form(nullptr, &messages);
    EXPECT_TRUE(fs::exists(program.pf.file("conf.ini")));
    EXPECT_TRUE(fs::exists(program.pf.file("KX_Viewer.s3db")));
    EXPECT_TRUE(fs::exists(program.pf.file("temp/old.xml")));
    // The warning names the program folder that was refused.
    EXPECT_EQ(messages.texts(), std::vector<std::string>{FillTextArgs(ConfFile->LangText(9203), {AppFolder})});
}

// The start empties only a temporary folder the program made or found empty: a folder that holds the user's
// files, set by hand in conf.ini, loses nothing, and the user is told which folder it is.
TEST(MainForm, ATemporaryFolderHoldingOtherFilesIsLeftWhole)
{
    kxtest::TempDir users;
    fs::create_directories(users.file("study"));
    writeFile(users.file("report.pdf"), "the user's");
    writeFile(users.file("study/IM0001"), "the user's too");
    Program program("[INI]\nTemporaryFolder=" + users.path() + "\n");
    kxtest::RecordingMessageSink messages;
    {
        TMainForm form(nullptr, &messages);
        // The reported path ends in '/', unlike users.path().
        EXPECT_EQ(messages.texts(), std::vector<std::string>{FillTextArgs(ConfFile->LangText(9203), {users.path() + "/"})});
    }
    EXPECT_EQ(kxtest::namesIn(users.path()), (std::vector<std::string>{"report.pdf", "study"}));
    EXPECT_EQ(readFile(users.file("study/IM0001")), "the user's too");
    EXPECT_TRUE(fs::exists(program.pf.file("temp/old.xml"))) << "the folder not named is not touched either";
}
