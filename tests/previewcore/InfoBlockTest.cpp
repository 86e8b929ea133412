// The patient and study block's lines and font size.
#include "preview/core/InfoBlock.h"

#include <gtest/gtest.h>

namespace {

// Every character 7 pixels wide.
int sevenEach(std::string_view text)
{
    // A fixed width per character lets the expected x positions be worked by hand: "Rossi Maria"
    // has 11 characters, so 77 pixels.
    return static_cast<int>(7 * text.size());
}

DICOMdata patient()
{
    DICOMdata d;
    // PatientSex is filled in as well, but no expected line carries it.
    d.PatientName = "Rossi Maria";
    d.PatientID = "ID1";
    d.BirthDate = "19450312";
    d.PatientSex = "F";
    d.PatientAge = "079Y";
    d.PatientWeight = "72.5";
    d.StudyID = "ST42";
    d.StudyDate = "20240229";
    d.Modality = "CT";
    return d;
}

TEST(InfoBlock, ElevenLinesPerCorner)
{
    // Picture control 512 x 400; V = 10; the widest value is "Rossi Maria", 77 pixels.
    struct Case {
        int corner;
        int x, y;
    };
    // Corner 1 starts at y 242 = 400 - 150 - 8, and corner 2 at x 375 = 512 - 77 - 60, where 77 is
    // the widest value. Corners 4 and -1 fall back to (0, 0).
    for (const Case c : std::initializer_list<Case>{{0, 6, 18},
                                                    {1, 6, 400 - 150 - 8},
                                                    {2, 512 - 77 - 60, 242},
                                                    {3, 375, 18},
                                                    {4, 0, 0},
                                                    {-1, 0, 0}}) {
        SCOPED_TRACE(c.corner);
        const std::vector<BlockLine> lines = BlockLines(patient(), c.corner, 512, 400, 10, sevenEach);
        // Each heading is followed by a 14-pixel step and every other line by 13, giving y offsets
        // 0, 14, 27, …, 92, 106, 119, 132.
        const std::vector<BlockLine> want{
            {c.x, c.y, "Patient - "},
            {c.x, c.y + 14, "   Name: Rossi Maria"},
            {c.x, c.y + 27, "   ID: ID1"},
            {c.x, c.y + 40, "   Birth Date: 19450312"},
            {c.x, c.y + 53, "   Age: 079Y"},
            {c.x, c.y + 66, "   Weight: 72.5"},
            {c.x, c.y + 79, " "},
            {c.x, c.y + 92, "Study - "},
            {c.x, c.y + 106, "   ID: ST42"},
            {c.x, c.y + 119, "   Date: 20240229"},
            {c.x, c.y + 132, "   Modality: CT"},
        };
        // The whole vector is compared, so the order of the lines, their count of eleven and the
        // blank spacer line all matter.
        EXPECT_EQ(lines, want);
    }
}

TEST(InfoBlock, FontSizeAndFrameTotal)
{
    struct Size {
        int width, cols, points;
    };
    // Widths 127 and 128 mark the switch from 8 to 10 points, and a width of 510 over 4 columns
    // (127.5 each) gives 8. Zero columns with width 200 give 10.
    for (const Size s : std::initializer_list<Size>{{100, 1, 8}, {127, 1, 8}, {128, 1, 10}, {512, 4, 10},
                                                    {510, 4, 8}, {200, 0, 10}})
        EXPECT_EQ(BlockFontSize(s.width, s.cols), s.points) << s.width << " / " << s.cols;

    struct Total {
        int frames, candidates, want;
    };
    // More than one frame gives the frame count. Otherwise the candidates count, but never less
    // than 1, even with 0 frames and 0 candidates.
    for (const Total t : std::initializer_list<Total>{{3, 5, 3}, {1, 5, 5}, {1, 1, 1}, {1, 0, 1}, {0, 0, 1}})
        EXPECT_EQ(BlockFrameTotal(t.frames, t.candidates), t.want) << t.frames << " " << t.candidates;
}

} // namespace
