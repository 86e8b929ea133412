// The header the batch tools read, without a window: the top level of a file's header, and files that give
// none.
#include "archive/core/EditorHeader.h"
#include "archive/core/DicomEditorModel.h"
#include "tests/editor/EditorTestSupport.h"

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
    EXPECT_EQ(header.XmlPath(), DicomEditorModel::XmlPath());
    EXPECT_NE(kxtest::readFile(header.XmlPath()).find("Rossi^Anna"), std::string::npos);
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
}

} // namespace
