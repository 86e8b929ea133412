// Analyze 7.5 files written by medcon from a CT image and a 16-slice volume, in both byte orders: the header
// gives the DICOM source's dimensions and spacing, and the samples of the image file are the source's.
#include "tests/vendorformats/VendorFiles.h"
#include "tests/vendorformats/VendorTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace vendorfiles;
using vendortest::Fixture;
using vendortest::ReadAnalyze;

namespace {

// Copies a fixture's bytes into the temporary folder under a new name and returns the copy's path,
// so a test can separate a header from its image file or change a copy without touching the shared
// fixture.
std::string copyInto(const kxtest::TempDir& dir, const std::string& fixture, const std::string& name)
{
    kxtest::writeFile(dir.file(name), kxtest::readFile(Fixture(fixture)));
    return dir.file(name);
}

} // namespace

// Each case reads the header through ReadAnalyze. It expects no messages, the source's dimensions
// and spacing, 16 bits and the file's byte order, and expects the pixel file to be the .img beside
// the .hdr.
TEST(AnalyzeReader, MedconFilesGiveTheSourceImage)
{
    struct Case {
        std::string name;
        int32_t littleEndian;
        int32_t x, y, z;
        double xMm, yMm, zMm; // the source's Pixel Spacing (columns, rows) and Slice Thickness
        std::string raw;
    };
    // Both byte orders of a source share one raw file of its samples, so a correct read must give
    // the same samples from either order.
    const Case cases[] = {
        {"ct_anlz_le", 1, 128, 128, 1, 0.661468, 0.661468, 5.0, "ct.dcm.0.raw"},
        {"ct_anlz_be", 0, 128, 128, 1, 0.661468, 0.661468, 5.0, "ct.dcm.0.raw"},
        {"vol16_anlz_le", 1, 64, 48, 16, 0.5, 0.75, 2.5, "vol16.dcm.0.raw"},
        {"vol16_anlz_be", 0, 64, 48, 16, 0.5, 0.75, 2.5, "vol16.dcm.0.raw"},
    };
    for (const Case& c : cases) {
        const auto r = ReadAnalyze(Fixture(c.name + ".hdr"));
        EXPECT_TRUE(r.returned) << c.name;
        EXPECT_TRUE(r.messages.messages.empty()) << c.name;
        vendortest::ExpectImage(r, {c.x, c.y, c.z, 16, 0, c.littleEndian}, c.name);
        EXPECT_EQ(r.fileName, Fixture(c.name + ".img")) << c.name;
        EXPECT_NEAR(r.data.XMm, c.xMm, 1e-6) << c.name;
        EXPECT_NEAR(r.data.YMm, c.yMm, 1e-6) << c.name;
        EXPECT_NEAR(r.data.ZMm, c.zMm, 1e-6) << c.name;
        EXPECT_EQ(r.data.PlanarConfig, 1) << c.name;
        EXPECT_FLOAT_EQ(r.data.Slope, 1.0f) << c.name;
        const std::vector<uint16_t> source = RawSamples16(Fixture(c.raw));
        // The samples are read from ImageStart in the order the header reported. If LittleEndian
        // were wrong, every sample would come back with its bytes swapped and the comparison would
        // fail.
        EXPECT_EQ(ReadSamples(r.fileName, r.data.ImageStart, source.size(), 16, r.data.LittleEndian == 1), source) << c.name;
    }
    // The header text joins its lines with carriage returns and prints the spacing with two
    // decimals, so 0.5 becomes 0.50.
    EXPECT_EQ(ReadAnalyze(Fixture("vol16_anlz_le.hdr")).text,
              "Analyze format\rXYZ dim:64/48/16\rXYZ mm:0.50/0.75/2.50\rBits per pixel: 16");
}

