/*
 * Tests the DICOMDIR tree that the browser shows: an XML file is parsed into nodes, BuildTree then
 * gives each node its text and picture, and only after that are the texts read. ShowNodeInfo fills
 * the seven info rows from a node and the levels above it. CollectImages, NodeFilePath and
 * ResolveInFolder turn nodes into file paths that must stay inside the base folder. The fixture
 * class runs the real reader program through LoadDicomdirTree over DICOMDIR fixtures, so it must
 * find the build's programs before any load.
 */
#include "archive/core/DicomdirTree.h"
#include "frame/core/uConfigFile.h"
#include "frame/core/uFunctions.h"

#include "archive/core/uDicomdir.h"
#include "tests/archive/ArchiveTestSupport.h"
#include "tests/dicomdir/DicomdirTestSupport.h"

#include <filesystem>
#include <gtest/gtest.h>

namespace fs = std::filesystem;
using kxtest::TempDir;
using Strings = std::vector<std::string>;

namespace {

// The texts of the tree in order, two blanks per level.
Strings treeLines(const DicomdirNode& root)
{
    // Lines come in TreeOrder with two blanks per depth, so the root at depth 0 has none and an
    // image at depth 4 has eight.
    Strings lines;
    for (const DicomdirNode* node : TreeOrder(root))
        lines.push_back(std::string(2 * node->depth(), ' ') + node->text);
    return lines;
}

// The tree of an XML text, texts made.
std::unique_ptr<DicomdirNode> treeOf(const TempDir& dir, const std::string& xml)
{
    // Every call writes the same "tree.xml", replacing the text of an earlier call in that folder.
    kxtest::writeFile(dir.file("tree.xml"), xml);
    std::string error;
    std::unique_ptr<DicomdirNode> root = ParseDicomdirXml(dir.file("tree.xml"), error);
    // EXPECT rather than ASSERT, since gtest's ASSERT cannot return a value from this function;
    // callers ASSERT on the result themselves.
    EXPECT_TRUE(root) << error;
    // BuildTree runs only on a parsed tree, so a failed parse gives null and never a tree without
    // texts.
    if (root)
        BuildTree(*root);
    return root;
}

// The tree expected from this text drops `<other>` and every image whose text is an absolute path,
// climbs out with "..", has an empty part or is empty, so series 2 keeps only B/IM3. The patient
// inside `<group>` still shows as patient 2, and the blanks around "A/IM1" do not reach its text.
const char* const kTwoPatients = R"(<?xml version="1.0" encoding="UTF-8"?>
<dicomdir>
 <patient id="1" patient_name="Doe^John^^Dr" patient_id="P1">
  <study id="1" date="20240102" time="101500" description="Chest">
   <series id="1" modality="CT" series_number="3">
    <image id="1" image_number="7">  A/IM1
    </image>
    <structuredreport id="2" instance_number="9">A/SR1</structuredreport>
    <other>ignored</other>
    <image id="3" image_number="8">A/IM2</image>
   </series>
   <series id="2" series_number="4">
    <image id="1">B/IM3</image>
    <image id="2" image_number="2">/etc/passwd</image>
    <image id="3" image_number="3">B/../../X</image>
    <image id="4" image_number="4">B//IM4</image>
    <image id="5" image_number="5"></image>
   </series>
  </study>
 </patient>
 <group><patient id="2" patient_name="Roe^Jane"/></group>
</dicomdir>
)";

TEST(DicomdirTree, BuildTreeGivesEachLevelItsText)
{
    TempDir dir;
    auto root = treeOf(dir, kTwoPatients);
    ASSERT_TRUE(root);
    // Each '^' of a patient name becomes one blank, so "Doe^John^^Dr" gives "Doe John  Dr". An
    // image without image_number gives "Image()", and a series without modality gives "Series(2):
    // ".
    EXPECT_EQ(treeLines(*root), (Strings{
                                    "List of: 2 patients",
                                    "  (1): Doe John  Dr",
                                    "    Study(1): Chest",
                                    "      Series(1): CT",
                                    "        Image(7): A/IM1",
                                    "        Report(9): A/SR1",
                                    "        Image(8): A/IM2",
                                    "      Series(2): ",
                                    "        Image(): B/IM3",
                                    "  (2): Roe Jane",
                                }));
    // Pictures by level; a patient without studies is a leaf.
    EXPECT_EQ(root->imageIndex, 0);
    // The first series of the first study of the first patient.
    const DicomdirNode& series = *root->children[0]->children[0]->children[0];
    EXPECT_EQ(series.imageIndex, 3);
    EXPECT_EQ(series.children[1]->imageIndex, 4);
    // kind holds the XML element's name, which is how a report is told from an image.
    EXPECT_EQ(series.children[1]->file()->kind, "structuredreport");
    EXPECT_TRUE(root->children[1]->children.empty());
}

