// Headers in every character set, read as every reader of dcm2xml's XML reads them (header editor, archive
// import, organizer, converter, search), against pydicom's decoding of the same files.
#include "archive/core/DicomXml.h"
#include "frame/core/uDicomObject.h"
#include "platform/ProcessRunner.h"
#include "tests/archive/ArchiveTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <sstream>

namespace {

using kxtest::fixture;

std::string fromHex(const std::string& hex)
{
    std::string bytes;
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        bytes += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
    return bytes;
}

std::string trimmed(const std::string& text)
{
    const size_t first = text.find_first_not_of(' ');
    return first == std::string::npos ? std::string() : text.substr(first, text.find_last_not_of(' ') - first + 1);
}

// pydicom's values: file -> (tag, value) in header order.
std::map<std::string, std::vector<std::pair<std::string, std::string>>> pydicomValues()
{
    std::map<std::string, std::vector<std::pair<std::string, std::string>>> values;
    std::ifstream in(fixture("charset/reference.txt"));
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string file, tag, hex;
        std::getline(fields, file, '\t');
        std::getline(fields, tag, '\t');
        std::getline(fields, hex, '\t');
        values[file].emplace_back(tag, fromHex(hex));
    }
    return values;
}

class DicomXmlCharset : public kxtest::ProgramFolderTest {
protected:
    std::vector<DicomXmlElement> read(const std::string& file, TDicomObject& dicom)
    {
        EXPECT_EQ(dicom.ConvertToXml(), 0u) << file;
        std::string error;
        auto elements = ReadDicomXmlElements(dicom.XmlFileName(), error);
        EXPECT_TRUE(elements) << file << ": " << error;
        return elements.value_or(std::vector<DicomXmlElement>{});
    }
};

TEST_F(DicomXmlCharset, EveryTextOfEverySetReadsAsPydicomReadsIt)
{
    const auto reference = pydicomValues();
    ASSERT_GE(reference.size(), 18u);
    for (const auto& [name, expected] : reference) {
        const std::string file = fixture("charset/" + name);
        TDicomObject dicom(file, nullptr);
        const std::vector<DicomXmlElement> elements = read(file, dicom);
        // The n-th entry of a tag against pydicom's n-th value of it.
        std::map<std::string, size_t> seen;
        for (const auto& [tag, want] : expected) {
            size_t n = seen[tag]++;
            auto it = std::find_if(elements.begin(), elements.end(), [&](const DicomXmlElement& e) {
                return e.tag == tag && n-- == 0;
            });
            ASSERT_NE(it, elements.end()) << name << " " << tag;
            EXPECT_EQ(trimmed(it->value), want) << name << " " << tag;
        }
    }
}

TEST_F(DicomXmlCharset, AFileWithoutASetReadsItsBytesAsLatin1AndListsOnlyWhatItHolds)
{
    const std::string file = fixture("charset/nolatin1.dcm");
    TDicomObject dicom(file, nullptr);
    const std::vector<DicomXmlElement> elements = read(file, dicom);
    EXPECT_EQ(FindDicomXmlValue(elements, "0010,0010"), "Müller^Jörg");
    EXPECT_EQ(FindDicomXmlValue(elements, "0008,1030"), "Thé study");
    EXPECT_EQ(FindDicomXmlValue(elements, "0008,0005"), std::nullopt); // the set dcm2xml was told to assume
    EXPECT_EQ(elements.size(), static_cast<size_t>(kxtest::xmlElementCount(dicom.XmlFileName())));
    // dcm2xml refused the file first; the second run assumed ISO 8859-1, and both are in the log, each with the
    // file its standard output went into.
    const std::string into = " > " + QuoteCommandLine({dicom.XmlFileName()});
    auto log = logLines();
    for (const std::string& line : {QuoteCommandLine({FindProgram("dcm2xml"), file}) + into,
             QuoteCommandLine({FindProgram("dcm2xml"), "+Ca", "latin-1", file}) + into})
        EXPECT_NE(std::find(log.begin(), log.end(), line), log.end()) << line;
}

} // namespace
