/*
 * Tests the data-dictionary table in the program folder's SQLite database. It covers the shipped
 * contents, importing dcmtk's dictionary file, how a malformed line stops an import, finding and
 * filtering rows, and where a picked entry would be inserted among sorted keys. Each fixture test
 * starts from a fresh program folder, so changes to the database do not carry over between tests.
 * Several tests also run the kx_dictionary probe and check that its exit code and output agree
 * with the table's in-process answers.
 */
#include "archive/core/DicomDictionaryTable.h"
#include "frame/core/uFunctions.h"
#include "tests/editor/EditorTestSupport.h"
#include "tests/runners/JobTestSupport.h"

#include <gtest/gtest.h>

namespace {

// The dictionary of a fresh program folder, and dcmtk's dictionary file.
class DictionaryTable : public kxtest::ProgramFolderTest {
protected:
    std::string dicomDic() { return kxtest::fixture("editor/dicom.dic"); }
    // The table emptied first.
    DicomDictionaryTable& empty()
    {
        // Deletes every row through a second connection to the same database file, so the table
        // object finds it empty on its next query and later counts are only what an import adds.
        SqliteDb(AppFolder + "KX_Viewer.s3db").exec("DELETE FROM tbl_data_dictionary");
        return table;
    }
    std::string probe(const std::vector<std::string>& args)
    {
        // The probe gets its binary, the program folder, then the caller's arguments; the result
        // is "<exit code> <stdout>", for example "0 ROW none\n".
        std::vector<std::string> argv = {kxtest::binDir() + "/kx_dictionary", folder.folder()};
        argv.insert(argv.end(), args.begin(), args.end());
        kxtest::CommandResult r = kxtest::run(argv);
        return std::to_string(r.exitCode) + " " + r.out;
    }

