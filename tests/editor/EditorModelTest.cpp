/*
 * Tests DicomEditorModel. The model loads a file through its XML conversion into rows (every
 * element, or only the top level), reads values, and edits, inserts from the dictionary and
 * deletes rows. A save runs the changes as one background job of dcmodify calls on a copy beside
 * the file, which then replaces it. The file also tests the free functions the model relies on:
 * ValueRefusal, EncodeDicomText, FileSizeText, EditorColumnGrowth and PickInsertRow's counterpart
 * InsertPosition. It also runs the kx_editor probe, which performs the same operations from a
 * command line. Saves run on action threads, so tests wait for them before reading the file or
 * LastRun.
 */
#include "imagefiles/DicomCharset.h"
#include "archive/core/DicomEditorModel.h"
#include "frame/core/ConversionError.h"
#include "frame/core/uActionThread.h"
#include "frame/core/uConfigFile.h"
#include "frame/core/uFunctions.h"
#include "platform/BesideCopy.h"
#include "tests/editor/EditorTestSupport.h"
#include "tests/runners/JobTestSupport.h"

#include <cmath>
#include <filesystem>
#include <future>
#include <gtest/gtest.h>

namespace fs = std::filesystem;
using kxtest::dumpedValue;
using kxtest::dumpLines;

namespace {

// Fixture for the model tests. Its sink records each message the model sends, and its answer field
// sets the reply given to the model's questions.
class EditorModel : public kxtest::EditorTest {
protected:
    // A model of the file, loaded.
    std::unique_ptr<DicomEditorModel> load(const std::string& file, bool full = true)
    {
        // The model is returned even when loading fails, after a failed expectation, so a test can
        // go on and report more.
        auto model = std::make_unique<DicomEditorModel>(file, messages);
        EXPECT_TRUE(model->LoadFile(full)) << file;
        return model;
    }
    // Saves (or anonymizes) and waits for the job; its exit codes.
    std::vector<int> finish(DicomEditorModel& model)
    {
        // Waits for every action thread, so the job has ended and LastRun holds its results; Busy
        // must then be false.
        WaitForActionThreads();
        EXPECT_FALSE(model.Busy());
        // One exit code per dcmodify command line of the last run, in run order.
        return model.LastRun().exitCodes;
    }

