/*
 * Checks the filter-file format that FilterFileBytes writes and ParseFilterFile reads: a cell ends
 * with a zero byte, except the last cell of a row, which the byte 1 ends, so an empty cell is just
 * its terminator. Reading refuses a whole file that does not end a row, has a row of more than six
 * cells, has more than kMaxFilterRows rows or is larger than kMaxFilterFileBytes, and it then
 * leaves the caller's cells as they were.
 */
#include "archive/core/FilterFile.h"

#include "tests/common/TestSupport.h"

#include <gtest/gtest.h>

namespace {

using namespace std::string_literals;

TEST(FilterFile, RoundTripsTheCellsByteForByte)
{
    const TFilterCells cells{{"Gr.", "Elem.", "Name", "", "Value", "VR"},
                             {"0010", "0010", "PatientsName", "~", "M\u00fcller", ""},
                             {"0008", "0020", "StudyDate", ">=", "20240101", ""}};
    // The literals are split where a digit follows a zero byte, as in "0010\0" "0010", because \0
    // followed by digits would be read as one octal escape; the s suffix keeps the zero bytes
    // inside the std::string.
    const std::string bytes = "Gr.\0Elem.\0Name\0\0Value\0VR\1"s
                              "0010\0" "0010\0PatientsName\0~\0M\xc3\xbcller\0\1"s
                              "0008\0" "0020\0StudyDate\0>=\0" "20240101\0\1"s;
    EXPECT_EQ(FilterFileBytes(cells), bytes);

    kxtest::TempDir dir;
    std::string error;
    ASSERT_TRUE(WriteFilterFile(dir.file("a.filter"), cells, error)) << error;
    EXPECT_EQ(kxtest::readFile(dir.file("a.filter")), bytes);
    TFilterCells read;
    ASSERT_TRUE(ReadFilterFile(dir.file("a.filter"), read, error)) << error;
    EXPECT_EQ(read, cells);
}

TEST(FilterFile, RowsOfFewerCellsAreKeptAsTheyAre)
{
    TFilterCells cells;
    std::string error;
    // A lone byte 1 makes a row of one empty cell, not a row without cells.
    ASSERT_TRUE(ParseFilterFile("a\1\1b\0c\1"s, cells, error)) << error;
    EXPECT_EQ(cells, (TFilterCells{{"a"}, {""}, {"b", "c"}}));
}

TEST(FilterFile, WhatIsNotAFilterFileIsRefusedWhole)
{
    const std::string sixCells = "1\0" "2\0" "3\0" "4\0" "5\0" "6\1"s;
    std::string manyRows;
    // The loop runs kMaxFilterRows + 1 times, one row over the limit; the check at the end drops
    // the first row, and the rest must then be accepted.
    for (size_t r = 0; r <= kMaxFilterRows; ++r)
        manyRows += sixCells;
    struct Case {
        std::string what, bytes, reason;
    };
    for (const auto& c : std::vector<Case>{
             {"empty", "", "does not end a row"},
             {"no row end", "Gr.\0Elem.\0Name"s, "does not end a row"},
             {"a row end missing at the end", sixCells + "0010\0" "0010"s, "does not end a row"},
             {"seven cells", "1\0" "2\0" "3\0" "4\0" "5\0" "6\0" "7\1"s, "row 1 has more than 6 cells"},
             {"too many rows", manyRows, "more than 256 rows"},
             {"too large", std::string(kMaxFilterFileBytes + 1, 'x') + "\1", "too large"}}) {
        // The cells start filled so that the check below can see that a refused file changes
        // nothing.
        TFilterCells cells{{"kept"}};
        std::string error;
        EXPECT_FALSE(ParseFilterFile(c.bytes, cells, error)) << c.what;
        EXPECT_NE(error.find(c.reason), std::string::npos) << c.what << ": " << error;
        EXPECT_EQ(cells, TFilterCells{{"kept"}}) << c.what;
    }
    TFilterCells cells;
    std::string error;
    EXPECT_TRUE(ParseFilterFile(std::string(manyRows.begin() + static_cast<long>(sixCells.size()), manyRows.end()),
                                cells, error))
        << error;
    EXPECT_EQ(cells.size(), kMaxFilterRows);
}

TEST(FilterFile, AMissingFileOrAFolderIsNamedInTheError)
{
    kxtest::TempDir dir;
    TFilterCells cells;
    std::string error;
    EXPECT_FALSE(ReadFilterFile(dir.file("none.filter"), cells, error));
    EXPECT_NE(error.find("none.filter"), std::string::npos) << error;
    EXPECT_FALSE(ReadFilterFile(dir.path(), cells, error));
    EXPECT_FALSE(WriteFilterFile(dir.file("no/such/folder.filter"), {{"a"}}, error));
    EXPECT_NE(error.find("folder.filter"), std::string::npos) << error;
}

} // namespace