    // Opens the database in the base class's folder, which exists before this member is
    // initialized because base classes are built first.
    DicomDictionaryTable table{folder.file("KX_Viewer.s3db")};
};

TEST_F(DictionaryTable, TheShippedDatabaseHoldsDcmtksDictionary)
{
    // This is the same count an import of dicom.dic returns in the next test, so the shipped table
    // holds exactly that import.
    EXPECT_EQ(table.RowCount(), 4919);
    auto groups = table.Groups();
    ASSERT_FALSE(groups.empty());
    EXPECT_EQ(groups.front(), "0000");
    // Sorted, and adjacent_find finds no two equal neighbours, so the list holds each group once.
    EXPECT_TRUE(std::is_sorted(groups.begin(), groups.end()));
    EXPECT_EQ(std::adjacent_find(groups.begin(), groups.end()), groups.end());
}

TEST_F(DictionaryTable, DcmtksDictionaryFileGivesOneRowPerSingleTagEntry)
{
    // ImportDictionaryFile returns the number of rows it added; on an emptied table that equals
    // RowCount.
    EXPECT_EQ(empty().ImportDictionaryFile(dicomDic()), 4919);
    EXPECT_EQ(table.RowCount(), 4919);
    auto name = table.Lookup("0010", "0010");
    ASSERT_TRUE(name);
    EXPECT_EQ(name->group + "," + name->element + " " + name->tag + " " + name->vr + " " + name->vm,
              "0010,0010 PatientName PN 1");
    EXPECT_EQ(name->description, "");
    SqliteDb db(AppFolder + "KX_Viewer.s3db");
    // A direct SQL check that every imported row has an empty, non-null description and that no
    // row was made for a range entry's 60FF end.
    SqliteStatement q = db.prepare(
        "SELECT COUNT(*) FROM tbl_data_dictionary WHERE description IS NULL OR description <> '' OR element = '60FF'");
    ASSERT_TRUE(q.step());
    EXPECT_EQ(q.intAt(0), 0); // range entries (6000-60FF,0010) are no rows of their own

    // An import appends and never merges with rows already there.
    EXPECT_EQ(table.ImportDictionaryFile(dicomDic()), 4919); // a second load doubles the entries
    EXPECT_EQ(table.RowCount(), 2 * 4919);
    // A file that cannot be opened adds nothing and returns 0 rather than throwing, unlike a
    // malformed line.
    EXPECT_EQ(table.ImportDictionaryFile(folder.file("missing.dic")), 0);
}

TEST_F(DictionaryTable, ALineWithoutItsFourFieldsEndsTheImportAndKeepsTheRowsBefore)
{
    const std::string file = folder.file("short.dic");
    // Traced: the comment, the empty line and the whitespace-with-CR line add nothing, the range
    // entry adds no row, " PatientID " is trimmed, and the seventh line has only three fields, so
    // two rows are written before the error.
    kxtest::writeFile(file, "# a comment\n"
                            "(0010,0010)\tPN\tPatientName\t1\tDICOM\n"
                            "\n"
                            "   \r\n"
                            "(6000-60FF,0010)\tUS\tOverlayRows\t1\tDICOM\n"
                            "(0010,0020)\tLO\t PatientID \t1\r\n"
                            "(0010,0030)\tDA\tPatientBirthDate\n"
                            "(0010,0040)\tCS\tPatientSex\t1\tDICOM\n");
    try {
        empty().ImportDictionaryFile(file);
        ADD_FAILURE() << "no error";
    } catch (const DictionaryImportError& e) {
        // Line() is 1-based and counts the skipped comment and blank lines.
        EXPECT_EQ(e.Line(), 7);
    }
    // Rows() holds the result of the last List call, so ListAll refreshes it after the failed
    // import.
    table.ListAll();
    ASSERT_EQ(table.Rows().size(), 2u);
    EXPECT_EQ(table.Rows()[1].tag, "PatientID");
    EXPECT_EQ(table.Rows()[1].vm, "1");
    // The probe imports the same file into the same database and fails at the same line with exit
    // code 1.
    EXPECT_EQ(probe({"import", file}), "1 FAILED line 7\n");
    // Two rows kept by each failed import: 2 + 2 = 4.
    EXPECT_EQ(table.RowCount(), 4); // the probe added the two entries before line 7 again
}

TEST_F(DictionaryTable, TheTypedGroupAndElementFindTheFirstRowTheyBegin)
{
    table.ListAll();
    struct Case {
        const char *group, *element, *want;
    };
    // An element prefix "001" finds 0010, an empty element finds the group's first row, " 7fe0 "
    // is trimmed and matched as 7FE0, "01" in group 0028 finds 0100, and a group or element that
    // matches nothing gives -1, shown as "".
    for (const Case& c : {Case{"0010", "001", "0010,0010"}, Case{"0010", "", "0010,0010"},
             Case{" 7fe0 ", "0010", "7FE0,0010"}, Case{"0028", "01", "0028,0100"}, Case{"zzzz", "", ""},
             Case{"0010", "z", ""}}) {
        int row = table.FindRow(c.group, c.element);
        std::string found = row < 0 ? "" : table.Rows()[row].group + "," + table.Rows()[row].element;
        EXPECT_EQ(found, c.want) << c.group << "," << c.element;
    }
    // Exit code 0 even when nothing is found; the probe then prints "none".
    EXPECT_EQ(probe({"find", "0010", "001"}), "0 ROW 0010,0010 PatientName PN\n");
    EXPECT_EQ(probe({"find", "zzzz"}), "0 ROW none\n");
}

TEST_F(DictionaryTable, AGroupOrANameNarrowsTheList)
{
    // After ListGroup, Rows() holds only that group's rows.
    table.ListGroup("0028");
    ASSERT_FALSE(table.Rows().empty());
    for (const DictionaryEntry& e : table.Rows())
        EXPECT_EQ(e.group, "0028");
    // The lower-case, space-padded text still finds PatientName, so the filter trims and ignores
    // case; every tag found contains the text.
    table.ListFilter("  patientname ");
    std::vector<std::string> names;
    for (const DictionaryEntry& e : table.Rows())
        names.push_back(e.tag);
    EXPECT_NE(std::find(names.begin(), names.end(), "PatientName"), names.end());
    for (const std::string& n : names)
        EXPECT_NE(n.find("PatientName"), std::string::npos) << n;
    // The probe's filter prints one line per matching row.
    EXPECT_EQ(kxtest::linesOf(probe({"filter", "PatientName"})).size(), names.size());
    // Quote and SQL text are matched as a literal filter: nothing matches, and the table still
    // holds all 4919 rows afterwards.
    table.ListFilter("'; DROP TABLE tbl_data_dictionary; --");
    EXPECT_TRUE(table.Rows().empty());
    table.ListAll();
    EXPECT_EQ(table.Rows().size(), 4919u);
}

TEST(DictionaryPicks, APickGoesBeforeTheFirstRowThatSortsAboveIt)
{
    struct Case {
        std::vector<std::string> rows;
        const char *group, *element;
        size_t want;
    };
    // Rows are 8-character group+element keys. PickInsertRow gives the index of the first row
    // whose key sorts strictly above the pick, ignoring case and skipping empty keys; for example,
    // 00100011 lies between 00100010 and 00100020, so it gets 1.
    for (const Case& c : std::initializer_list<Case>{
             {{"00100010", "00100020", "00200010"}, "0010", "0011", 1},
             {{"00100010", "00100020"}, "0010", "0020", 2},           // an equal row stays before it
             {{"00100010", "00100020"}, "7fe0", "0010", 2},           // none above: after the last
             {{"0008103e", "00100010"}, "0008", "103F", 1},           // case is ignored
             {{"00100010", "", "00200010"}, "0010", "0030", 2},       // a row without a key takes no part
             {{}, "0010", "0010", 0},
         })
        EXPECT_EQ(PickInsertRow(c.rows, c.group, c.element), c.want) << c.group << "," << c.element;
}

} // namespace