TEST(AnalyzeReader, NothingOfTheRecordReadBeforeRemains)
{
    vendortest::Result r;
    // These fields are ones an Analyze header does not set. Filling them first shows that the read
    // resets them: the flags to false, Intercept to 0, the patient name to empty and MosaicCols to
    // 1.
    r.data.ElscintCompressed = r.data.FloatData = r.data.Jpeg2000 = r.data.GenesisCompressed = true;
    r.data.Intercept = -1024;
    r.data.PatientName = "SOMEONE ELSE";
    r.data.MosaicCols = 4;
    r.fileName = Fixture("ct_anlz_le.hdr");
    ASSERT_TRUE(ReadAnalyzeHeader(r.headerOk, r.imageOk, r.text, r.fileName, r.data, r.messages));
    EXPECT_FALSE(r.data.ElscintCompressed || r.data.FloatData || r.data.Jpeg2000 || r.data.GenesisCompressed);
    EXPECT_FLOAT_EQ(r.data.Intercept, 0);
    EXPECT_EQ(r.data.PatientName, "");
    EXPECT_EQ(r.data.MosaicCols, 1);
}

TEST(AnalyzeReader, TheImageFileIsFoundWhateverItsCase)
{
    // The header is in lower case but its image file is in upper case, and the read must still
    // settle on CT_UPPER.IMG.
    const auto r = ReadAnalyze(Fixture("ct_upper.hdr"));
    EXPECT_TRUE(r.headerOk && r.imageOk);
    EXPECT_EQ(std::filesystem::path(r.fileName).filename(), "CT_UPPER.IMG");
}

TEST(AnalyzeReader, AMissingOrShortImageFileMakesTheImageUnusable)
{
    kxtest::TempDir dir;
    // With only the header copied, the header still reads. The image is unusable, fileName names
    // the .img that was looked for, and exactly one message is given.
    const std::string lone = copyInto(dir, "ct_anlz_le.hdr", "lone.hdr");
    auto r = ReadAnalyze(lone);
    EXPECT_TRUE(r.returned && r.headerOk);
    EXPECT_FALSE(r.imageOk);
    EXPECT_EQ(r.fileName, dir.file("lone.img"));
    EXPECT_EQ(r.messages.texts(), std::vector<std::string>{"Unable to find the image " + dir.file("lone.img")});

    // This image file is shorter than its header's dimensions need, so the read gives the
    // truncation message instead of the missing-file one.
    r = ReadAnalyze(Fixture("ct_cut.hdr"));
    EXPECT_TRUE(r.returned && r.headerOk);
    EXPECT_FALSE(r.imageOk);
    EXPECT_EQ(r.messages.texts(), std::vector<std::string>{"The file " + Fixture("ct_cut.img") +
                                                           " is too short for the image its header describes: it may be truncated."});
}

TEST(AnalyzeReader, HeadersThatAreNoAnalyzeAreRefused)
{
    kxtest::TempDir dir;
    const std::string path = dir.file("x.hdr");
    struct Case {
        std::string bytes;
        std::string message;
    };
    // Appending four bytes to a valid header gives 348 + 4 = 352 bytes, which is refused by its
    // size alone. 348 zero bytes have the right size and are still refused with the second
    // message.
    const Case cases[] = {
        {kxtest::readFile(Fixture("ct_anlz_le.hdr")) + "0000",
         "This header file is the wrong size to be in Analyze format. Required: 348  Selected:352"},
        {std::string(348, '\0'), "This software can not read this header file.The header file is not in Analyze format."},
    };
    for (const Case& c : cases) {
        kxtest::writeFile(path, c.bytes);
        const auto r = ReadAnalyze(path);
        EXPECT_FALSE(r.returned) << c.message;
        EXPECT_FALSE(r.headerOk || r.imageOk) << c.message;
        EXPECT_EQ(r.messages.texts(), std::vector<std::string>{c.message});
    }
    // A header that does not exist makes the read return false without any message.
    const auto r = ReadAnalyze(dir.file("missing.hdr"));
    EXPECT_FALSE(r.returned || r.headerOk || r.imageOk);
    EXPECT_TRUE(r.messages.messages.empty());
}

