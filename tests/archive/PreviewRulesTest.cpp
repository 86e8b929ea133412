// The basket's rules without a window: the flow of the thumbnails, the folder's files and their order, sizes.
#include "archive/core/PreviewRules.h"
#include "tests/common/TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace fs = std::filesystem;

// Cells are 180 wide and 160 high. At width 540 three fit a row, so index 4 lands in row 1, column
// 1, at {180, 160}. Widths under 360, 0 included, give one column.
TEST(PreviewRules, ThumbnailsFlowInRowsOfWholeCells)
{
    struct Case { int width, index; CellPosition want; };
    for (auto c : std::initializer_list<Case>{{300, 0, {0, 0}}, {300, 1, {0, 160}}, {300, 4, {0, 640}},
                                              {400, 1, {180, 0}}, {400, 2, {0, 160}}, {400, 5, {180, 320}},
                                              {0, 2, {0, 320}}, {540, 4, {180, 160}}})
        EXPECT_EQ(ThumbnailCell(c.index, c.width), c.want) << c.width << " " << c.index;
}

TEST(PreviewRules, ContentHeightIsOneCellPerItemInOneColumnElseTheFlowsRows)
{
    struct Case { int width, count, want; };
    // Rows round up: 7 items at width 540 fill three rows, so 3 × 160 = 480. Width 359 still holds
    // one column, so 5 items make 800.
    for (auto c : std::initializer_list<Case>{{300, 5, 800}, {359, 5, 800}, {400, 5, 480}, {360, 4, 320},
                                              {540, 7, 480}, {100, 2, 320}, {400, 0, 0}})
        EXPECT_EQ(BasketContentHeight(c.width, c.count), c.want) << c.width << " " << c.count;
}

TEST(PreviewRules, AFolderGivesItsFilesByNameWithoutRegardToCase)
{
    kxtest::TempDir dir;
    for (const char* name : {"b.dcm", "A.jpg", "C.txt", "a2.dcm", ".hidden"})
        kxtest::writeFile(dir.file(name), "x");
    fs::create_directory(dir.file("Sub"));
    kxtest::writeFile(dir.file("Sub/inner.dcm"), "x");
    // Hidden files stay, and the subfolder and its file are left out. A, a2, b and C sort as if
    // all were lower case.
    EXPECT_EQ(BasketFolderFiles(dir.path()), (std::vector<std::string>{".hidden", "A.jpg", "a2.dcm", "b.dcm", "C.txt"}));
    // A folder that does not exist gives an empty list.
    EXPECT_TRUE(BasketFolderFiles(dir.file("missing")).empty());
}

TEST(PreviewRules, TotalSizeAddsTheFilesAndCountsAMissingOneAsNothing)
{
    kxtest::TempDir dir;
    kxtest::writeFile(dir.file("a"), "12345");
    kxtest::writeFile(dir.file("b"), "123");
    // Five bytes and three add to 8, and the missing file adds 0.
    EXPECT_EQ(TotalSizeOf({dir.file("a"), dir.file("b"), dir.file("gone")}), 8);
    EXPECT_EQ(TotalSizeOf({}), 0);
}

TEST(PreviewRules, ImportTallyCountsEachOutcome)
{
    ImportTally tally;
    for (ImportOutcome o : {ImportOutcome::Imported, ImportOutcome::Skipped, ImportOutcome::Imported,
                            ImportOutcome::AlreadyArchived})
        tally.add(o);
    // The first field holds the two imports, and the skip and the already archived file count one
    // each.
    EXPECT_EQ(tally, (ImportTally{2, 1, 1}));
}
