// The ISO builder's input character sets: the table against genisoimage's own list, the code-page map, the
// list with the system's entry, and what the default entry does to a file name on a disc.
#include "archive/core/uMediaBurnConstant.h"
#include "frame/core/uConfigFile.h"
#include "frame/core/uFunctions.h"
#include "platform/SystemCodePage.h"
#include "tests/common/ProgramSupport.h"
#include "tests/runners/JobTestSupport.h"

#include <filesystem>
#include <gtest/gtest.h>

using namespace kxtest;

TEST(IsoCharsets, TheTableIsGenisoimagesListThenUtf8)
{
    // genisoimage prints its list (on standard error) when asked for an unknown set.
    CommandResult r = run({"genisoimage", "-input-charset", "help"});
    // Both streams are joined so the parse does not depend on which one carries the list.
    std::string out = r.out + r.err;
    std::vector<std::string> listed;
    bool inList = false;
    // The list is the lines between the "Known charsets are:" header and the first empty line
    // after it. Lines before the header are skipped, and without a closing empty line the list
    // runs to the end of the output.
    for (const auto& line : linesOf(out)) {
        if (line == "Known charsets are:")
            inList = true;
        else if (inList && line.empty())
            break;
        else if (inList)
            listed.push_back(line);
    }
    std::vector<std::string> names = IsoCharsetNames();
    // The table holds genisoimage's names followed by utf-8 as a 38th entry, so index 37 is utf-8,
    // the index the later tests expect for code page 65001.
    ASSERT_EQ(names.size(), 38u);
    EXPECT_EQ(names.back(), "utf-8");
    names.pop_back();
    // The vectors compare in order, so index i of the table is genisoimage's i-th name.
    EXPECT_EQ(names, listed);
}

TEST(IsoCharsets, CodePagesMapToTheirSets)
{
    struct Case {
        int codePage;
        const char* name;
    };
    // Several code pages share one set: 1250 and 28592 both give iso8859-2, and 1255, 28598 and
    // 38598 all give iso8859-8.
    for (auto c : std::initializer_list<Case>{{852, "cp852"}, {866, "cp866"}, {1250, "iso8859-2"},
             {28592, "iso8859-2"}, {1251, "cp1251"}, {1252, "iso8859-1"}, {1253, "iso8859-7"},
             {28597, "iso8859-7"}, {1254, "iso8859-9"}, {1255, "iso8859-8"}, {28598, "iso8859-8"},
             {38598, "iso8859-8"}, {1256, "iso8859-6"}, {28596, "iso8859-6"}, {1257, "iso8859-4"},
             {28594, "iso8859-4"}, {20866, "koi8-r"}, {21866, "koi8-u"}, {28593, "iso8859-3"},
             {28595, "iso8859-5"}, {65001, "utf-8"}})
        EXPECT_EQ(IsoCharsetName(CodePageCharsetIndex(c.codePage)), c.name) << c.codePage;
    // Unmapped pages, including 0, negative values and 28591, give -1 rather than falling back to
    // some entry.
    for (int unmapped : {932, 437, 0, -1, 28591})
        EXPECT_EQ(CodePageCharsetIndex(unmapped), -1) << unmapped;
    // Indexes outside 0..37 on either side give an empty name, so the -1 from an unmapped page
    // names nothing.
    EXPECT_EQ(IsoCharsetName(-1), "");
    EXPECT_EQ(IsoCharsetName(38), "");
    // The machine running these tests is expected to use code page 65001; the later tests that
    // call SystemCodePage rely on it.
    EXPECT_EQ(SystemCodePage(), 65001);
}

