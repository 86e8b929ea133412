// The header the batch tools read, without a window: the top level of a file's header, and files that give
// none.
#include "archive/core/EditorHeader.h"
#include "archive/core/DicomEditorModel.h"
#include "tests/editor/EditorTestSupport.h"

#include <filesystem>
#include <gtest/gtest.h>

namespace {

class EditorHeaderTest : public kxtest::EditorTest {
protected:
    kxtest::RecordingMessageSink messages;
};

TEST_F(EditorHeaderTest, ReadsTheTopLevelOfTheHeaderAndWritesTheEditorsXml)
{
    EditorHeader header(messages);
    EXPECT_EQ(header.GetTagValue("0010", "0010"), ""); // nothing loaded yet
    ASSERT_TRUE(header.LoadFile(editorFixture("nested.dcm")));
    EXPECT_EQ(header.GetTagValue("0010", "0010"), "Rossi^Anna");
    EXPECT_EQ(header.GetTagValue("0020", "000E"), "1.2.826.0.1.3680043.8.1055.2.7"); // not the twin in the item
    EXPECT_EQ(header.GetTagValue("0008", "1155"), "");                              // only inside an item
    // An XML of its own in the temporary folder, there until the next load.
    const std::string xml = header.XmlPath();
    EXPECT_TRUE(xml.starts_with(folder.folder() + "temp/dicomfile-")) << xml;
    EXPECT_TRUE(xml.ends_with(".xml")) << xml;
    EXPECT_NE(kxtest::readFile(xml).find("Rossi^Anna"), std::string::npos);
    EditorHeader other(messages);
    ASSERT_TRUE(other.LoadFile(editorFixture("anonymize.dcm")));
    EXPECT_NE(other.XmlPath(), xml);
    EXPECT_NE(kxtest::readFile(xml).find("Rossi^Anna"), std::string::npos);
    ASSERT_TRUE(header.LoadFile(editorFixture("flat.dcm")));
    EXPECT_FALSE(std::filesystem::exists(xml));
    EXPECT_TRUE(messages.messages.empty());
}

TEST_F(EditorHeaderTest, AFileWithoutAHeaderGivesFalseAndForgetsTheFileBefore)
{
    for (const std::string& bad : {work.file("missing.dcm"), work.path(), archiveFixture("notdicom.dcm")}) {
        EditorHeader header(messages);
        ASSERT_TRUE(header.LoadFile(editorFixture("nested.dcm")));
        EXPECT_FALSE(header.LoadFile(bad)) << bad;
        EXPECT_EQ(header.GetTagValue("0010", "0010"), "") << bad;
    }
    // Why a header cannot be read is the batch tool's to tell, not a message of its own.
    const std::string flood = work.file("deflated-zeros.dcm");
    kxtest::writeDeflatedZeros(flood);
    EditorHeader header(messages);
    EXPECT_FALSE(header.LoadFile(flood));
    EXPECT_NE(header.LoadFailure().find("Deflated Explicit VR Little Endian"), std::string::npos) << header.LoadFailure();
    EXPECT_TRUE(messages.messages.empty());
}

} // namespace
