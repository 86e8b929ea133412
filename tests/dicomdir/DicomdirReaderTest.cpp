#include "archive/core/uDicomdir.h"

#include "platform/ProcessRunner.h"
#include "tests/archive/ArchiveTestSupport.h"
#include "tests/dicomdir/DicomdirTestSupport.h"

#include <algorithm>
#include <filesystem>
#include <gtest/gtest.h>

namespace fs = std::filesystem;
using kxtest::dicomdirFixture;
using kxtest::xpath;

namespace {

class DicomdirReaderTest : public kxtest::ProgramFolderTest {
protected:
    void SetUp() override
    {
        ProgramFolderTest::SetUp();
        kxtest::findProgramsOfTheBuild();
    }

    // The XML of a DICOMDIR through TDicomdir, into the work folder.
    std::string read(const std::string& dicomdirPath, uint32_t expectedExit = 0)
    {
        std::string xml = work.file(fs::path(dicomdirPath).filename().string() + ".xml");
        reader.SetDicomdirPath(dicomdirPath);
        reader.SetXmlPath(xml);
        EXPECT_EQ(reader.ReadDicomdir(), expectedExit) << dicomdirPath;
        return xml;
    }

    static int count(const std::string& xml, const std::string& element)
    {
        return std::stoi(xpath(xml, "count(//" + element + ")"));
    }

    // The number of active records of a type, as dcmdump lists the DICOMDIR.
    static int records(const std::string& dicomdir, const std::string& type)
    {
        auto types = kxtest::recordValues(dicomdir, "0004,1430");
        return static_cast<int>(std::count(types.begin(), types.end(), type));
    }

