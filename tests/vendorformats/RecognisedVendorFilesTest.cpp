// Vendor and stack files opened the way the image window opens them: ReadMedicalHeader recognises each by its
// content and its reader gives the same result as when called directly; the probes read them too.
#include "tests/vendorformats/VendorFiles.h"
#include "tests/vendorformats/VendorTestSupport.h"

#include <gtest/gtest.h>

#include <functional>

using namespace vendorfiles;
using vendortest::Fixture;

namespace {

// Compares two reads of one file field by field. std::tie groups the geometry and encoding fields,
// so one EXPECT covers them and a mismatch prints all of them.
void expectSameRead(const vendortest::Result& got, const vendortest::Result& want, const std::string& what)
{
    EXPECT_EQ(got.headerOk, want.headerOk) << what;
    EXPECT_EQ(got.imageOk, want.imageOk) << what;
    EXPECT_EQ(got.text, want.text) << what;
    EXPECT_EQ(got.fileName, want.fileName) << what;
    EXPECT_EQ(got.messages.texts(), want.messages.texts()) << what;
    const DICOMdata &g = got.data, &w = want.data;
    EXPECT_EQ(std::tie(g.XDim, g.YDim, g.ZDim, g.BitsAllocated, g.BitsStored, g.SamplesPerPixel, g.PlanarConfig,
                       g.Photometric, g.ImageStart, g.LittleEndian, g.ImageNumber, g.MosaicCols, g.MosaicRows,
                       g.GenesisCompressed, g.GenesisTablePos, g.ElscintCompressed),
              std::tie(w.XDim, w.YDim, w.ZDim, w.BitsAllocated, w.BitsStored, w.SamplesPerPixel, w.PlanarConfig,
                       w.Photometric, w.ImageStart, w.LittleEndian, w.ImageNumber, w.MosaicCols, w.MosaicRows,
                       w.GenesisCompressed, w.GenesisTablePos, w.ElscintCompressed))
        << what;
    // Voxel sizes are compared for exact equality, not within a tolerance.
    EXPECT_EQ(std::tie(g.XMm, g.YMm, g.ZMm), std::tie(w.XMm, w.YMm, w.ZMm)) << what;
    // ASSERT keeps the loop below from indexing past the shorter frame table.
    ASSERT_EQ(got.tables.Frames.FrameCount(), want.tables.Frames.FrameCount()) << what;
    for (int32_t k = 0; k < got.tables.Frames.FrameCount(); ++k)
        EXPECT_EQ(got.tables.Frames.Entries[k].Position, want.tables.Frames.Entries[k].Position) << what << " frame " << k + 1;
}

} // namespace

TEST(RecognisedVendorFiles, TheHeaderReaderHandsEachFileToItsReader)
{
    kxtest::TempDir dir;
    const Image16 ct{128, 128, RawSamples16(Fixture("ct.dcm.0.raw"))};
    const Image16 square{256, 256, Cycled(ct.samples, 256 * 256)};
    const std::vector<uint16_t> volume = RawSamples16(Fixture("vol16.dcm.0.raw"));
    // Files get the extensions of their formats. Some carry compression codes or extra records, so
    // those fields are compared too.
    Genesis(GenesisKind::LabelAt0, ct).save(dir.file("genesis0.img"));
    Genesis(GenesisKind::LabelAt3228, ct, {.compression = 3}).save(dir.file("genesis3228.img"));
    Genesis(GenesisKind::DatMr, ct).save(dir.file("genesis_dat.img"));
    Magnetom(square, {.matrix = 64}).save(dir.file("magnetom.ima"));
    Elscint(square, {.compression = 22}).save(dir.file("elscint.img"));
    Picker(square, {{"RCNFSIZ", "250"}, {"PATNAME", "DOE"}}).save(dir.file("picker.img"));
    BioRad(64, 48, 16, false, SampleBytes(volume, true), {"AXIS_2 001 0 0.25 microns"}).save(dir.file("stack.PIC"));
    ZeissLsm({64, 48, volume}, 3, 1e-6, 2e-6, 3e-6).save(dir.file("cells.lsm"));

    using Direct = std::function<vendortest::Result(const std::string&)>;
    // Binds vendortest::Read to one header reader, giving the direct call each case is compared
    // against.
    const Direct genesis = std::bind(vendortest::Read, ReadGenesisHeader, std::placeholders::_1);
    const Direct tiff = [](const std::string& p) { return vendortest::ReadTiff(p); };
    const std::vector<std::pair<std::string, Direct>> cases{
        {dir.file("genesis0.img"), genesis},
        {dir.file("genesis3228.img"), genesis},
        {dir.file("genesis_dat.img"), genesis},
        {dir.file("magnetom.ima"), std::bind(vendortest::Read, ReadMagnetomHeader, std::placeholders::_1)},
        {dir.file("elscint.img"), std::bind(vendortest::Read, ReadElscintHeader, std::placeholders::_1)},
        {dir.file("picker.img"), [](const std::string& p) { return vendortest::ReadPicker(p); }},
        {dir.file("stack.PIC"), std::bind(vendortest::Read, ReadBioRadHeader, std::placeholders::_1)},
        {dir.file("cells.lsm"), tiff},
        {Fixture("vol16_tiffcp_be.tif"), tiff},
        {Fixture("vol16_tifffile_le.tif"), tiff},
        {Fixture("rgb_tiffcp_planes.tif"), tiff},
        {Fixture("vol16_lzw.tif"), tiff},
    };
    for (const auto& [path, direct] : cases) {
        // The direct read is the reference; ReadMedicalHeader, reached through ReadMedical, must
        // give the same result.
        const vendortest::Result want = direct(path);
        EXPECT_FALSE(want.text.empty()) << path; // every file reached its reader
        expectSameRead(vendortest::ReadMedical(path), want, path);
    }
}

TEST(RecognisedVendorFiles, TheProbesReadAndDecodeAStack)
{
    kxtest::TempDir dir;
    const std::string stack = Fixture("vol16_tiffcp_be.tif");
    // Runs the header probe with --text on a big-endian 8-bit stack and checks its output for
    // whole lines.
    const auto header = kxtest::run({kxtest::binDir() + "/kx_readhdr", stack, "--text"});
    ASSERT_EQ(header.exitCode, 0) << header.err;
    for (const char* line : {"\nXDim=64\n", "\nYDim=48\n", "\nZDim=16\n", "\nBitsAllocated=8\n", "\nLittleEndian=0\n",
                             "\nHeaderOk=1\n", "\nImageOk=1\n", "\nFrameCount=16\n", "\nTIFF image\nXYZ dim:64/48/16\n"})
        EXPECT_NE(("\n" + header.out).find(line), std::string::npos) << line;

    // With frame argument "0" the probe must write all 16 slices one after another, as the
    // comparison below requires, and print "64 48 1 8".
    const auto decoded = kxtest::run({kxtest::binDir() + "/kx_decode", stack, "0", dir.file("all.raw")});
    ASSERT_EQ(decoded.exitCode, 0) << decoded.err;
    EXPECT_EQ(decoded.out, "64 48 1 8\n");
    std::string want;
    // The 16 reference slices are numbered 0 to 15 and are joined in that order.
    for (int k = 0; k < 16; ++k)
        want += PnmPixels(Fixture("ref." + std::to_string(k) + ".pgm"));
    // Comparing with == inside EXPECT_TRUE keeps a failure from printing both byte strings.
    EXPECT_TRUE(kxtest::readFile(dir.file("all.raw")) == want);
}
