/*
 * Checks how the organize catalogue records a converted XML header. ImportXml stores the header's
 * top-level elements as attribute rows under a file id. rowsOf reads these rows back with the
 * sqlite3 program, and topLevelTags reads the same XML with xmllint for comparison. XML that is
 * empty, broken or missing records no row and gives -1.
 */
#include "archive/core/uOrganizeDB.h"
#include "frame/core/uDicomObject.h"
#include "tests/common/ProgramSupport.h"

#include <gtest/gtest.h>

namespace {

// Defaulted equality lets rows be searched with std::find.
struct Recorded {
    std::string tag, value;
    bool operator==(const Recorded&) const = default;
};

// The attribute rows of a file, read with the sqlite3 program: "gggg,eeee" and the value, in row order.
std::vector<Recorded> rowsOf(const std::string& catalogue, int32_t id)
{
    // Rows are ordered by id, i.e. the order in which they were inserted. The group and element
    // are joined as "gggg,eeee", and the value follows a '|'.
    const auto r = kxtest::run({"sqlite3", "-separator", "|", catalogue,
                                "SELECT group_number || ',' || element_number, value FROM tbl_iod_attribute "
                                "WHERE id_iod = " + std::to_string(id) + " ORDER BY id"});
    std::vector<Recorded> rows;
    std::istringstream lines(r.out);
    for (std::string line; std::getline(lines, line);) {
        const size_t bar = line.find('|');
        // A line without '|' gives the whole line as the tag and an empty value.
        rows.push_back({line.substr(0, bar), bar == std::string::npos ? "" : line.substr(bar + 1)});
    }
    return rows;
}

// The tags of the elements directly in the meta header and the data set, as xmllint reads the XML.
std::vector<std::string> topLevelTags(const std::string& xml)
{
    // The XPath union matches elements and sequences two levels down: directly in the meta header
    // or the data set.
    const auto r = kxtest::run({"xmllint", "--xpath",
                                "/file-format/*/element/@tag | /file-format/*/sequence/@tag", xml});
    std::vector<std::string> tags;
    std::istringstream words(r.out);
    for (std::string word; words >> word;)
        tags.push_back(word.substr(5, 9)); // tag="gggg,eeee"
    return tags;
}

} // namespace

TEST(OrganizeCatalogue, ImportXmlRecordsTheTopLevelElementsOfAFile)
{
    kxtest::ScratchProgram program;
    kxtest::TempDir dir;
    const std::string xml = dir.file("h.xml");
    TDicomObject header(kxtest::fixture("organize/src/IM0001.dcm"), nullptr);
    // ConvertToXml returns 0 when it succeeds.
    ASSERT_EQ(header.ConvertToXml(xml), 0u);
    TOrganizeDB& db = CreateOrganizeDB(dir.path());
    const std::string copy = dir.file("DOE JOHN/CT ABDOMEN/CT/IM0001");
    // The copy's path need not exist; the returned id must be positive.
    const int32_t id = db.ImportXml(copy, xml);
    ASSERT_GT(id, 0);
    EXPECT_EQ(db.LastFileId(), id);
    // Asking for the same path again gives back the imported file's id.
    EXPECT_EQ(db.GetOrAddFile(copy), id);

    const std::vector<Recorded> rows = rowsOf(dir.file("Organize.s3db"), id);
    std::vector<std::string> tags;
    for (const Recorded& row : rows)
        tags.push_back(row.tag);
    // Sequences have no element entry of their own; their contents are left out.
    std::vector<std::string> want;
    for (const std::string& tag : topLevelTags(xml))
        if (tag != "0008,1115" && tag != "0010,1002")
            want.push_back(tag);
    EXPECT_EQ(tags, want);
    EXPECT_NE(std::find(rows.begin(), rows.end(), Recorded{"0010,0010", "DOE^JOHN"}), rows.end())
        << "the patient's elements after the sequence are recorded";
    EXPECT_NE(std::find(rows.begin(), rows.end(), Recorded{"0020,000e", "1.2.3.1.1"}), rows.end());
    EXPECT_EQ(std::find(rows.begin(), rows.end(), Recorded{"0020,000e", "9.9.9"}), rows.end())
        << "the series the file refers to is not its own";
    // The lookup uses upper-case "000E" yet matches the recorded "000e". Level 3 gives the copy's
    // folder, ending in '/'.
    EXPECT_EQ(db.FindFolderByTag("0020", "000E", "1.2.3.1.1", 3), dir.file("DOE JOHN/CT ABDOMEN/CT/"));
    EXPECT_EQ(db.FindFolderByTag("0020", "000E", "9.9.9", 3), "");

    // A second import of the same copy (the file organized again) replaces its rows.
    EXPECT_EQ(db.ImportXml(copy, xml), id);
    // Re-importing gives the same id, and the rows come out identical, not doubled.
    EXPECT_EQ(rowsOf(dir.file("Organize.s3db"), id), rows);
    CloseOrganizeDB();
}

TEST(OrganizeCatalogue, ImportXmlOfNoElementsRecordsNothing)
{
    kxtest::ScratchProgram program;
    kxtest::TempDir dir;
    // One file holds well-formed XML without elements, the other is cut off. A third name,
    // missing.xml, is never written.
    kxtest::writeFile(dir.file("empty.xml"), "<?xml version=\"1.0\"?><file-format><meta-header/><data-set/></file-format>");
    kxtest::writeFile(dir.file("broken.xml"), "<file-format><data-set><element tag=\"0010,0010\">x");
    TOrganizeDB& db = CreateOrganizeDB(dir.path());
    for (const char* xml : {"empty.xml", "broken.xml", "missing.xml"})
        EXPECT_EQ(db.ImportXml(dir.file("copy"), dir.file(xml)), -1) << xml;
    // No import succeeded, so no id was set and tbl_iod has no rows.
    EXPECT_EQ(db.LastFileId(), -1);
    const auto count = kxtest::run({"sqlite3", dir.file("Organize.s3db"), "SELECT count(*) FROM tbl_iod"});
    EXPECT_EQ(count.out, "0\n");
    CloseOrganizeDB();
}