    kxtest::TempDir work;
    TDicomdir reader;
};

TEST_F(DicomdirReaderTest, EveryRecordOfEveryEncodingAndOrderBecomesAnElement)
{
    const std::string original = read(dicomdirFixture("pydicom/DICOMDIR"));
    for (const char* variant : {"DICOMDIR", "DICOMDIR-bigEnd", "DICOMDIR-implicit", "DICOMDIR-reordered",
                                "DICOMDIR-nooffset"}) {
        const std::string dicomdir = dicomdirFixture(std::string("pydicom/") + variant);
        const std::string xml = read(dicomdir);
        EXPECT_EQ(count(xml, "patient"), records(dicomdir, "PATIENT")) << variant;
        EXPECT_EQ(count(xml, "study"), records(dicomdir, "STUDY")) << variant;
        EXPECT_EQ(count(xml, "series"), records(dicomdir, "SERIES")) << variant;
        EXPECT_EQ(count(xml, "image"), records(dicomdir, "IMAGE")) << variant;
        EXPECT_EQ(count(xml, "patient/study/series/image"), records(dicomdir, "IMAGE")) << variant;
        // The tree comes from the record links, not from the order or the encoding of the file.
        EXPECT_EQ(kxtest::readFile(xml), kxtest::readFile(original)) << variant;
    }
    EXPECT_EQ(count(original, "patient"), 2);
    EXPECT_EQ(count(original, "image"), 31);
}

TEST_F(DicomdirReaderTest, WritesTheValuesOfEachLevelInUtf8)
{
    const std::string xml = read(dicomdirFixture("made/DICOMDIR"));
    struct Case {
        const char* expression;
        const char* want;
    };
    for (const Case& c : std::initializer_list<Case>{
             {"string(/dicomdir/patient[1]/@patient_name)", "CompressedSamples^CT1"},
             {"string(/dicomdir/patient[1]/@patient_id)", "1CT1"},
             {"string(/dicomdir/patient[2]/@id)", "2"},
             {"string(//patient[2]/study/series/image)", "SUB/IM0002"},
             {"string(//patient[3]/study/@date)", "20240102"},
             {"string(//patient[3]/study/@time)", "101500"},
             {"string(//patient[3]/study/series/@modality)", "SR"},
             {"string(//patient[3]/study/series/@series_number)", "1"},
             {"string(//patient[3]/study/series/structuredreport/@instance_number)", "1"},
             {"string(//patient[3]/study/series/structuredreport)", "SR0001"},
             {"string(//patient[4]/@patient_name)", "M\u00fcller^J\u00f6rg"},
             {"string(//patient[4]/study/@description)", "Th\u00e9 study"},
             {"string(//patient[4]/study/series/image/@image_number)", "1"},
             {"string(//patient[4]/study/series/image/@id)", "1"},
         })
        EXPECT_EQ(xpath(xml, c.expression), c.want) << c.expression;
    EXPECT_EQ(count(xml, "structuredreport"), 1);
}

// Records in ISO_IR 13, whose own text reads the byte 0x5C as a Yen sign: the file ID's backslashes and the
// other values of the default repertoire (dates, codes, numbers) are read as they stand; only the texts of
// people and descriptions go through the set.
TEST_F(DicomdirReaderTest, FileIdsAndCodedValuesAreReadAsTheyStandInEveryCharacterSet)
{
    const std::string xml = read(dicomdirFixture("jis/DICOMDIR"));
    struct Case {
        const char* expression;
        const char* want;
    };
    for (const Case& c : std::initializer_list<Case>{
             {"string(//image)", "PT000000/ST000000/SE000000/IM000000"},
             {"string(//patient/@patient_name)", "Yamada^Tar\uff73"},
             {"string(//patient/@patient_id)", "1CT1"},
             {"string(//study/@date)", "20040119"},
             {"string(//series/@modality)", "CT"},
         })
        EXPECT_EQ(xpath(xml, c.expression), c.want) << c.expression;
    EXPECT_TRUE(fs::is_regular_file(dicomdirFixture("jis/") + xpath(xml, "string(//image)")));
}

TEST_F(DicomdirReaderTest, HostileFileIdsAndInactiveRecordsAreLeftOut)
{
    const std::string xml = read(dicomdirFixture("tampered/DICOMDIR"));
    // Of the 31 images, one has "..\..\X", two an absolute ID and one is no longer in use.
    EXPECT_EQ(count(xml, "image"), 27);
    EXPECT_EQ(count(xml, "image[starts-with(., '/') or contains(., '..') or contains(., 'ETC')]"), 0);
    EXPECT_NE(std::find_if(reader.Output().begin(), reader.Output().end(),
                           [](const std::string& l) { return l.find("../../X") != std::string::npos; }),
              reader.Output().end());

    // Links that run in a circle end where a record comes again.
    const std::string loop = read(dicomdirFixture("tampered/loop/DICOMDIR"));
    EXPECT_EQ(count(loop, "patient"), 2);
    EXPECT_EQ(count(loop, "image"), 31);
}

TEST_F(DicomdirReaderTest, ImagesAreNumberedFromOneInEachSeriesWhateverTheirInstanceNumbers)
{
    // pydicom's DICOMDIR: a series of four images with Instance Numbers 18, 180, 181 and 182.
    const std::string xml = read(dicomdirFixture("pydicom/DICOMDIR"));
    EXPECT_EQ(xpath(xml, "string(//patient[1]/study[2]/series[1]/image[1]/@image_number)"), "1");
    EXPECT_EQ(xpath(xml, "string(//patient[1]/study[2]/series[1]/image[4]/@image_number)"), "4");
    EXPECT_EQ(count(xml, "image[@image_number != count(preceding-sibling::image) + 1]"), 0);
}

TEST_F(DicomdirReaderTest, AFileThatIsNotADicomdirGivesNoXml)
{
    // The damaged one makes dcmdata throw while it reads.
    for (const std::string& input : {dicomdirFixture("src/notdicom"), dicomdirFixture("src/ct.dcm"),
                                     dicomdirFixture("tampered/badtype/DICOMDIR"), work.file("missing"), work.path()}) {
        const std::string xml = work.file("out.xml");
        kxtest::writeFile(xml, "<dicomdir><patient id=\"1\"/></dicomdir>"); // an older XML goes first
        reader.SetDicomdirPath(input);
        reader.SetXmlPath(xml);
        EXPECT_EQ(reader.ReadDicomdir(), 2u) << input;
        EXPECT_FALSE(fs::exists(xml)) << input;
        ASSERT_FALSE(reader.Output().empty()) << input;
        EXPECT_NE(reader.Output().front().find("E: "), std::string::npos) << input;
    }
}

TEST_F(DicomdirReaderTest, TheXmlGoesBesideTheDicomdirUnlessAPathIsGiven)
{
    const std::string dicomdir = work.file("DICOMDIR");
    fs::copy_file(dicomdirFixture("made/DICOMDIR"), dicomdir);
    reader.SetDicomdirPath(dicomdir);
    EXPECT_EQ(reader.ReadDicomdir(), 0u);
    EXPECT_EQ(reader.XmlPath(), dicomdir + ".xml");
    EXPECT_EQ(count(dicomdir + ".xml", "patient"), 4);
    const std::string line = QuoteCommandLine({FindProgram("dcmdirreader"), dicomdir, dicomdir + ".xml"});
    EXPECT_EQ(reader.CommandLine(), line);
    auto log = logLines();
    EXPECT_NE(std::find(log.begin(), log.end(), line), log.end());
}

} // namespace
