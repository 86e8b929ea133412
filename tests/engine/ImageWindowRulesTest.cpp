/*
 * Checks the image window's free rule functions with plain values: the window size from the image
 * size, the rulers and the control panel; frame stepping that wraps; the cine timer interval; the
 * saved name and format chosen from the extension; the JPEG quality setting parsed and clamped;
 * and the header text joined into one bar-separated line. Each group is a table of cases run in a
 * loop, with its inputs streamed into the failure message.
 */
#include "imageview/engine/ImageWindowRules.h"

#include <gtest/gtest.h>

TEST(ImageWindowRules, WindowSizeFollowsTheImageRulersAndControlPanel)
{
    // For 512 columns the width is 30 more. The second argument of the height adds 23 rows, from
    // 578 to 601.
    EXPECT_EQ(WindowWidthFor(512), 542);
    EXPECT_EQ(WindowHeightFor(512, false), 578);
    EXPECT_EQ(WindowHeightFor(512, true), 601);
    struct Case { int cols, rows; bool panel, rulers; WindowSize want; };
    // Moving from 420 to 421 columns with rulers moves the width from 450 to 451, while 10 rows
    // give 76 in both cases.
    for (auto c : std::initializer_list<Case>{{300, 200, false, false, {434, 251}},
                                              {300, 200, true, true, {450, 289}},
                                              {512, 512, true, false, {526, 586}},
                                              {512, 512, false, true, {542, 578}},
                                              {420, 10, false, true, {450, 76}},
                                              {421, 10, false, true, {451, 76}}})
        EXPECT_EQ(FittedWindowSize(c.cols, c.rows, c.panel, c.rulers), c.want)
            << c.cols << "x" << c.rows << " panel " << c.panel << " rulers " << c.rulers;
}

TEST(ImageWindowRules, FramesWrapAroundBothWays)
{
    struct Case { int slice, count, next, previous; };
    // Stepping past the last frame returns to 1, and stepping before the first goes to the count.
    // A single frame stays on 1.
    for (auto c : std::initializer_list<Case>{{9, 10, 10, 8}, {10, 10, 1, 9}, {1, 10, 2, 10}, {1, 1, 1, 1}}) {
        EXPECT_EQ(NextSliceWrapping(c.slice, c.count), c.next) << c.slice << "/" << c.count;
        EXPECT_EQ(PreviousSliceWrapping(c.slice, c.count), c.previous) << c.slice << "/" << c.count;
    }
    EXPECT_EQ(SliceText(3, 10), "3/10");
    // 101 - speed, never below the 16 ms a window timer gives at the system tick.
    EXPECT_EQ(CineInterval(100), 16);
    // At 86, 101 − 86 = 15 is raised to the 16 ms floor; 84 gives 17, the first value above it.
    EXPECT_EQ(CineInterval(86), 16);
    EXPECT_EQ(CineInterval(85), 16);
    EXPECT_EQ(CineInterval(84), 17);
    EXPECT_EQ(CineInterval(0), 101);
}

TEST(ImageWindowRules, SavedNameAndFormatFollowTheExtension)
{
    struct Case { const char* name; SavedFormat format; const char* saved; };
    // The extension is matched without regard to case. Only jpg, jpeg and jp2 are kept; anything
    // else, j2k included, is replaced by .bmp. A dot in a folder name is not an extension, and
    // only the last extension is replaced.
    for (auto c : std::initializer_list<Case>{
             {"/d/a.jpg", SavedFormat::Jpeg, "/d/a.jpg"},
             {"/d/a.JPEG", SavedFormat::Jpeg, "/d/a.JPEG"},
             {"/d/a.Jp2", SavedFormat::Jpeg2000, "/d/a.Jp2"},
             {"/d/a.j2k", SavedFormat::Bitmap, "/d/a.bmp"},
             {"/d/a.tif", SavedFormat::Bitmap, "/d/a.bmp"},
             {"/d/a.BMP", SavedFormat::Bitmap, "/d/a.bmp"},
             {"/d/a", SavedFormat::Bitmap, "/d/a.bmp"},
             {"/d.x/a", SavedFormat::Bitmap, "/d.x/a.bmp"},
             {"/d/a.b.png", SavedFormat::Bitmap, "/d/a.b.bmp"}}) {
        EXPECT_EQ(SavedFormatOf(c.name), c.format) << c.name;
        EXPECT_EQ(SavedFileName(c.name), c.saved) << c.name;
    }
}

TEST(ImageWindowRules, JpegQualityIsAWholeNumberFromOneToAHundred)
{
    struct Case { const char* setting; int want; };
    // Leading blanks are accepted, and 0 and 250 are clamped to 1 and 100. Empty text, words and
    // fractions all fall back to 80.
    for (auto c : std::initializer_list<Case>{{"80", 80}, {" 35", 35}, {"100", 100}, {"0", 1}, {"250", 100},
                                              {"", 80}, {"high", 80}, {"75.5", 80}})
        EXPECT_EQ(JpegQualityOf(c.setting), c.want) << "'" << c.setting << "'";
}

TEST(ImageWindowRules, HeaderListingIsOneLineOfBarSeparatedElements)
{
    // Each carriage return ends one element and becomes a bar after the leading bar, so empty text
    // gives the bar alone.
    EXPECT_EQ(HeaderListingLine("0008,0060,Modality=CT\r0028,0010,Rows=128\r"), "|0008,0060,Modality=CT|0028,0010,Rows=128|");
    EXPECT_EQ(HeaderListingLine(""), "|");
}