    kxtest::RecordingMessageSink messages;
};

// The first row of that tag: at the top level, or inside an item.
int rowOf(const DicomEditorModel& model, const std::string& group, const std::string& element, bool topLevel = true)
{
    // Linear search. TopLevel must match exactly, so a twin tag inside an item is passed over when
    // topLevel is true, and a top-level twin when it is false.
    const auto& rows = model.Rows();
    for (size_t i = 0; i < rows.size(); ++i)
        if (rows[i].group == group && rows[i].element == element && rows[i].TopLevel() == topLevel)
            return static_cast<int>(i);
    ADD_FAILURE() << "no row " << group << "," << element;
    return -1;
}

int topLevelXmlCount(const std::string& xml)
{
    // xmllint counts element nodes that are grandchildren of the root; the tests compare this
    // count with the top-level rows.
    kxtest::CommandResult r = kxtest::run({"xmllint", "--xpath", "count(/*/*/element)", xml});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    // stoi reads the number xmllint printed and throws if the output is not a number.
    return std::stoi(r.out);
}

std::string modify(const std::string& path, const std::string& value, const std::string& file)
{
    // The command line the model is expected to log for a changed value: dcmodify, -nb (no backup
    // file), -m path=value, then the file, quoted the way QuoteCommandLine quotes the model's own
    // lines.
    return QuoteCommandLine({FindProgram("dcmodify"), "-nb", "-m", path + "=" + value, file});
}

// The copy beside `file` that the last job of the model changed.
std::string changedCopy(DicomEditorModel& model, const std::string& file)
{
    // ChangedCopy names the copy that dcmodify changed. It must be beside the file and gone
    // afterwards, having replaced the file.
    const std::string copy = model.DicomObject().ChangedCopy();
    EXPECT_TRUE(IsBesideCopyOf(copy, file)) << copy;
    EXPECT_FALSE(fs::exists(copy)) << copy;
    return copy;
}

// The value of nested.dcm's top-level (0008,0018), checked below.
constexpr const char* kUid = "1.2.826.0.1.3680043.8.1055.2.1";

TEST_F(EditorModel, FullRowsAreEveryXmlEntryAndTopLevelRowsThoseOutsideItems)
{
    for (std::string file : {editorFixture("nested.dcm"), editorFixture("regions.dcm"), editorFixture("flat.dcm"),
             archiveFixture("ct.dcm")}) {
        auto full = load(file, true);
        const std::string xml = full->XmlPath();
        const int all = kxtest::xmlElementCount(xml);
        const int top = topLevelXmlCount(xml);
        // Full mode gives one row per element of the XML. The status bar's second field reports
        // one more than that count.
        EXPECT_EQ(static_cast<int>(full->Rows().size()), all) << file;
        EXPECT_EQ(full->StatusText(1), "Rows: " + std::to_string(all + 1)) << file;
        // The same file loaded with full=false gives only top-level rows.
        auto topLevel = load(file, false);
        EXPECT_EQ(static_cast<int>(topLevel->Rows().size()), top) << file;
        std::string error;
        // ReadDicomXmlElements with TopLevel scope on the same XML must agree with both the model
        // and xmllint.
        auto topEntries = ReadDicomXmlElements(xml, error, DicomXmlScope::TopLevel);
        ASSERT_TRUE(topEntries) << error;
        EXPECT_EQ(static_cast<int>(topEntries->size()), top) << file;
        for (const DicomEditorRow& row : topLevel->Rows())
            EXPECT_TRUE(row.TopLevel()) << file << " " << row.group << "," << row.element;
        // flat.dcm is the one file where both counts match; each other file here has items, so it
        // has fewer top-level rows than rows in all.
        if (file == editorFixture("flat.dcm"))
            EXPECT_EQ(top, all);
        else
            EXPECT_LT(top, all) << file;
    }
}

TEST_F(EditorModel, RowsKeepTheirPlaceInTheHeader)
{
    auto model = load(editorFixture("nested.dcm"));
    const auto& rows = model->Rows();
    const DicomEditorRow& nested = rows[rowOf(*model, "0008", "1155", false)];
    // TagPath gives the route through sequences with item indices; the save passes it as the path
    // of dcmodify's -m.
    EXPECT_EQ(nested.TagPath(), "(0008,1115)[0].(0008,1140)[0].(0008,1155)");
    EXPECT_EQ(nested.value, "1.2.826.0.1.3680043.8.1055.2.9");
    EXPECT_EQ(rows[rowOf(*model, "0020", "000E", false)].TagPath(), "(0008,1115)[0].(0020,000E)");
    const DicomEditorRow& top = rows[rowOf(*model, "0010", "0010")];
    EXPECT_EQ(top.TagPath(), "(0010,0010)");
    EXPECT_EQ(top.name, "PatientName");
    EXPECT_EQ(top.vr, "PN");
    EXPECT_EQ(top.vm, "1");
    // The length is the value's byte count as text: "Rossi^Anna" is 10 bytes.
    EXPECT_EQ(top.length, "10");
    // StateText is "0" for a loaded row that has not been changed.
    EXPECT_EQ(top.StateText(), "0");
    // Rows are numbered from "0" in file order, and the first is file meta group 0002.
    EXPECT_EQ(rows.front().number, "0");
    EXPECT_EQ(rows.front().group, "0002");
    // Top-level mode keeps Patient's Name and the data set after the sequence.
    auto topLevel = load(editorFixture("nested.dcm"), false);
    EXPECT_EQ(topLevel->Rows().back().group + "," + topLevel->Rows().back().element, "0020,0010");
}

TEST_F(EditorModel, GetTagValueReadsTheFirstTopLevelRowOfExactlyThatTag)
{
    struct Case {
        const char *group, *element, *want;
    };
    for (bool full : {true, false}) {
        auto model = load(editorFixture("nested.dcm"), full);
        // The lookup matches exact text only, so "000e" finds nothing. Elements found only inside
        // an item, and absent elements, give "" in both modes.
        for (const Case& c : {Case{"0008", "0018", kUid}, Case{"0010", "0010", "Rossi^Anna"},
                 Case{"0020", "000E", "1.2.826.0.1.3680043.8.1055.2.7"}, // not the twin inside the item
                 Case{"0020", "000e", ""}, Case{"0008", "1155", ""}, Case{"0010", "0030", ""}})
            EXPECT_EQ(model->GetTagValue(c.group, c.element), c.want) << c.group << "," << c.element << " " << full;
    }
}

TEST_F(EditorModel, ChangesAreSavedInRowOrderAsOneJobAndTheRowsThenShowTheFile)
{
    const std::string file = copyOf("nested.dcm");
    auto model = load(file);
    // Each edit only marks its row; nothing is written until Save.
    ASSERT_TRUE(model->SetValue(rowOf(*model, "0008", "1155", false), "1.2.3.4"));
    ASSERT_TRUE(model->SetValue(rowOf(*model, "0010", "0010"), "Rossi^Anna Maria"));
    ASSERT_TRUE(model->DeleteRow(rowOf(*model, "0010", "0020")));
    // InsertFromDictionary takes a pick of group, element, name, VR, VM, an empty field and the
    // value, and returns the new row's index or -1.
    ASSERT_GE(model->InsertFromDictionary({"0010", "0030", "PatientBirthDate", "DA", "1", "", "19800101"}), 0);
    ASSERT_TRUE(model->Save());
    // Save starts the job and returns at once. While the job runs, Busy is true and a second Save
    // is refused.
    EXPECT_TRUE(model->Busy());
    EXPECT_FALSE(model->Save()); // one job of the file at a time
    // Four changes give four dcmodify runs, all exiting 0.
    EXPECT_EQ(finish(*model), std::vector<int>(4, 0));
    // dcmodify changes a copy beside the file, which then takes its place.
    const std::string copy = changedCopy(*model, file);
    // The expected commands in row order: -m for changed values, addressed by tag path; -e to
    // erase the deleted element; -i to insert the new one. All of them act on the copy.
    const std::vector<std::string> commands = {
        modify("(0008,1115)[0].(0008,1140)[0].(0008,1155)", "1.2.3.4", copy),
        modify("(0010,0010)", "Rossi^Anna Maria", copy),
        QuoteCommandLine({FindProgram("dcmodify"), "-nb", "-e", "(0010,0020)", copy}),
        QuoteCommandLine({FindProgram("dcmodify"), "-nb", "-i", "(0010,0030)=19800101", copy})};
    EXPECT_EQ(model->LastRun().commandLines, commands);
    // Only the file's own name remains in the work folder: no copy and no backup are left.
    EXPECT_EQ(kxtest::namesIn(work.path()), std::vector<std::string>{"nested.dcm"});
    auto dump = dumpLines(file);
    // The indented dump lines are inside items. The item's (0020,000E) keeps its own value, and so
    // does the top-level twin.
    EXPECT_EQ(dumpedValue(dump, "        (0008,1155)"), "1.2.3.4");
    EXPECT_EQ(dumpedValue(dump, "    (0020,000e)"), "1.2.826.0.1.3680043.8.1055.2.8");
    EXPECT_EQ(dumpedValue(dump, "(0020,000e)"), "1.2.826.0.1.3680043.8.1055.2.7");
    EXPECT_EQ(dumpedValue(dump, "(0010,0010)"), "Rossi^Anna Maria");
    EXPECT_EQ(dumpedValue(dump, "(0010,0020)"), std::nullopt);
    EXPECT_EQ(dumpedValue(dump, "(0010,0030)"), "19800101");
    // The rows were read again: they show the file, and there is nothing left to write.
    EXPECT_EQ(model->Rows()[rowOf(*model, "0010", "0010")].value, "Rossi^Anna Maria");
    // The inserted row now has a number equal to its index, because the rows were read again from
    // the file.
    EXPECT_EQ(model->Rows()[rowOf(*model, "0010", "0030")].number, std::to_string(rowOf(*model, "0010", "0030")));
    EXPECT_TRUE(std::all_of(model->Rows().begin(), model->Rows().end(), [](const DicomEditorRow& r) {
        return r.state == EditorRowState::Loaded && !r.hidden;
    }));
    EXPECT_EQ(std::count_if(model->Rows().begin(), model->Rows().end(),
                  [](const DicomEditorRow& r) { return r.group == "0010" && r.element == "0020"; }),
        0);
    // No change is left, so Save has nothing to run and returns false.
    EXPECT_FALSE(model->Save());
    EXPECT_TRUE(messages.messages.empty());
}

TEST_F(EditorModel, AnAnonymizedNameStaysEmptyThroughLaterSaves)
{
    const std::string file = copyOf("anonymize.dcm");
    auto model = load(file);
    ASSERT_TRUE(model->SetValue(rowOf(*model, "0010", "0010"), "Neri^Sara Maria"));
    ASSERT_TRUE(model->Save());
    finish(*model);
    // Anonymize item 1 empties (0010,0010), just after the saved name change.
    ASSERT_TRUE(model->Anonymize(1));
    finish(*model);
    EXPECT_EQ(model->GetTagValue("0010", "0010"), "");
    // A later edit writes only itself.
    ASSERT_TRUE(model->SetValue(rowOf(*model, "0020", "0010"), "S43"));
    ASSERT_TRUE(model->Save());
    finish(*model);
    // The later save runs only the new -m change. The earlier name change and the emptied name are
    // not written again.
    EXPECT_EQ(model->LastRun().commandLines,
        std::vector<std::string>{modify("(0020,0010)", "S43", changedCopy(*model, file))});
    EXPECT_FALSE(model->Save());
    const auto dump = dumpLines(file);
    EXPECT_EQ(dumpedValue(dump, "(0010,0010)"), "");
    EXPECT_EQ(dumpedValue(dump, "(0020,0010)"), "S43");
    EXPECT_TRUE(messages.messages.empty());
}

TEST(EditorValues, WhatWouldBreakTheFileIsRefused)
{
    struct Case {
        std::string value;
        const char *vr, *vm;
        int want;
    };
    // 70000 characters exceeds every length bound tried below.
    const std::string name70000(70000, 'A');
    // ValueRefusal returns 0 to accept, or the number of the language text that explains the
    // refusal. Traced limits: PN allows 64 characters per component group split by "=", so 65
    // fails. SH counts characters, not bytes: the 16 umlaut characters pass though they are 32
    // bytes. An empty VM skips the multiplicity check, so "1\\2" passes for US only there. For DS,
    // a comma is refused rather than read as a decimal point.
    for (const Case& c : std::initializer_list<Case>{
             {"Rossi^Anna", "PN", "1", 0},
             {"Rossi\x01Anna", "PN", "1", 9800},
             {"Rossi\x1b$BAnna", "PN", "1", 9800},
             {"Rossi\nAnna", "PN", "1", 9800},
             {"Rossi\x7f", "LO", "1", 9800},
             {"Rossi\xc2\x85", "LO", "1", 9800},     // a C1 control character
             {"line\r\nline\tend\f", "LT", "1", 0},  // LT keeps its line breaks
             {"line\nline", "ST", "1", 0},
             {"a\x1b", "LT", "1", 9800},
             {"Rossi\\Bianchi", "PN", "1", 9801},
             {"Rossi\\Bianchi", "PN", "1-n", 0},
             {"ORIGINAL\\PRIMARY", "CS", "2-n", 0},
             {"a\\b", "LT", "1", 0},                  // a character of LT, not a separator
             {"1\\2", "OB", "1", 0},                  // bytes, as dcmodify reads them
             {"1\\2", "US", "1", 9801},
             {"1\\2", "US", "", 0},                   // an element the dictionary does not know
             {name70000, "PN", "1", 9802},
             {std::string(64, 'a') + "=" + std::string(64, 'b'), "PN", "1", 0},
             {std::string(65, 'a'), "PN", "1", 9802},
             {std::string(64, 'a'), "LO", "1", 0},
             {std::string(65, 'a'), "LO", "1", 9802},
             {std::string(64, 'a') + "\\" + std::string(64, 'a'), "LO", "1-n", 0},
             {std::string(17, '1'), "SH", "1", 9802},
             {"ÄÖÜäöüßÄÖÜäöüßÄÖ", "SH", "1", 0},         // 16 characters, 32 bytes
             {std::string(20000, '1') + "\\" + std::string(50000, '2'), "UN", "1", 0},
             {std::string(40000, 'x'), "UT", "1", 0},
             {std::string(10241, 'x'), "LT", "1", 9802},
             // Numbers, dates and times in the form of their VR only: a decimal comma is refused, not guessed.
             {"2.5", "DS", "1", 0},
             {" -1.25E3 ", "DS", "1", 0},
             {".5\\+7", "DS", "1-n", 0},
             {"", "DS", "1", 0},
             {"2,5", "DS", "1", 1514},
             {"1e", "DS", "1", 1514},
             {"2.5 mm", "DS", "1", 1514},
             // A number a double holds, beyond its range neither way.
             {"1e400", "DS", "1", 1527},
             {"-1e400", "DS", "1", 1527},
             {"1e-400", "DS", "1", 1527},
             {"1.5\\1e400", "DS", "1-n", 1527},
             {"1.7E308", "DS", "1", 0},
             {"+2.2E-308", "DS", "1", 0},
             {"0.0E-400", "DS", "1", 0},
             {"12", "IS", "1", 0},
             {"+12", "IS", "1", 0},
             {"-2147483648", "IS", "1", 0},
             {"1.0", "IS", "1", 1515},
             {"2147483648", "IS", "1", 1515},
             {"20240229", "DA", "1", 0},
             {"20230229", "DA", "1", 1516},
             {"2024-01-02", "DA", "1", 1516},
             {"2024011", "DA", "1", 1516},
             {"235959.123456", "TM", "1", 0},
             {"0930", "TM", "1", 0},
             {"09", "TM", "1", 0},
             {"24", "TM", "1", 1517},
             {"09:30", "TM", "1", 1517},
             {"0960", "TM", "1", 1517},
             {"09.5", "TM", "1", 1517},
             {"20240102103000.5+0100", "DT", "1", 0},
             {"2024", "DT", "1", 0},
             {"202413", "DT", "1", 1518},
             {"20240102 10", "DT", "1", 1518},
             // Binary numbers: an integer in the range of its VR, each of several values.
             {"65535", "US", "1", 0},
             {" +7 ", "US", "1", 0},
             {"-0", "US", "1", 0},
             {"70000", "US", "1", 10050},
             {"-1", "US", "1", 10050},
             {"5.0", "US", "1", 10050},
             {"1e3", "US", "1", 10050},
             {"0x10", "US", "1", 10050},
             {"1\\70000\\2\\3", "US", "4", 10050},
             {"1\\\\3\\4", "US", "4", 10050},
             {"1\\2\\3\\4", "US", "4", 0},
             {"-32768\\32767", "SS", "1-n", 0},
             {"40000", "SS", "1", 10051},
             {"-32769", "SS", "1", 10051},
             {"4294967295", "UL", "1", 0},
             {"4294967296", "UL", "1", 10052},
             {"-1", "UL", "1", 10052},
             {"-2147483648", "SL", "1", 0},
             {"99999999999", "SL", "1", 10053},
             {"-2147483649", "SL", "1", 10053},
             {"-9223372036854775808", "SV", "1", 0},
             {"9223372036854775808", "SV", "1", 10054},
             {"18446744073709551615", "UV", "1", 0},
             {"18446744073709551616", "UV", "1", 10055},
             {"-1", "UV", "1", 10055},
             // The arrays of binary numbers: each number of their one value.
             {"70000\\1", "OL", "1", 0},
             {"70000\\-1", "OL", "1", 10052},
             {"18446744073709551616", "OV", "1", 10055},
             {"0a\\FF\\ 1 ", "OB", "1", 0},
             {"100", "OB", "1", 10061},
             {"-1", "OB", "1", 10061},
             {"0x10", "OB", "1", 10061},
             {"0001\\ffff", "OW", "1", 0},
             {"10000", "OW", "1", 10062},
             // Floating point: a decimal number that neither becomes infinite nor loses all its digits.
             {" -1.5E3 ", "FL", "1", 0},
             {"3.4e38\\1e-45", "FL", "2", 0},
             {"1e39", "FL", "1", 10056},
             {"3.5e38", "FL", "1", 10056},
             {"7e-46", "FL", "1", 10056},
             {"1.5\\1e39", "FL", "2", 10056},
             {"nan", "FL", "1", 10056},
             {"inf", "FL", "1", 10056},
             {"1,5", "FL", "1", 10056},
             {"0e-60", "FL", "1", 0},
             {"1e308", "FD", "1", 0},
             {"1e-307", "FD", "1", 0},
             {"1.5\\2", "OF", "1", 0},
             {"1.5\\1e39", "OF", "1", 10056},
             {"1e-400", "OD", "1", 10057},
             {"1e400", "FD", "1", 10057},
             {"1.8e308", "FD", "1", 10057},
             {"1e-400", "FD", "1", 10057},
             {"1.0e-308", "FD", "1", 10057},  // dcmodify's reading of it is 0
             {"1000e306", "FD", "1", 10057},  // and of this infinite
             {"0e999", "FD", "1", 10057},     // and of this not a number
             {"0.0000000000000000001", "FD", "1", 10057},
             {"0.00000000000000001", "FD", "1", 0},
             {std::string(40, '1'), "FD", "1", 0},
             // An age, codes and person names.
             {"045Y", "AS", "1", 0},
             {"003D", "AS", "1", 0},
             {"12XQ", "AS", "1", 10058},
             {"45Y", "AS", "1", 10058},
             {"045y", "AS", "1", 10058},
             {"ISO_IR 100", "CS", "1-n", 0},
             {"\\ISO 2022 IR 87", "CS", "1-n", 0},
             {"iso_ir 100", "CS", "1-n", 10059},
             {"ct", "CS", "1", 10059},
             {"CT-1", "CS", "1", 10059},
             {"ABCDEFGHIJKLMNOPQ", "CS", "1", 9802},
             {"Rossi^Anna^Maria^Dott.^Jr", "PN", "1", 0},
             {"Rossi^Anna^Maria^Dott.^Jr^X", "PN", "1", 10060},
             {"Rossi=R=R", "PN", "1", 0},
             {"Rossi=R=R=R", "PN", "1", 10060},
             {"Rossi\\A^B^C^D^E^F", "PN", "1-n", 10060},
         })
        EXPECT_EQ(ValueRefusal(c.value, c.vr, c.vm), c.want) << c.vr << " " << c.vm << " " << c.value.substr(0, 40);
}

TEST_F(EditorModel, ARefusedValueLeavesTheFileByteForByteAsItWas)
{
    const std::string file = copyOf("nested.dcm");
    const std::string before = kxtest::readFile(file);
    auto model = load(file);
    const int name = rowOf(*model, "0010", "0010");
    // Each value must be refused by SetValue: the row keeps "Rossi^Anna", one message names
    // "(0010,0010) PatientName", and the same value is refused on insert with -1.
    for (const std::string& value : {std::string("Rossi\x01"), std::string("Rossi\x1b$B"), std::string("Rossi\nAnna"),
             std::string("Rossi\\Bianchi"), std::string(70000, 'A')}) {
        messages.messages.clear();
        EXPECT_FALSE(model->SetValue(name, value)) << value.substr(0, 20);
        EXPECT_EQ(model->Rows()[name].value, "Rossi^Anna");
        ASSERT_EQ(messages.messages.size(), 1u) << value.substr(0, 20);
        EXPECT_NE(messages.messages[0].text.find("(0010,0010) PatientName"), std::string::npos)
            << messages.messages[0].text;
        EXPECT_EQ(model->InsertFromDictionary({"0010", "1060", "PatientMotherBirthName", "PN", "1", "", value}), -1);
    }
    // No change was accepted, so Save has nothing to run and the file stays byte for byte as
    // before.
    EXPECT_FALSE(model->Save());
    WaitForActionThreads();
    EXPECT_EQ(kxtest::readFile(file), before);
}

TEST_F(EditorModel, ANumberDateOrTimeNotInTheFormOfItsVrIsRefusedAndTheFileStaysAsItWas)
{
    const std::string file = copyOf("flat.dcm");
    // Gives (0018,0050) a known value, 2.5, before the file's bytes are taken as the baseline.
    ASSERT_EQ(kxtest::run({"dcmodify", "-nb", "-i", "(0018,0050)=2.5", file}).exitCode, 0);
    const std::string before = kxtest::readFile(file);
    auto model = load(file);
    const int row = rowOf(*model, "0018", "0050");
    EXPECT_FALSE(model->SetValue(row, "2,5"));
    ASSERT_EQ(messages.messages.size(), 1u);
    // The one message holds language text 1514 and the tag with its name.
    EXPECT_NE(messages.messages[0].text.find(ConfFile->LangText(1514)), std::string::npos) << messages.messages[0].text;
    EXPECT_NE(messages.messages[0].text.find("(0018,0050) SliceThickness"), std::string::npos) << messages.messages[0].text;
    EXPECT_EQ(model->Rows()[row].value, "2.5");
    EXPECT_EQ(model->InsertFromDictionary({"0008", "0020", "StudyDate", "DA", "1", "", "2024-01-02"}), -1);
    EXPECT_FALSE(model->Save());
    // A valid value is accepted, but this model never saves it; the probe below works on the file
    // by itself.
    EXPECT_TRUE(model->SetValue(row, "2.25"));
    // The probe as the tester ran it.
    const kxtest::CommandResult r = kxtest::run({kxtest::binDir() + "/kx_editor", folder.folder(), file, "set",
        std::to_string(row), "2,5", "save"});
    // The probe's attempt with "2,5" is refused the same way and reported on stderr, so the file
    // stays unchanged.
    EXPECT_NE(r.err.find(ConfFile->LangText(1514)), std::string::npos) << r.err;
    WaitForActionThreads();
    EXPECT_EQ(kxtest::readFile(file), before);
}

// The values dcmdump shows of an element of `file`, as it prints them ("4464", "1.5\2.5"); empty when it has none.
std::string dumpedNumbers(const std::string& file, const std::string& tag)
{
    // dcmdump prints the element's line. Values start at column 15 and end before '#': in
    // "(0028,0010) US 4464 ...#", the prefix "(0028,0010) US " is 15 characters, so the result is
    // "4464".
    const std::string line = kxtest::run({"dcmdump", "-q", "+L", "+P", tag, file}).out;
    const size_t end = line.find('#');
    // Short lines, lines without '#' and elements without a value give "".
    if (line.size() < 15 || end == std::string::npos || line.find("(no value available)") != std::string::npos)
        return {};
    std::string values = line.substr(15, end - 15);
    // Drops the padding between the values and '#'.
    values.erase(values.find_last_not_of(' ') + 1);
    return values;
}

// Whether two texts of numbers separated by backslashes hold the same numbers, to the precision of a float;
// hexadecimal ones in OB and OW.
bool sameNumbers(const std::string& a, const std::string& b, const std::string& vr)
{
    // Splits both texts on backslashes; different value counts mean different numbers.
    const std::vector<std::string> as = SplitText(a, "\\"), bs = SplitText(b, "\\");
    if (as.size() != bs.size())
        return false;
    auto number = [&](const std::string& text) {
        // OB and OW values are read as hexadecimal, and other VRs as decimal doubles.
        return vr == "OB" || vr == "OW" ? static_cast<double>(std::strtoll(text.c_str(), nullptr, 16))
                                        : std::strtod(text.c_str(), nullptr);
    };
    for (size_t i = 0; i < as.size(); ++i) {
        const double x = number(as[i]), y = number(bs[i]);
        // The tolerance is relative to x, 1e-6·|x|. Written as a negated <=, so a NaN on either
        // side counts as different. When x is 0, y must be exactly 0.
        if (!(std::fabs(x - y) <= 1e-6 * std::fabs(x)))
            return false;
    }
    return true;
}

TEST_F(EditorModel, ABinaryNumberItsElementCannotHoldIsRefusedWhereDcmodifyWouldWriteAnother)
{
    struct Case {
        const char *group, *element;
        std::string value;
        int refusal; // 0: saved as typed
    };
    // A scratch copy where dcmodify writes each value directly, to see what it stores.
    const std::string theirs = work.file("dcmodify.dcm");
    for (const Case& c : std::initializer_list<Case>{
             {"0028", "0010", "70000", 10050},
             {"0028", "0010", "-1", 10050},
             {"0028", "0010", "65535", 0},
             {"0018", "1310", "1\\70000\\2\\3", 10050},
             {"0018", "1310", "1\\2\\3\\4", 0},
             {"0018", "9219", "40000", 10051},
             {"0018", "9219", "-32768", 0},
             {"0018", "6016", "4294967296", 10052},
             {"0018", "6016", "4294967295", 0},
             {"0018", "6020", "99999999999", 10053},
             {"0018", "6020", "-2147483648", 0},
             {"0029", "1001", "-1", 10050}, // private elements
             {"0029", "1002", "-2147483649", 10053},
             {"0029", "1002", "-7", 0},
             {"0018", "1320", "1e39", 10056},
             {"0018", "1320", "1e-50", 10056},
             {"0018", "1320", "-2.5e-3", 0},
             {"0018", "2043", "1.5\\1e39", 10056},
             {"0018", "2043", "1.5\\-3.25", 0},
             {"0018", "602C", "1e400", 10057},
             {"0018", "602C", "1.0e-308", 10057},
             {"0018", "602C", "1e-307", 0},
             {"0029", "1003", "100", 10061}, // the arrays of binary numbers
             {"0029", "1003", "0a\\ff", 0},
             {"0029", "1004", "10000", 10062},
             {"0029", "1004", "0001\\ffff", 0},
             {"0029", "1005", "1.5\\1e39", 10056},
             {"0029", "1006", "1e400", 10057},
             {"0029", "1007", "70000\\-1", 10052},
             {"0029", "1007", "70000\\1", 0},
         }) {
        const std::string tag = std::string(c.group) + "," + c.element;
        SCOPED_TRACE(tag + " " + c.value);
        // What dcmodify itself makes of the value.
        fs::copy_file(editorFixture("values.dcm"), theirs, fs::copy_options::overwrite_existing);
        // dcmodify exits 0 even when it stores a different number than the one given.
        ASSERT_EQ(kxtest::run({"dcmodify", "-nb", "-m", "(" + tag + ")=" + c.value, theirs}).exitCode, 0);
        const std::string written = dumpedNumbers(theirs, tag);

        const std::string file = copyOf("values.dcm");
        const std::string before = kxtest::readFile(file);
        messages.messages.clear();
        auto model = load(file);
        const int row = rowOf(*model, c.group, c.element);
        // The row's VR tells sameNumbers whether to read the values as hexadecimal.
        const std::string old = model->Rows()[row].value, vr = model->Rows()[row].vr;
        if (c.refusal != 0) {
            // For every refusal case, dcmodify must store some other number. The refusal therefore
            // blocks a silent change and never a faithful write.
            EXPECT_FALSE(sameNumbers(c.value, written, vr)) << "dcmodify writes it as it is: " << written;
            EXPECT_FALSE(model->SetValue(row, c.value)) << "dcmodify would write " << written;
            EXPECT_EQ(model->Rows()[row].value, old);
            ASSERT_EQ(messages.messages.size(), 1u);
            const std::string form = ConfFile->LangText(c.refusal);
            ASSERT_FALSE(form.empty()) << c.refusal;
            EXPECT_NE(messages.messages[0].text.find(form), std::string::npos) << messages.messages[0].text;
            EXPECT_NE(messages.messages[0].text.find("(" + tag + ")"), std::string::npos) << messages.messages[0].text;
            EXPECT_FALSE(model->Save());
        } else {
            EXPECT_TRUE(sameNumbers(c.value, written, vr)) << "dcmodify writes " << written;
            ASSERT_TRUE(model->SetValue(row, c.value));
            ASSERT_TRUE(model->Save());
            EXPECT_EQ(finish(*model), std::vector<int>{0});
            // An accepted value is saved exactly as dcmodify writes it directly.
            EXPECT_EQ(dumpedNumbers(file, tag), written);
            // The streamed text is built only when the expectation fails, that is, when a message
            // exists.
            EXPECT_TRUE(messages.messages.empty()) << messages.messages[0].text;
        }
        WaitForActionThreads();
        // A refused value leaves the file unchanged; an accepted one changes it.
        EXPECT_EQ(kxtest::readFile(file) == before, c.refusal != 0);
    }
}

TEST_F(EditorModel, AnAgeCodeOrPersonNameNotInItsFormIsRefusedAndTheFileStaysAsItWas)
{
    struct Case {
        const char *group, *element;
        std::string value;
        int refusal;
    };
    const std::string file = copyOf("values.dcm");
    const std::string before = kxtest::readFile(file);
    auto model = load(file);
    for (const Case& c : std::initializer_list<Case>{{"0010", "1010", "12XQ", 10058}, {"0008", "0060", "ct", 10059},
             {"0008", "0005", "iso_ir 100", 10059}, {"0010", "0010", "Rossi^Anna^Maria^Dott.^Jr^Sr", 10060},
             {"0010", "0010", "Rossi=R=R=R", 10060}}) {
        SCOPED_TRACE(std::string(c.group) + "," + c.element + " " + c.value);
        messages.messages.clear();
        const int row = rowOf(*model, c.group, c.element);
        const std::string old = model->Rows()[row].value;
        // Each refusal sends one message with its language text and leaves the row's value as it
        // was.
        EXPECT_FALSE(model->SetValue(row, c.value));
        EXPECT_EQ(model->Rows()[row].value, old);
        ASSERT_EQ(messages.messages.size(), 1u);
        const std::string form = ConfFile->LangText(c.refusal);
        ASSERT_FALSE(form.empty()) << c.refusal;
        EXPECT_NE(messages.messages[0].text.find(form), std::string::npos) << messages.messages[0].text;
    }
    // Nor is such a value inserted from the dictionary.
    EXPECT_EQ(model->InsertFromDictionary({"0010", "1020", "PatientSize", "DS", "1", "", "1,75"}), -1);
    EXPECT_EQ(model->InsertFromDictionary({"0018", "6022", "ReferencePixelY0", "SL", "1", "", "3000000000"}), -1);
    EXPECT_FALSE(model->Save());
    // The probe as the tester ran it: Rows 70000, which dcmodify writes as 4464.
    const kxtest::CommandResult r = kxtest::run({kxtest::binDir() + "/kx_editor", folder.folder(), file, "set",
        std::to_string(rowOf(*model, "0028", "0010")), "70000", "save"});
    EXPECT_NE(r.err.find(ConfFile->LangText(10050)), std::string::npos) << r.err;
    // Rows still holds its old value, because the probe's save was refused.
    EXPECT_EQ(dumpedNumbers(file, "0028,0010"), "2");
    WaitForActionThreads();
    EXPECT_EQ(kxtest::readFile(file), before);
}

TEST_F(EditorModel, AnonymizingAsksFirstWhenChangesWaitAndNeverDropsThem)
{
    const std::string file = copyOf("anonymize.dcm");
    const std::string before = kxtest::readFile(file);
    auto model = load(file);
    const int description = rowOf(*model, "0008", "1030");
    ASSERT_TRUE(model->SetValue(description, "Nuova descrizione"));
    // Changes are waiting, so Anonymize first asks a question; the sink answers Cancel.
    messages.answer = MessageAnswer::Cancel;
    // Cancel makes Anonymize return false, writes nothing, and keeps the edit in Changed state.
    EXPECT_FALSE(model->Anonymize(1));
    WaitForActionThreads();
    ASSERT_EQ(messages.messages.size(), 1u);
    EXPECT_EQ(messages.messages[0].kind, MessageKind::Question);
    EXPECT_EQ(kxtest::readFile(file), before);
    EXPECT_EQ(model->Rows()[description].state, EditorRowState::Changed);
    EXPECT_EQ(model->Rows()[description].value, "Nuova descrizione");

    // After Ok, the waiting edit and the anonymization run as one job with two exit codes, and the
    // row is Loaded again.
    messages.answer = MessageAnswer::Ok;
    ASSERT_TRUE(model->Anonymize(1));
    EXPECT_EQ(finish(*model), (std::vector<int>{0, 0}));
    const auto dump = dumpLines(file);
    EXPECT_EQ(dumpedValue(dump, "(0008,1030)"), "Nuova descrizione");
    EXPECT_EQ(dumpedValue(dump, "(0010,0010)"), "");
    EXPECT_EQ(model->Rows()[description].state, EditorRowState::Loaded);

    // The probe as the tester ran it (questions answered OK): the edit, the anonymization, a save.
    const std::string flat = copyOf("flat.dcm");
    auto flatModel = load(flat);
    const std::string idRow = std::to_string(rowOf(*flatModel, "0010", "0020"));
    // The probe runs set, anonymize and save in order, answering its questions Ok.
    const kxtest::CommandResult r = kxtest::run({kxtest::binDir() + "/kx_editor", folder.folder(), flat, "set", idRow,
        "NEWID2", "anonymize", "1", "save"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(kxtest::dumpValue(flat, "0010,0020"), "NEWID2");
    EXPECT_EQ(kxtest::dumpValue(flat, "0010,0010"), "");
    // Answered Cancel: asked, and nothing written.
    const std::string written = kxtest::readFile(flat);
    // With --cancel, the probe answers Cancel. It still exits 0 and prints language text 1519 on
    // stderr, and the file keeps the bytes of the previous save.
    const kxtest::CommandResult cancelled = kxtest::run({kxtest::binDir() + "/kx_editor", folder.folder(), flat,
        "--cancel", "set", idRow, "NEWID3", "anonymize", "1"});
    EXPECT_EQ(cancelled.exitCode, 0) << cancelled.err;
    EXPECT_NE(cancelled.err.find(ConfFile->LangText(1519)), std::string::npos) << cancelled.err;
    EXPECT_EQ(kxtest::readFile(flat), written);
}

TEST_F(EditorModel, AChangeDcmodifyRefusesIsToldWithItsReasonAndNothingOfTheSaveIsWritten)
{
    const std::string file = copyOf("flat.dcm");
    const std::string before = kxtest::readFile(file);
    auto model = load(file);
    ASSERT_TRUE(model->SetValue(rowOf(*model, "0010", "0020"), "KX-0004"));
    // Two inserts dcmodify rejects: "abc" as an AT value, and a value for a sequence.
    ASSERT_GE(model->InsertFromDictionary({"0028", "0009", "FrameIncrementPointer", "AT", "1-n", "", "abc"}), 0);
    ASSERT_GE(model->InsertFromDictionary({"0008", "1140", "ReferencedImageSequence", "SQ", "1", "", "x"}), 0);
    ASSERT_TRUE(model->Save());
    // Exit codes in row order: (0008,1140) fails, (0010,0020) succeeds, (0028,0009) fails.
    EXPECT_EQ(finish(*model), (std::vector<int>{1, 0, 1}));
    ASSERT_EQ(messages.messages.size(), 1u);
    const std::string& told = messages.messages[0].text;
    EXPECT_EQ(messages.messages[0].kind, MessageKind::Error);
    // One error message begins with language text 9803 and the file. It then lists each failed
    // change with its tag, name and dcmodify's reason; the change that succeeded is not named.
    EXPECT_TRUE(told.starts_with(ConfFile->LangText(9803) + " " + file)) << told;
    EXPECT_NE(told.find("(0028,0009) FrameIncrementPointer: Corrupted data"), std::string::npos) << told;
    EXPECT_NE(told.find("(0008,1140) ReferencedImageSequence: Cannot put value into non-leaf elements!"),
        std::string::npos)
        << told;
    EXPECT_EQ(told.find("0010,0020"), std::string::npos) << told;
    // failures keeps dcmodify's reasons in run order, so the first is that of (0008,1140).
    EXPECT_EQ(model->LastRun().failures[0], "Cannot put value into non-leaf elements!");
    // A save is whole or nothing: the file is as it was, no copy is left, and the rows keep the user's changes,
    // the refused ones too, to be mended and saved again.
    EXPECT_EQ(kxtest::readFile(file), before);
    EXPECT_EQ(kxtest::namesIn(work.path()), std::vector<std::string>{"flat.dcm"});
    EXPECT_EQ(model->GetTagValue("0010", "0020"), "KX-0004");
    EXPECT_EQ(model->Rows()[rowOf(*model, "0010", "0020")].state, EditorRowState::Changed);
    EXPECT_EQ(model->Rows()[rowOf(*model, "0028", "0009")].state, EditorRowState::Inserted);
    // With the refused inserts deleted, the remaining change saves alone and succeeds.
    ASSERT_TRUE(model->DeleteRow(rowOf(*model, "0028", "0009")));
    ASSERT_TRUE(model->DeleteRow(rowOf(*model, "0008", "1140")));
    messages.messages.clear();
    ASSERT_TRUE(model->Save());
    EXPECT_EQ(finish(*model), std::vector<int>{0});
    EXPECT_EQ(kxtest::dumpValue(file, "0010,0020"), "KX-0004");
    EXPECT_TRUE(messages.messages.empty());
}

TEST_F(EditorModel, ChangesOfOneFileRunOneAfterTheOtherWhereverTheyComeFrom)
{
    // Two editors of one file in this program, each saving another element at the same time. The file is big
    // enough for two dcmodify runs at once to overlap (one change lost, or the file cut short).
    kxtest::TestGuiThread guiThread; // the jobs' ends come one after the other, as on the GUI thread
    // Job endings are dispatched through this thread one after the other, as on the GUI thread.
    SetActionThreadDispatcher(&guiThread);
    for (int round = 0; round < 3; ++round) {
        const std::string file = copyOf("big.dcm");
        // Two models of one file, each saving a different element. Both changes must be in the
        // file, which holds only if the two jobs do not overlap.
        auto first = load(file), second = load(file);
        ASSERT_TRUE(first->SetValue(rowOf(*first, "0010", "0010"), "First^" + std::to_string(round)));
        ASSERT_TRUE(second->SetValue(rowOf(*second, "0008", "1030"), "Second " + std::to_string(round)));
        ASSERT_TRUE(first->Save());
        ASSERT_TRUE(second->Save());
        WaitForActionThreads();
        const auto dump = dumpLines(file);
        EXPECT_EQ(dumpedValue(dump, "(0010,0010)"), "First^" + std::to_string(round));
        EXPECT_EQ(dumpedValue(dump, "(0008,1030)"), "Second " + std::to_string(round));
    }
    // Restores the fixture's dispatcher.
    SetActionThreadDispatcher(&gui);
    // Two programs at once (each with a program folder of its own): the probe twice, each saving another
    // element.
    const std::string probe = kxtest::binDir() + "/kx_editor";
    // Row numbers come from the fixture, since each probe run loads its own copy of big.dcm.
    auto model = load(editorFixture("big.dcm"));
    const std::string nameRow = std::to_string(rowOf(*model, "0010", "0010"));
    const std::string studyRow = std::to_string(rowOf(*model, "0020", "0010"));
    kxtest::ScratchProgramFolder folderA, folderB;
    for (int round = 0; round < 3; ++round) {
        const std::string file = copyOf("big.dcm");
        auto saving = [&](const kxtest::ScratchProgramFolder& in, const std::string& row, const std::string& value) {
            // Captures by value: value is a temporary bound to the parameter, gone once saving
            // returns, while the task still runs.
            return std::async(std::launch::async, [=, dir = in.folder()] {
                return kxtest::run({probe, dir, file, "set", row, value, "save"}).exitCode;
            });
        };
        auto a = saving(folderA, nameRow, "Probe^A");
        auto b = saving(folderB, studyRow, "PB");
        // Both probe runs, each with its own program folder, exit 0, and both values are in the
        // file.
        EXPECT_EQ(a.get(), 0);
        EXPECT_EQ(b.get(), 0);
        const auto dump = dumpLines(file);
        EXPECT_EQ(dumpedValue(dump, "(0010,0010)"), "Probe^A") << round;
        EXPECT_EQ(dumpedValue(dump, "(0020,0010)"), "PB") << round;
    }
}

TEST_F(EditorModel, APseudoVrOfTheDictionaryIsInsertedAsTheFileUsesTheElement)
{
    struct Case {
        std::string file; // a copy
        DictionaryPick pick;
        const char *vr, *dumped;
    };
    const std::string signedCt = work.file("signed.dcm"); // Pixel Representation 1, 16 bits allocated
    fs::copy_file(archiveFixture("ct.dcm"), signedCt);
    // Erases both elements from the signed copy so that they can be inserted.
    kxtest::run({"dcmodify", "-nb", "-e", "(0028,0106)", "-e", "(0028,0107)", signedCt});
    // The dictionary's pseudo VR xs becomes SS in the signed CT and US in flat.dcm; ox becomes OW
    // in the CT and OB in anonymize.dcm. The dump shows each element written with that VR.
    for (const Case& c : std::initializer_list<Case>{
             {signedCt, {"0028", "0106", "SmallestImagePixelValue", "xs", "1", "", "-5"}, "SS", "(0028,0106) SS -5"},
             {copyOf("flat.dcm"), {"0028", "0106", "SmallestImagePixelValue", "xs", "1", "", "5"}, "US",
              "(0028,0106) US 5"},
             {signedCt, {"0014", "3050", "DarkCurrentCounts", "ox", "1", "", "01\\02"}, "OW", "(0014,3050) OW 0001\\0002"},
             {copyOf("anonymize.dcm"), {"0014", "3050", "DarkCurrentCounts", "ox", "1", "", "01\\02"}, "OB",
              "(0014,3050) OB 01\\02"},
         }) {
        auto model = load(c.file);
        const int row = model->InsertFromDictionary(c.pick);
        ASSERT_GE(row, 0) << c.vr;
        EXPECT_EQ(model->Rows()[row].vr, c.vr);
        ASSERT_TRUE(model->Save());
        EXPECT_EQ(finish(*model), std::vector<int>{0}) << c.vr;
        const auto dump = dumpLines(c.file);
        EXPECT_NE(std::find_if(dump.begin(), dump.end(), [&](const std::string& l) { return l.starts_with(c.dumped); }),
            dump.end())
            << c.dumped;
        // After the save reads the rows again, the row shows the VR the file was written with.
        EXPECT_EQ(model->Rows()[rowOf(*model, c.pick.group, c.pick.element)].vr, c.vr);
    }
    auto model = load(copyOf("flat.dcm"));
    // An Item tag with the pseudo VR na cannot be inserted, so the result is -1.
    EXPECT_EQ(model->InsertFromDictionary({"fffe", "e000", "Item", "na", "1", "", ""}), -1);
}

TEST_F(EditorModel, HeadersOfEveryCharacterSetOpen)
{
    struct Case {
        const char *file, *name;
    };
    // Each file's declared character set is decoded for display, in both load modes.
    for (const Case& c : {Case{"charset/chrH31.dcm", "Yamada^Tarou=山田^太郎=やまだ^たろう"},
             Case{"charset/nolatin1.dcm", "Müller^Jörg"}, Case{"charset/chrI2.dcm", "Hong^Gildong=洪^吉洞=홍^길동"}}) {
        for (bool full : {true, false}) {
            auto model = load(kxtest::fixture(c.file), full);
            EXPECT_EQ(model->GetTagValue("0010", "0010"), c.name) << c.file;
        }
    }
    // The file that declares no set shows no set, and takes ASCII values only.
    auto model = load(kxtest::fixture("charset/nolatin1.dcm"));
    // nolatin1.dcm shows no (0008,0005) row, and a non-ASCII name is refused.
    EXPECT_EQ(std::count_if(model->Rows().begin(), model->Rows().end(),
                  [](const DicomEditorRow& r) { return r.group == "0008" && r.element == "0005"; }),
        0);
    EXPECT_FALSE(model->SetValue(rowOf(*model, "0010", "0010"), "Müller"));
}

TEST_F(EditorModel, TheFileMetaInformationIsShownButNeverChanged)
{
    auto model = load(copyOf("nested.dcm"));
    const int meta = rowOf(*model, "0002", "0013");
    EXPECT_TRUE(model->Rows()[meta].Locked());
    EXPECT_FALSE(model->SetValue(meta, "OTHER"));
    EXPECT_FALSE(model->DeleteRow(meta));
    EXPECT_EQ(model->InsertFromDictionary({"0002", "0016", "SourceApplicationEntityTitle", "AE", "1", "", "KX"}), -1);
    // Each of the three refused attempts sends one message.
    EXPECT_EQ(messages.messages.size(), 3u);
    EXPECT_EQ(model->Rows()[meta].value, "OFFIS_DCMTK_367");
    EXPECT_FALSE(model->Rows()[meta].hidden);
    EXPECT_FALSE(model->Save()); // nothing to write
}

TEST_F(EditorModel, ValuesGoIntoTheFileInItsCharacterSet)
{
    const std::string file = copyOf("nested.dcm"); // ISO_IR 100
    auto model = load(file);
    const int row = rowOf(*model, "0010", "0010");
    ASSERT_TRUE(model->SetValue(row, "Müller"));
    // The length counts encoded bytes: "Müller" is 6 bytes in ISO_IR 100.
    EXPECT_EQ(model->Rows()[row].length, "6");
    // Characters the file's set cannot hold are refused with an error message that names the text.
    EXPECT_FALSE(model->SetValue(row, "日本"));
    EXPECT_EQ(model->Rows()[row].value, "Müller");
    ASSERT_TRUE(model->Save());
    EXPECT_EQ(finish(*model), std::vector<int>{0});
    EXPECT_EQ(dumpedValue(dumpLines(file), "(0010,0010)"), "Müller");
    // The raw bytes in the file carry Latin-1 0xFC, while the decoded dump shows "Müller".
    EXPECT_EQ(kxtest::dumpValue(file, "0010,0010"), "M\xfcller"); // Latin-1 in the file
    ASSERT_EQ(messages.messages.size(), 1u);
    EXPECT_EQ(messages.messages[0].kind, MessageKind::Error);
    EXPECT_NE(messages.messages[0].text.find("日本"), std::string::npos);

    // A file that declares no set holds ASCII only.
    auto flat = load(copyOf("flat.dcm"));
    EXPECT_FALSE(flat->SetValue(rowOf(*flat, "0010", "0010"), "Müller"));
    EXPECT_TRUE(flat->SetValue(rowOf(*flat, "0010", "0010"), "Mueller"));
}

TEST(DicomCharset, ATextIsWrittenInTheSetTheFileNamesOrRefused)
{
    struct Case {
        const char* text;
        const char* set;
        std::optional<std::string> want;
    };
    // EncodeDicomText returns the text's bytes in the named set, or nullopt when a character
    // cannot be encoded. An empty set allows ASCII only. ISO_IR 192 rejects the invalid UTF-8
    // "\xff". A trailing space in the set name is ignored. With an empty first value before ISO
    // 2022 IR 87, ASCII passes and é does not.
    for (const Case& c : {Case{"Müller", "ISO_IR 100", "M\xfcller"}, Case{"Müller", "", std::nullopt}, Case{"Mueller", "", "Mueller"},
             Case{"Müller", "ISO_IR 192", "Müller"}, Case{"Łódź", "ISO_IR 101", "\xa3\xf3\x64\xbc"},
             Case{"Łódź", "ISO_IR 100", std::nullopt}, Case{"日本", "ISO_IR 100", std::nullopt},
             Case{"abc", "\\ISO 2022 IR 87", "abc"}, Case{"é", "\\ISO 2022 IR 87", std::nullopt},
             Case{"\xff", "ISO_IR 192", std::nullopt}, Case{"é", "ISO_IR 100 ", "\xe9"}})
        EXPECT_EQ(EncodeDicomText(c.text, c.set), c.want) << c.text << " in " << c.set;
}

TEST_F(EditorModel, EditedLengthsAreEvenAndInsertedOnesAsTheValueIs)
{
    auto model = load(editorFixture("nested.dcm"));
    const int row = rowOf(*model, "0010", "0020");
    struct Case {
        const char* value;
        const char* length;
    };
    // An edited length is padded to even: "ABCDE" is 5 bytes and shows 6, "ABCD" shows 4, and ""
    // shows 0.
    for (const Case& c : {Case{"ABCDE", "6"}, Case{"ABCD", "4"}, Case{"", "0"}}) {
        ASSERT_TRUE(model->SetValue(row, c.value));
        EXPECT_EQ(model->Rows()[row].length, c.length) << c.value;
        EXPECT_EQ(model->Rows()[row].state, EditorRowState::Changed);
    }
    const int inserted = model->InsertFromDictionary({"0010", "1000", "OtherPatientIDs", "LO", "1-n", "", "ABCDE"});
    ASSERT_GE(inserted, 0);
    // An inserted row shows its unpadded length, 5, state "2", and no number until a save reads
    // the file again.
    EXPECT_EQ(model->Rows()[inserted].length, "5");
    EXPECT_EQ(model->Rows()[inserted].StateText(), "2");
    EXPECT_EQ(model->Rows()[inserted].number, "");
    ASSERT_TRUE(model->SetValue(inserted, "042Y"));
    // Editing an inserted row keeps it in the inserted state.
    EXPECT_EQ(model->Rows()[inserted].StateText(), "2");
}

TEST_F(EditorModel, AnElementIsInsertedBeforeTheFirstTopLevelRowThatSortsAboveIt)
{
    auto model = load(editorFixture("nested.dcm"));
    const int rows = static_cast<int>(model->Rows().size());
    struct Case {
        const char *group, *element;
        int want;
    };
    // InsertPosition places a new element before the first top-level row that sorts above it.
    // (0010,0030) goes before the top-level (0020,000E). (0008,1120) passes the item rows of
    // (0008,1115) and lands before (0010,0010). (0000,0001) goes at 0. Keys above every row go at
    // the end, and so does a key equal to the last row's key, (0020,0010).
    for (const Case& c : {Case{"0010", "0030", rowOf(*model, "0020", "000E")},
             Case{"0008", "1120", rowOf(*model, "0010", "0010")}, // after the item rows of (0008,1115)
             Case{"0000", "0001", 0}, Case{"7fe0", "0010", rows}, Case{"0020", "0010", rows}})
        EXPECT_EQ(model->InsertPosition(c.group, c.element), c.want) << c.group << "," << c.element;

    const DicomEditorRow last = model->Rows().back();
    // (0040,0001) sorts above every row, so it is appended and the former last row stays at index
    // rows - 1.
    const int at = model->InsertFromDictionary({"0040", "0001", "ScheduledStationAETitle", "AE", "1-n", "", "KX"});
    EXPECT_EQ(at, rows);
    EXPECT_EQ(model->Rows()[rows - 1].value, last.value);
    EXPECT_EQ(model->Rows()[rows - 1].group + model->Rows()[rows - 1].element, last.group + last.element);
    EXPECT_EQ(model->Rows()[at].TagPath(), "(0040,0001)");
    // An empty pick, and a group that is not hexadecimal, are both refused with -1.
    EXPECT_EQ(model->InsertFromDictionary({}), -1);
    EXPECT_EQ(model->InsertFromDictionary({"00x0", "0010", "", "", "", "", ""}), -1);
}

TEST_F(EditorModel, DeletingAnInsertedRowLeavesTheFileAsItIs)
{
    auto model = load(copyOf("nested.dcm"));
    const size_t rows = model->Rows().size();
    const int at = model->InsertFromDictionary({"0010", "0020", "PatientID", "LO", "1", "", "OTHER"});
    ASSERT_GE(at, 0);
    ASSERT_TRUE(model->DeleteRow(at));
    EXPECT_EQ(model->Rows().size(), rows);
    std::vector<DicomChange> changes;
    int refused = -1;
    // Returns true with an empty list: an insert followed by deleting the inserted row leaves
    // nothing to run.
    ASSERT_TRUE(model->SaveChanges(changes, refused));
    EXPECT_TRUE(changes.empty());
    EXPECT_FALSE(model->Save());
}

TEST_F(EditorModel, EachAnonymizeItemEmptiesItsElementsInOneJob)
{
    struct Case {
        int item;
        std::vector<std::string> emptied;
    };
    // Between them, the three anonymize items cover these four elements.
    const std::vector<std::string> all = {"(0010,0010)", "(0008,1030)", "(0020,0010)", "(0008,0090)"};
    for (const Case& c : {Case{1, {"(0010,0010)"}}, Case{2, {"(0008,1030)", "(0020,0010)"}}, Case{3, {"(0008,0090)"}}}) {
        const std::string file = copyOf("anonymize.dcm");
        const auto before = dumpLines(file);
        auto model = load(file);
        ASSERT_TRUE(model->Anonymize(c.item));
        // One dcmodify run per emptied element, all exiting 0. The first run empties the first
        // element with -m and an empty value.
        EXPECT_EQ(finish(*model), std::vector<int>(c.emptied.size(), 0)) << c.item;
        ASSERT_EQ(model->LastRun().commandLines.size(), c.emptied.size());
        EXPECT_EQ(model->LastRun().commandLines.front(), modify(c.emptied.front(), "", changedCopy(*model, file)))
            << c.item;
        const auto after = dumpLines(file);
        for (const std::string& path : all) {
            const bool emptied = std::find(c.emptied.begin(), c.emptied.end(), path) != c.emptied.end();
            // Emptied elements read "", and the others keep whatever they had before, absent
            // included.
            EXPECT_EQ(dumpedValue(after, path), emptied ? std::optional<std::string>("") : dumpedValue(before, path)) << c.item << " " << path;
        }
    }
    auto model = load(editorFixture("anonymize.dcm"));
    // Items are numbered 1 to 3, so 0 and 4 are refused.
    EXPECT_FALSE(model->Anonymize(0));
    EXPECT_FALSE(model->Anonymize(4));
    // A file that holds none of the item's elements: told, nothing run.
    auto flat = load(copyOf("flat.dcm"));
    messages.messages.clear();
    // flat.dcm holds none of item 2's elements: one information message is sent and no job starts.
    EXPECT_FALSE(flat->Anonymize(2));
    ASSERT_EQ(messages.messages.size(), 1u);
    EXPECT_EQ(messages.messages[0].kind, MessageKind::Information);
    EXPECT_FALSE(flat->Busy());
}

TEST_F(EditorModel, TheHeaderDumpIsReportedSavedOnlyWhenItWasWritten)
{
    auto model = load(editorFixture("nested.dcm"));
    const std::string text = work.file("header.txt");
    // The header text is dcmdump +L's output. Status field 2 shows language text 1509 only after a
    // successful write.
    ASSERT_TRUE(model->SaveHeader(text));
    EXPECT_EQ(model->StatusText(2), ConfFile->LangText(1509));
    EXPECT_EQ(kxtest::readFile(text), kxtest::run({"dcmdump", "+L", editorFixture("nested.dcm")}).out);
    EXPECT_TRUE(messages.messages.empty());

    const std::string unwritable = work.file("missing/header.txt");
    // On failure, the status field is cleared, one message names the path, and no file is created.
    EXPECT_FALSE(model->SaveHeader(unwritable));
    EXPECT_EQ(model->StatusText(2), "");
    ASSERT_EQ(messages.messages.size(), 1u);
    EXPECT_NE(messages.messages[0].text.find(unwritable), std::string::npos);
    EXPECT_FALSE(fs::exists(unwritable));
}

TEST(EditorFileSize, TheSizeIsTheWholeRecordsOf128BytesInKilobytes)
{
    struct Case {
        int64_t bytes;
        const char* want;
    };
    // FileSizeText counts whole 128-byte records at 0.125 kb each. 12927 bytes hold 100 records,
    // giving 12.5kb; 127 bytes hold none, giving 0kb; 1048576 bytes hold 8192 records, giving
    // 1024kb.
    for (const Case& c : {Case{12800, "Filesize: 12.5kb"}, Case{12927, "Filesize: 12.5kb"}, Case{127, "Filesize: 0kb"},
             Case{128, "Filesize: 0.125kb"}, Case{1048576, "Filesize: 1024kb"}})
        EXPECT_EQ(FileSizeText(c.bytes), c.want) << c.bytes;
}

TEST_F(EditorModel, TheStatusBarShowsTheFileSizeFromTheStartAndAFileThatCannotBeOpenedIsAnError)
{
    const std::string file = work.file("size.dcm");
    // 12800 bytes that are not a header: the size shows from construction, but loading fails.
    kxtest::writeFile(file, std::string(12800, 'x'));
    DicomEditorModel model(file, messages);
    EXPECT_EQ(model.StatusText(0), "Filesize: 12.5kb");
    EXPECT_FALSE(model.LoadFile(true));
    // The constructor throws runtime_error for a missing path or a directory.
    EXPECT_THROW(DicomEditorModel(work.file("missing.dcm"), messages), std::runtime_error);
    EXPECT_THROW(DicomEditorModel(work.path(), messages), std::runtime_error);
}

TEST_F(EditorModel, AConversionThatGivesNoXmlKeepsTheRows)
{
    const std::string file = copyOf("flat.dcm");
    auto model = load(file);
    const size_t rows = model->Rows().size();
    // Replaces the file with one that is not DICOM after it was loaded.
    fs::copy_file(archiveFixture("notdicom.dcm"), file, fs::copy_options::overwrite_existing);
    // A failed LoadFile keeps the previous rows, whereas a failed Reload leaves none.
    EXPECT_FALSE(model->LoadFile(true));
    EXPECT_EQ(model->Rows().size(), rows);
    EXPECT_FALSE(model->Reload());
    EXPECT_TRUE(model->Rows().empty());
}

TEST_F(EditorModel, AHeaderThatFloodsDcm2xmlIsRefusedWithItsCauseInBoundedMemory)
{
    const std::string file = work.file("deflated-zeros.dcm");
    kxtest::writeDeflatedZeros(file);
    DicomEditorModel model(file, messages);
    // Peak memory may grow by less than 256 × 1024 kb during the load.
    const long before = kxtest::PeakMemoryKb();
    EXPECT_FALSE(model.LoadFile(true));
    EXPECT_LT(kxtest::PeakMemoryKb() - before, 256 * 1024); // not every one of dcm2xml's millions of messages
    EXPECT_TRUE(model.Rows().empty());
    ASSERT_EQ(messages.texts().size(), 1u);
    const std::string told = messages.texts().front();
    // The one message names the file, the transfer syntax with its UID, and dcm2xml's VR warning.
    for (const std::string& part : {file, std::string("Deflated Explicit VR Little Endian (1.2.840.10008.1.2.1.99)"),
             std::string("Non-standard VR")})
        EXPECT_NE(told.find(part), std::string::npos) << part << " in " << told;
    EXPECT_EQ(model.LoadProblem(), told);
}

TEST_F(EditorModel, ScanHeaderTagsTellsTheMainWindowTheModalityAndEachRegionFormat)
{
    kxtest::RecordingWindow main;
    // The receiver records each message posted to the main window along with its wParam.
    SetMainMessageReceiver(&main);
    auto model = load(editorFixture("regions.dcm"));
    model->ScanHeaderTags();
    std::vector<std::pair<WindowMessage, intptr_t>> got;
    for (const auto& m : main.messages())
        got.emplace_back(m.msg, m.wParam);
    // One modality message with 0, then one region message for each region, numbered from 1.
    EXPECT_EQ(got, (std::vector<std::pair<WindowMessage, intptr_t>>{
                       {WM_HEADER_MODALITY, 0}, {WM_HEADER_US_REGION, 1}, {WM_HEADER_US_REGION, 2}}));
    auto bad = load(editorFixture("bad-region.dcm"));
    // A malformed region value makes ScanHeaderTags throw ConversionError.
    EXPECT_THROW(bad->ScanHeaderTags(), ConversionError);
    SetMainMessageReceiver(nullptr);
}

TEST(EditorColumns, NameAndValueShareTheWidthLeft)
{
    // Fixed widths summing to 568. EditorColumnGrowth gives the growth for each client width, and
    // it can be negative.
    const std::vector<int> widths = {30, 50, 50, 128, 210, 28, 28, 44, 0};
    struct Case {
        int client, want;
    };
    for (const Case& c : {Case{700, 67}, Case{565, 0}, Case{500, -32}, Case{537, -14}})
        EXPECT_EQ(EditorColumnGrowth(c.client, widths), c.want) << c.client;
}

TEST_F(EditorModel, TheProbeRunsItsOperationsThroughTheModel)
{
    const std::string file = copyOf("nested.dcm");
    const std::string probe = kxtest::binDir() + "/kx_editor";
    // The probe's script: --top, set row 11 to Müller, insert (0010,0030), save, get (0010,0010),
    // dump the header to a file. Each step prints its lines.
    kxtest::CommandResult r = kxtest::run({probe, folder.folder(), file, "--top", "set", "11", "Müller", "insert",
        "0010,0030", "19800101", "save", "get", "0010", "0010", "dump", work.file("header.txt")});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    auto lines = kxtest::linesOf(r.out);
    auto has = [&](const std::string& line) { return std::find(lines.begin(), lines.end(), line) != lines.end(); };
    // The change ran on a copy beside the file.
    const std::string run = "RUN 0 " + QuoteCommandLine({FindProgram("dcmodify"), "-nb", "-m", "(0010,0010)=M\xfcller"}) + " ";
    auto ran = std::find_if(lines.begin(), lines.end(), [&](const std::string& l) { return l.starts_with(run); });
    ASSERT_NE(ran, lines.end()) << r.out;
    EXPECT_TRUE(IsBesideCopyOf(ran->substr(run.size()), file)) << *ran;
    EXPECT_TRUE(has("VALUE Müller")) << r.out;
    // After the save the rows are those of the file.
    EXPECT_TRUE(has("ROW 11|0010|0010|PatientName|Müller|PN|1|6|0|(0010,0010)")) << r.out;
    EXPECT_TRUE(has("ROW 13|0010|0030|PatientBirthDate|19800101|DA|1|8|0|(0010,0030)")) << r.out;
    // The status bar with the program's texts.
    EXPECT_EQ(lines.back(), "STATUS Filesize: 0.625kb|Rows: 17|" + ConfFile->LangText(1509)) << r.out;

    // A change dcmodify refuses: told, and the exit code says so.
    r = kxtest::run({probe, folder.folder(), file, "insert", "0028,0009", "abc", "save"});
    // Exit code 1 when dcmodify refuses a change, with language text 9803 on stderr.
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find(ConfFile->LangText(9803)), std::string::npos) << r.err;
    // Exit code 2 for a script the probe cannot run: a set without a value, and an anonymize item
    // outside 1 to 3.
    EXPECT_EQ(kxtest::run({probe, folder.folder(), file, "set", "1"}).exitCode, 2);
    EXPECT_EQ(kxtest::run({probe, folder.folder(), file, "anonymize", "5"}).exitCode, 2);
}

} // namespace