TEST(DicomdirTree, AMalformedXmlGivesTheParsersMessageAndNoTree)
{
    TempDir dir;
    // The two texts are an unclosed patient element and an empty file. Each must fail with a
    // message that holds the path followed by ": ".
    for (const std::string& text : {std::string("<dicomdir><patient id=\"1\"></dicomdir>"), std::string("")}) {
        kxtest::writeFile(dir.file("bad.xml"), text);
        std::string error;
        EXPECT_FALSE(ParseDicomdirXml(dir.file("bad.xml"), error)) << text;
        EXPECT_NE(error.find(dir.file("bad.xml") + ": "), std::string::npos) << error;
    }
    std::string error;
    // A file that does not exist fails too; only a non-empty message is required.
    EXPECT_FALSE(ParseDicomdirXml(dir.file("missing.xml"), error));
    EXPECT_FALSE(error.empty());
}

TEST(DicomdirTree, ShowNodeInfoFillsTheLevelsAtAndAboveTheNodeAndKeepsTheRowsBelow)
{
    TempDir dir;
    auto root = treeOf(dir, kTwoPatients);
    ASSERT_TRUE(root);
    const DicomdirNode& image = *root->children[0]->children[0]->children[0]->children[0];
    DicomdirInfo info;
    // From an image, all seven rows are filled from its series, study and patient.
    ShowNodeInfo(image, info);
    EXPECT_EQ(info, (DicomdirInfo{"Doe^John^^Dr", "P1", "Chest", "20240102", "101500", "CT", "3"}));

    ShowNodeInfo(*root, info); // the root changes nothing
    EXPECT_EQ(info, (DicomdirInfo{"Doe^John^^Dr", "P1", "Chest", "20240102", "101500", "CT", "3"}));

    // A patient node sets only the name and ID rows. Roe has no patient_id, so that row becomes
    // empty, while the study and series rows keep the earlier values.
    ShowNodeInfo(*root->children[1], info); // a patient: its rows only
    EXPECT_EQ(info, (DicomdirInfo{"Roe^Jane", "", "Chest", "20240102", "101500", "CT", "3"}));

    // A series without modality empties that row. The study and patient rows above are filled
    // again from its ancestors.
    ShowNodeInfo(*root->children[0]->children[0]->children[1], info); // a series without modality
    EXPECT_EQ(info, (DicomdirInfo{"Doe^John^^Dr", "P1", "Chest", "20240102", "101500", "", "4"}));
}

TEST(DicomdirTree, CollectImagesTakesTheImagesBelowTheNodeOnly)
{
    TempDir dir;
    auto root = treeOf(dir, kTwoPatients);
    ASSERT_TRUE(root);
    const std::string base = dir.path() + "/";
    const DicomdirNode& study = *root->children[0]->children[0];
    // Only image nodes count: the report A/SR1 is left out, and so are the references that were
    // dropped from the tree.
    EXPECT_EQ(CollectImages(*study.children[0], base), (Strings{base + "A/IM1", base + "A/IM2"}));
    EXPECT_EQ(CollectImages(*study.children[1], base), Strings{base + "B/IM3"});
    EXPECT_EQ(CollectImages(*root, base), (Strings{base + "A/IM1", base + "A/IM2", base + "B/IM3"}));
    // A patient without studies gives an empty list.
    EXPECT_EQ(CollectImages(*root->children[1], base), Strings{});

    // The base is given here without its trailing slash, yet the result is the same, so
    // NodeFilePath itself adds the separator. Series and root have no file and give "".
    EXPECT_EQ(NodeFilePath(*study.children[0]->children[1], dir.path()), base + "A/SR1");
    EXPECT_EQ(NodeFilePath(*study.children[0], base), "");
    EXPECT_EQ(NodeFilePath(*root, base), "");
}

TEST(DicomdirTree, ResolveInFolderFindsPartsWithoutRegardToCaseAndStaysInside)
{
    TempDir outside;
    TempDir dir;
    const std::string base = dir.path() + "/";
    fs::create_directories(dir.file("sub/deep"));
    kxtest::writeFile(dir.file("sub/deep/im0002"), "x");
    kxtest::writeFile(dir.file("IM0001"), "x");
    kxtest::writeFile(outside.file("SECRET"), "x");
    // LINKOUT and ESCAPE point outside the base folder; ALIAS points to a file inside it.
    fs::create_directory_symlink(outside.path(), dir.file("LINKOUT"));
    fs::create_symlink(outside.file("SECRET"), dir.file("ESCAPE"));
    fs::create_symlink(dir.file("IM0001"), dir.file("ALIAS"));

    struct Case {
        const char* path;
        std::string want;
    };
    // Each part is matched without regard to case and comes back spelled as on disk. A missing
    // last part keeps the given spelling under the folder it would lie in. Anything that resolves
    // outside the base, whether through a link, "..", an absolute path or an empty path, gives "".
    // ALIAS comes back as the link's own path.
    for (const Case& c : std::initializer_list<Case>{
             {"IM0001", base + "IM0001"},
             {"im0001", base + "IM0001"},
             {"SUB/DEEP/IM0002", base + "sub/deep/im0002"},
             {"SUB/MISSING", base + "sub/MISSING"}, // missing, but it would lie inside: the basket says so
             {"ALIAS", base + "ALIAS"},
             {"LINKOUT/SECRET", ""},
             {"ESCAPE", ""},
             {"../X", ""},
             {"SUB/../../X", ""},
             {"/etc/passwd", ""},
             {"", ""},
         })
        EXPECT_EQ(ResolveInFolder(base, c.path), c.want) << c.path;
}