TEST(IsoCharsets, TheSystemEntryCarriesTheSuffixAndIsSelected)
{
    struct Case {
        int codePage;
        int selected;
        int marked; // -1: none
    };
    // Each case is a code page, the index returned and the index that carries the suffix. For
    // example, 1252 maps to iso8859-1 at index 36, while the unmapped 932 selects index 0 and
    // marks no entry.
    for (auto c : std::initializer_list<Case>{{1252, 36, 36}, {1250, 35, 35}, {932, 0, -1}, {65001, 37, 37}}) {
        TListItems list;
        EXPECT_EQ(FillCharsetCombo(list, c.codePage, " (sys)"), c.selected) << c.codePage;
        ASSERT_EQ(list.size(), 38u);
        // Every entry's Value is its own index, and its Text is the table name, with the suffix on
        // the marked entry alone.
        for (int i = 0; i < 38; ++i) {
            const TListItem& item = list[static_cast<size_t>(i)];
            EXPECT_EQ(item.Value, i);
            EXPECT_EQ(item.Text, IsoCharsetName(i) + (i == c.marked ? " (sys)" : "")) << c.codePage;
        }
    }
}

TEST(IsoCharsets, TheSystemListUsesItsTextAndTheProbeShowsIt)
{
    ScratchProgram program;
    TListItems list;
    // Without arguments the list uses the system code page and takes its suffix from language text
    // 5035, so utf-8 is selected and carries that text.
    EXPECT_EQ(FillCharsetCombo(list), kUtf8CharsetIndex);
    EXPECT_EQ(list[kUtf8CharsetIndex].Text, "utf-8" + ConfFile->LangText(5035));
    // This check keeps the previous one from passing with an empty suffix.
    EXPECT_FALSE(ConfFile->LangText(5035).empty());

    // With code page 1252 the probe prints the 38 names and then a "selected N" line, 39 lines in
    // all. Only iso8859-1, at index 36, carries the suffix.
    CommandResult r = run({binDir() + "/kx_disc", program.pf.path(), "charsets", "1252"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    std::vector<std::string> lines = linesOf(r.out);
    ASSERT_EQ(lines.size(), 39u);
    EXPECT_EQ(lines[0], "cp10081");
    EXPECT_EQ(lines[36], "iso8859-1" + ConfFile->LangText(5035));
    EXPECT_EQ(lines[37], "utf-8");
    EXPECT_EQ(lines[38], "selected 36");
    // Without a code page the probe falls back to the system page and selects utf-8, index 37.
    EXPECT_EQ(linesOf(run({binDir() + "/kx_disc", program.pf.path(), "charsets"}).out).back(), "selected 37");
}

// A name with an umlaut keeps it on the disc with the default entry (and would not with cp10081, the first).
TEST(IsoCharsets, TheDefaultEntryKeepsNonAsciiNames)
{
    TempDir dir;
    std::filesystem::create_directory(dir.file("src"));
    writeFile(dir.file("src/Müller.txt"), "x");
    TListItems list;
    // An empty suffix keeps the text a bare set name, which genisoimage accepts as -input-charset.
    std::string defaultSet = IsoCharsetName(FillCharsetCombo(list, SystemCodePage(), ""));
    // Builds a Rock Ridge and Joliet image of src with the given input set and lists its Joliet
    // tree in iso8859-1. It returns the text after the last ']' on the line holding "ller", or an
    // empty string if no line matches.
    auto jolietName = [&](const std::string& charset) {
        CommandResult made = run({"genisoimage", "-quiet", "-input-charset", charset, "-r", "-J", "-o",
            dir.file(charset + ".iso"), dir.file("src")});
        EXPECT_EQ(made.exitCode, 0) << made.err;
        CommandResult listed = run({"isoinfo", "-J", "-j", "iso8859-1", "-l", "-i", dir.file(charset + ".iso")});
        for (const auto& line : linesOf(listed.out))
            if (line.find("ller") != std::string::npos)
                return line.substr(line.rfind(']') + 1);
        return std::string();
    };
    // The listing is in iso8859-1, so a kept umlaut shows up as the single byte 0xFC.
    EXPECT_NE(jolietName(defaultSet).find("M\xFCller.txt"), std::string::npos);
    EXPECT_EQ(jolietName("cp10081").find("M\xFCller.txt"), std::string::npos);
}
