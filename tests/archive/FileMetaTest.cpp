// Values read from a file's meta information without reading the rest of the file.
#include "archive/core/FileMeta.h"

#include "tests/common/TestSupport.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// An explicit VR little endian element of group 0002; `longLength`: the length takes four bytes after two
// reserved ones.
std::string element(uint16_t element, const std::string& vr, const std::string& value, bool longLength)
{
    std::string bytes{'\x02', '\x00', static_cast<char>(element & 0xFF), static_cast<char>(element >> 8)};
    bytes += vr;
    const auto length = static_cast<uint32_t>(value.size());
    if (longLength)
        bytes += std::string{'\0', '\0', static_cast<char>(length & 0xFF), static_cast<char>(length >> 8), '\0', '\0'};
    else
        bytes += std::string{static_cast<char>(length & 0xFF), static_cast<char>(length >> 8)};
    return bytes + value;
}

} // namespace

TEST(FileMeta, AValueAfterAnElementOfAnyLongLengthVrIsRead)
{
    kxtest::TempDir dir;
    for (const char* vr : {"UR", "UC", "UT", "OB", "OD", "OL", "OV", "SV", "UV"}) {
        const std::string meta = element(0x0010, "UI", std::string("1.2.840.10008.1.2.1") + '\0', false) +
                                 element(0x0026, vr, "http://pacs/", true) +
                                 element(0x0100, "UI", std::string("1.2.3") + '\0', false);
        const std::string file = dir.file(std::string(vr) + ".dcm");
        kxtest::writeFile(file, std::string(128, '\0') + "DICM" + meta);
        EXPECT_EQ(ReadFileMetaValue(file, DicomTag{0x0002, 0x0100}), "1.2.3") << vr;
        EXPECT_EQ(ReadTransferSyntaxUid(file), "1.2.840.10008.1.2.1") << vr;
    }
}