class DicomdirTreeOfAReadDicomdir : public kxtest::ProgramFolderTest {
protected:
    void SetUp() override
    {
        // The base class prepares its program folder first; the reader program must then be found
        // before load runs it.
        ProgramFolderTest::SetUp();
        kxtest::findProgramsOfTheBuild();
    }

    // The tree of a DICOMDIR of the dicomdir group, as the browser reads it; none after a failure.
    std::unique_ptr<DicomdirNode> load(const std::string& dicomdir)
    {
        TDicomdir reader;
        reader.SetDicomdirPath(kxtest::dicomdirFixture(dicomdir));
        // The reader writes its XML into this test's own work folder.
        reader.SetXmlPath(work.file("dicomdir.xml"));
        std::string error;
        // On failure the result is null and error holds the reason, which the EXPECT prints.
        std::unique_ptr<DicomdirNode> root = LoadDicomdirTree(reader, error);
        EXPECT_TRUE(root) << error;
        return root;
    }

    TempDir work;
};

TEST_F(DicomdirTreeOfAReadDicomdir, AReaderThatFailsGivesNoTreeAndSaysWhy)
{
    TDicomdir reader;
    for (const std::string& file : {kxtest::dicomdirFixture("src/ct.dcm"),
             kxtest::dicomdirFixture("tampered/badtype/DICOMDIR")}) {
        reader.SetDicomdirPath(file);
        reader.SetXmlPath(work.file("ct.xml"));
        // The starts_with check below shows that this earlier text is replaced, not added to.
        std::string error = "an older message";
        EXPECT_FALSE(LoadDicomdirTree(reader, error));
        // The program's text, the file and the reader's own words.
        EXPECT_TRUE(error.starts_with(ConfFile->LangText(9804) + " " + file + "\n")) << error;
        EXPECT_NE(error.find(file + ": "), std::string::npos) << error;
        EXPECT_EQ(error.find("E: "), std::string::npos) << error;
    }
}

TEST_F(DicomdirTreeOfAReadDicomdir, LowerCaseFilesOnDiskAreFound)
{
    // The records name SUB/IM0002, while the disk holds sub/im0002.
    auto root = load("made/DICOMDIR");
    ASSERT_TRUE(root);
    EXPECT_EQ(treeLines(*root), (Strings{
                                    "List of: 4 patients",
                                    "  (1): CompressedSamples CT1",
                                    "    Study(1): e+1",
                                    "      Series(1): CT",
                                    "        Image(1): IM0001",
                                    "  (2): CompressedSamples MR1",
                                    "    Study(1): ",
                                    "      Series(1): MR",
                                    "        Image(1): SUB/IM0002",
                                    "  (3): Test S R",
                                    "    Study(1): OFFIS Structured Reporting Test Document",
                                    "      Series(1): SR",
                                    "        Report(1): SR0001",
                                    "  (4): M\u00fcller J\u00f6rg",
                                    "    Study(1): Th\u00e9 study",
                                    "      Series(1): CT",
                                    "        Image(1): LATIN1",
                                }));
    const std::string base = kxtest::dicomdirFixture("made") + "/";
    Strings files = CollectImages(*root, base);
    // The report is left out, and each path is spelled as on disk, which the loop checks is a
    // regular file.
    EXPECT_EQ(files, (Strings{base + "IM0001", base + "sub/im0002", base + "LATIN1"}));
    for (const std::string& f : files)
        EXPECT_TRUE(fs::is_regular_file(f)) << f;
}

// A DICOMDIR whose records are in ISO_IR 13, which reads the byte between the parts of a file ID as a Yen sign
// in its texts: the browser gives out the file that is there.
TEST_F(DicomdirTreeOfAReadDicomdir, TheFilesOfRecordsInAnyCharacterSetAreFound)
{
    // The file ID of the only image must still resolve to its folders on disk.
    auto root = load("jis/DICOMDIR");
    ASSERT_TRUE(root);
    const std::string base = kxtest::dicomdirFixture("jis") + "/";
    const Strings files = CollectImages(*root, base);
    EXPECT_EQ(files, Strings{base + "PT000000/ST000000/SE000000/IM000000"});
    for (const std::string& f : files)
        EXPECT_TRUE(fs::is_regular_file(f)) << f;
}

} // namespace
