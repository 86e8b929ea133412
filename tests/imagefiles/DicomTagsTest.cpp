// The named tags, the texts the command lines and the archive take from them, and the value representations.
#include "imagefiles/DicomTags.h"
#include "imagefiles/DicomVr.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>

TEST(DicomTags, TextsAreUpperCaseHexadecimal)
{
    struct Case {
        DicomTag tag;
        std::string group, element, text;
    };
    for (const auto& c : std::initializer_list<Case>{{tags::PatientId, "0010", "0020", "0010,0020"},
                                                     {tags::StudyInstanceUid, "0020", "000D", "0020,000D"},
                                                     {tags::SiemensOrderOfSlices, "0021", "134F", "0021,134F"},
                                                     {tags::Item, "FFFE", "E000", "FFFE,E000"}}) {
        EXPECT_EQ(GroupText(c.tag), c.group) << c.text;
        EXPECT_EQ(ElementText(c.tag), c.element) << c.text;
        EXPECT_EQ(TagText(c.tag), c.text);
    }
}

TEST(DicomTags, ASwitchOverAFilesElementsTakesThemAsCaseLabels)
{
    // Both asserts need the conversion to work at compile time, with the group in the high 16 bits
    // and the element in the low 16: 0x7FE0,0x0010 becomes 0x7FE00010.
    static_assert(uint32_t(tags::PixelData) == 0x7FE00010u);
    static_assert(uint32_t(tags::TransferSyntaxUid) == 0x00020010u);
    // The extra parentheses keep the comma inside the braces from splitting the macro's arguments.
    EXPECT_TRUE((DicomTag{0x0008, 0x0018} == tags::SopInstanceUid));
    EXPECT_FALSE((DicomTag{0x0008, 0x0016} == tags::SopInstanceUid));
}

TEST(DicomVrs, EveryReaderTakesTheSameLengthsOfTheValueRepresentations)
{
    // These are the representations whose explicit-VR element carries two reserved bytes and a
    // four-byte length.
    for (const char* vr : {"OB", "OD", "OF", "OL", "OV", "OW", "SQ", "SV", "UC", "UN", "UR", "UT", "UV"}) {
        EXPECT_TRUE(VrHasLongLength(vr)) << vr;
        EXPECT_TRUE(IsKnownVr(vr)) << vr;
    }
    for (const char* vr : {"AE", "AS", "AT", "CS", "DA", "DS", "DT", "FD", "FL", "IS", "LO", "LT", "PN", "SH", "SL",
             "SS", "ST", "TM", "UI", "UL", "US"}) {
        EXPECT_FALSE(VrHasLongLength(vr)) << vr;
        EXPECT_TRUE(IsKnownVr(vr)) << vr;
    }
    // Lower case, one or three characters, empty and blank are all refused, so a match must be
    // exactly two upper-case letters from the known set.
    for (const char* other : {"", "O", "ob", "XX", "OBX", "  "}) {
        EXPECT_FALSE(VrHasLongLength(other)) << other;
        EXPECT_FALSE(IsKnownVr(other)) << other;
    }
}
