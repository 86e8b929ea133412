// The header editor's reading of large, deep and cancelled headers: what it refuses, and how it tells it.
#include "archive/core/DicomEditorModel.h"
#include "frame/core/uConfigFile.h"
#include "frame/core/uFunctions.h"
#include "tests/archive/ArchiveTestSupport.h"
#include "tests/editor/EditorTestSupport.h"

#include <gtest/gtest.h>

namespace {

using kxtest::bigHeader;
using kxtest::contains;
using kxtest::temporaries;

// The sink records every message the model sends, so the tests can count messages and search their
// text.
class EditorBigHeader : public kxtest::EditorTest {
protected:
    // Loads the file, which is refused: the one message, which names the file and holds each of `parts` and
    // none of `leaks`.
    std::string refusal(const std::string& file, const std::vector<std::string>& parts,
        const std::vector<std::string>& leaks)
    {
        // Each call loads a new model that shares the fixture's message sink.
        DicomEditorModel model(file, messages);
        EXPECT_FALSE(model.LoadFile(true)) << file;
        EXPECT_EQ(messages.texts().size(), 1u) << file;
        // Empty when nothing was told, so the checks below still run without indexing an empty
        // list.
        const std::string told = messages.texts().empty() ? std::string() : messages.texts().front();
        EXPECT_TRUE(contains(told, file)) << told;
        for (const std::string& part : parts)
            EXPECT_TRUE(contains(told, part)) << part << " in " << told;
        for (const std::string& leak : leaks)
            EXPECT_FALSE(contains(told, leak)) << leak << " in " << told;
        return told;
    }
    kxtest::RecordingMessageSink messages;
};

TEST_F(EditorBigHeader, AHeaderOfMoreElementsThanTheEditorShowsIsRefusedWithItsCountBeforeDcm2xmlReadsIt)
{
    // The plain and the deflated oversized files must be refused the same way, before any
    // conversion.
    for (const char* name : {"over", "over-deflated"}) {
        const std::string file = bigHeader(std::string(name) + ".dcm");
        DicomEditorModel model(file, messages);
        EXPECT_FALSE(model.LoadFile(true)) << name;
        EXPECT_TRUE(model.Rows().empty()) << name;
        ASSERT_EQ(messages.texts().size(), 1u) << name;
        const std::string told = messages.texts().front();
        // LoadProblem keeps the same text that was sent as the message.
        EXPECT_EQ(model.LoadProblem(), told);
        // The message must hold the path, the element count that dcmdump reports for the file, and
        // the bound kEditorMaxElements.
        for (const std::string& part : {file, std::to_string(kxtest::dumpedElementCount(name)),
                 std::to_string(kEditorMaxElements)})
            EXPECT_TRUE(contains(told, part)) << part << " in " << told;
        // No dcm2xml run on this file may appear in the log, so the count check comes before
        // conversion.
        EXPECT_FALSE(kxtest::dcm2xmlRanOn(file, logLines())) << name;
        // ReadHeader(false) refuses the file the same way.
        EXPECT_FALSE(model.ReadHeader(false)) << name; // the batch tools' read too
        // The refusal leaves no temporary XML or other file.
        EXPECT_TRUE(temporaries().empty()) << name;
        // Clears the recorded messages so the next file's count starts at zero.
        messages.messages.clear();
    }
}

TEST_F(EditorBigHeader, AHeaderJustUnderTheBoundShowsEveryElement)
{
    const std::string file = bigHeader("slow.dcm");
    DicomEditorModel model(file, messages);
    ASSERT_TRUE(model.LoadFile(true)) << model.LoadProblem();
    // Every element becomes a row: the row count equals dcmdump's element count.
    EXPECT_EQ(model.Rows().size(), static_cast<size_t>(kxtest::dumpedElementCount("slow")));
    EXPECT_EQ(model.GetTagValue("0010", "0010"), "Bench^Big");
    EXPECT_TRUE(messages.texts().empty());
}

TEST_F(EditorBigHeader, AReadTheUserCancelsTellsNothingLeavesNothingBehindAndTheEditorGoesOn)
{
    const std::string file = bigHeader("slow.dcm");
    DicomEditorModel model(file, messages);
    // The waiter is moved into the model, so a reference is kept first to read its counters
    // afterwards.
    auto waiter = std::make_unique<kxtest::CancellingWaiter>();
    kxtest::CancellingWaiter& cancelling = *waiter;
    model.SetWaiter(std::move(waiter));
    EXPECT_FALSE(model.LoadFile(true));
    // The model waited exactly once, and the waiting text named the file.
    EXPECT_EQ(cancelling.waits, 1);
    EXPECT_TRUE(contains(cancelling.told, file)) << cancelling.told;
    EXPECT_TRUE(model.LoadCancelled());
    EXPECT_TRUE(model.Rows().empty());
    // A cancel sends no message to the user.
    EXPECT_TRUE(messages.texts().empty());
    EXPECT_TRUE(temporaries().empty());
    // The next read, not cancelled, reads the header.
    model.SetWaiter(nullptr);
    EXPECT_TRUE(model.LoadFile(true)) << model.LoadProblem();
    EXPECT_FALSE(model.LoadCancelled());
}

TEST_F(EditorBigHeader, ASequenceNestedTooDeepIsToldInTheLanguageNamingTheFileNotItsXml)
{
    // The absolute temporary folder, which must not appear in the message.
    const std::string temp = ConfFile->ToAbsolutePath(ConfFile->GetTemporaryFolder());
    // The message must contain language text 10103 and none of the temporary path, ".xml" or the
    // XML parser's own wording.
    const std::string told = refusal(bigHeader("deep.dcm"), {ConfFile->LangText(10103)},
        {temp, ".xml", "Excessive", "XML_PARSE_HUGE"});
    // Only the first 20 characters of language text 1523 are compared, as the start of the
    // message.
    EXPECT_TRUE(told.starts_with(ConfFile->LangText(1523).substr(0, 20))) << told;
    EXPECT_TRUE(temporaries().empty());
}

TEST_F(EditorBigHeader, AFullTemporaryFolderIsToldNamingTheFileAndTheFolderNeverTheXml)
{
    kxtest::FullFolder full;
    if (!full.mounted())
        GTEST_SKIP() << "no file system can be mounted here";
    // Sends conversion output to the full file system, so writing the XML fails.
    conf->SetTemporaryFolder(full.path());
    refusal(editorFixture("flat.dcm"), {full.path()}, {".xml"});
    // Only the filler remains, so the failed write left no XML behind.
    EXPECT_EQ(kxtest::namesIn(full.path()), std::vector<std::string>{"filler"}) << "no empty or cut XML";
}

} // namespace