TEST(AnalyzeReader, MoreThanSixteenBitsAreRead_ButNotShown)
{
    kxtest::TempDir dir;
    // bitpix is a 16-bit field at offset 72. Its low byte is at 72 in little-endian and at 73 in
    // big-endian, so writing 32 there makes the field 32 in either order.
    for (const auto& [name, littleEndian] : {std::pair{"ct_anlz_le", true}, std::pair{"ct_anlz_be", false}}) {
        std::string bytes = kxtest::readFile(Fixture(std::string(name) + ".hdr"));
        bytes[littleEndian ? 72 : 73] = 32; // bitpix
        copyInto(dir, std::string(name) + ".img", "wide.img");
        kxtest::writeFile(dir.file("wide.hdr"), bytes);
        const auto r = ReadAnalyze(dir.file("wide.hdr"));
        EXPECT_TRUE(r.returned && r.headerOk) << name;
        EXPECT_FALSE(r.imageOk) << name;
        EXPECT_EQ(r.data.BitsAllocated, 32) << name;
        // The header and its text still read with 32 bits, but the image is refused with this
        // single message.
        EXPECT_EQ(r.messages.texts(), std::vector<std::string>{"This software can only read 8/16-bit Analyze images."}) << name;
        EXPECT_EQ(r.text, "Analyze format\rXYZ dim:128/128/1\rXYZ mm:0.66/0.66/5.00\rBits per pixel: 32") << name;
    }
}

TEST(AnalyzeReader, APairIsKnownByEitherNameWhateverItsCase)
{
    kxtest::TempDir dir;
    copyInto(dir, "ct_anlz_le.hdr", "wide.hdr");
    kxtest::writeFile(dir.file("wide.hdr"), kxtest::readFile(dir.file("wide.hdr")) + "0000"); // 352 bytes
    struct Case {
        std::string file;
        std::string header;
    };
    // A pair is found from either its .img or .hdr name, in any case. A DICOM file, the 352-byte
    // header copied above, and a name with no header beside it all give an empty string.
    for (const Case& c : {Case{Fixture("CT_UPPER.IMG"), Fixture("ct_upper.hdr")}, Case{Fixture("ct_anlz_be.img"), Fixture("ct_anlz_be.hdr")},
                          Case{Fixture("ct_anlz_be.hdr"), Fixture("ct_anlz_be.hdr")}, Case{Fixture("ct.dcm"), ""},
                          Case{dir.file("wide.img"), ""}, Case{dir.file("none.img"), ""}})
        EXPECT_EQ(FindAnalyzeHeader(c.file), c.header) << c.file;
}

TEST(AnalyzeReader, TheHeaderProbeReadsAPairThroughItsHeader)
{
    // The tool is given the .img name of the big-endian volume. It must find the header, print
    // FileName as that .img, and print the header text with line feeds in place of carriage
    // returns.
    const auto run = kxtest::run({kxtest::binDir() + "/kx_readhdr", Fixture("vol16_anlz_be.img"), "--text"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    for (const char* line : {"XDim=64\n", "YDim=48\n", "ZDim=16\n", "LittleEndian=0\n", "ImageStart=0\n", "HeaderOk=1\n",
                             "ImageOk=1\n", "Analyze format\nXYZ dim:64/48/16\nXYZ mm:0.50/0.75/2.50\nBits per pixel: 16\n"})
        EXPECT_NE(run.out.find(line), std::string::npos) << line;
    EXPECT_NE(run.out.find("FileName=" + Fixture("vol16_anlz_be.img") + "\n"), std::string::npos);
}

TEST(AnalyzeReader, TheDecodeProbeReadsAPairAsTheImageWindowDoes)
{
    // Either name of either byte order's pair gives every slice of the source, in the machine's order.
    kxtest::TempDir dir;
    struct Case { const char* file; const char* raw; const char* shape; };
    for (auto c : std::initializer_list<Case>{{"ct_anlz_le.hdr", "ct.dcm.0.raw", "128 128 1 16\n"},
                                              {"ct_anlz_be.img", "ct.dcm.0.raw", "128 128 1 16\n"},
                                              {"vol16_anlz_be.hdr", "vol16.dcm.0.raw", "64 48 1 16\n"}}) {
        // kx_decode is asked for frame 0. Its first output line is checked against the expected
        // shape, and the samples file it writes must equal the raw fixture byte for byte.
        const auto run =
            kxtest::run({kxtest::binDir() + "/kx_decode", Fixture(c.file), "0", dir.file("samples.raw")});
        ASSERT_EQ(run.exitCode, 0) << c.file << run.err;
        EXPECT_EQ(run.out, c.shape) << c.file;
        EXPECT_TRUE(kxtest::readFile(dir.file("samples.raw")) == kxtest::readFile(Fixture(c.raw))) << c.file;
    }
}
