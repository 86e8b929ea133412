// TIFF stacks from tiffcp (slices with a directory between them: read through the frame table) and from
// tifffile (slices that follow one another), in both byte orders, grey and colour: the samples at each
// slice's position are those of dcmj2pnm's PGM/PPM frames, or of the DICOM volume the stack was made from.
#include "tests/vendorformats/VendorFiles.h"
#include "tests/vendorformats/VendorTestSupport.h"

#include <gtest/gtest.h>

using namespace vendorfiles;
using vendortest::ExpectImage;
using vendortest::Fixture;
using vendortest::ReadTiff;

namespace {

// The exact message expected when scattered slices cannot be read without a slice table.
const std::string kNotContiguous = "TIFF Read Error: Image data is not stored contiguously. Solution: convert this "
                                   "image using Voxora's 'Convert TIFF/Zeiss to Analyze...' command [Import menu].";

// Reads count samples at a byte position, taking their width and byte order from the read header.
std::vector<uint16_t> sliceSamples(const std::string& path, int64_t position, size_t count, const DICOMdata& d)
{
    return ReadSamples(path, position, count, d.BitsAllocated, d.LittleEndian == 1);
}

// Builds the summary text the reader must give, with carriage returns between lines; mm is written
// as given, "1.00/1.00/1.00" by default. For example, a 64 x 48 x 16 stack of 8-bit single samples
// gives "TIFF image\rXYZ dim:64/48/16\rXYZ size [mm or micron]:1.00/1.00/1.00\rBits per
// sample/Samples per pixel: 8/1\rData offset:" followed by its start.
std::string stackText(const DICOMdata& d, std::string_view mm = "1.00/1.00/1.00")
{
    return "TIFF image\rXYZ dim:" + std::to_string(d.XDim) + "/" + std::to_string(d.YDim) + "/" + std::to_string(d.ZDim) +
           "\rXYZ size [mm or micron]:" + std::string(mm) + "\rBits per sample/Samples per pixel: " +
           std::to_string(d.BitsStored) + "/" + std::to_string(d.SamplesPerPixel) + "\rData offset:" +
           std::to_string(d.ImageStart);
}

// Reads a little-endian 32-bit value; bytes at to at + 3 must lie within b.
uint32_t littleLong(const std::string& b, int64_t at)
{
    return uint32_t(uint8_t(b[at])) | uint32_t(uint8_t(b[at + 1])) << 8 | uint32_t(uint8_t(b[at + 2])) << 16 |
           uint32_t(uint8_t(b[at + 3])) << 24;
}

// The offsets of the directories of a little-endian TIFF, in chain order.
std::vector<int64_t> directories(const std::string& b)
{
    std::vector<int64_t> out;
    // The first directory's offset sits at byte 4. Each directory holds a 2-byte entry count,
    // 12-byte entries, then the 4-byte offset of the next directory, and 0 ends the chain. A
    // directory at 8 with 10 entries has its next offset at 130.
    for (int64_t at = littleLong(b, 4); at != 0; at = littleLong(b, at + 2 + 12 * (uint8_t(b[at]) | uint8_t(b[at + 1]) << 8)))
        out.push_back(at);
    return out;
}

// Returns where a directory's next-directory field lies, not the value stored there.
int64_t nextPointer(const std::string& b, int64_t directory)
{
    return directory + 2 + 12 * (uint8_t(b[directory]) | uint8_t(b[directory + 1]) << 8);
}

} // namespace

TEST(TiffStackReader, TiffcpStacksAreReadThroughTheirSliceTable)
{
    struct Case {
        std::string file;
        int32_t littleEndian;
    };
    // Two byte orders and two more little-endian layouts; each must give 16 slices of 64 x 48 at 8
    // bits.
    for (const Case& c : {Case{"vol16_tiffcp_le.tif", 1}, Case{"vol16_tiffcp_be.tif", 0}, Case{"vol16_tiffcp_strips.tif", 1},
                          Case{"vol16_tiffcp_thumb.tif", 1}}) { // the thumbnail before the slices is skipped
        const std::string path = Fixture(c.file);
        const auto r = ReadTiff(path);
        EXPECT_TRUE(r.messages.messages.empty()) << c.file;
        ExpectImage(r, {64, 48, 16, 8, -1, c.littleEndian}, c.file);
        EXPECT_EQ(r.data.SamplesPerPixel, 1) << c.file;
        EXPECT_EQ(r.data.PlanarConfig, 0) << c.file;
        EXPECT_EQ(r.data.Photometric, 2) << c.file;
        EXPECT_EQ(r.text, stackText(r.data)) << c.file;
        ASSERT_EQ(r.tables.Frames.FrameCount(), 16) << c.file;
        // The first frame must start at ImageStart.
        EXPECT_EQ(r.tables.Frames.Entries[0].Position, r.data.ImageStart) << c.file;
        for (int k = 0; k < 16; ++k) {
            // Reference files count slices from 0, like the frame table's index; failures report
            // the slice from 1.
            const std::vector<uint16_t> want = ByteSamples(PnmPixels(Fixture("ref." + std::to_string(k) + ".pgm")));
            EXPECT_EQ(sliceSamples(path, r.tables.Frames.Entries[k].Position, want.size(), r.data), want)
                << c.file << " slice " << k + 1;
        }
    }
}

TEST(TiffStackReader, WithoutASliceTableScatteredSlicesAreRefused)
{
    // Passing false forbids a slice table, so slices stored apart cannot be described.
    const auto r = ReadTiff(Fixture("vol16_tiffcp_le.tif"), false);
    EXPECT_FALSE(r.headerOk);
    EXPECT_FALSE(r.imageOk);
    EXPECT_EQ(r.messages.texts(), std::vector<std::string>{kNotContiguous});
    EXPECT_EQ(r.tables.Frames.FrameCount(), 0);
    // ZDim is still set, although the read fails.
    EXPECT_EQ(r.data.ZDim, 16);
    EXPECT_EQ(r.text, stackText(r.data)); // written all the same
}

TEST(TiffStackReader, SlicesThatFollowOneAnotherNeedNoTable)
{
    const std::vector<uint16_t> volume = RawSamples16(Fixture("vol16.dcm.0.raw"));
    // These stacks store their slices back to back. They read the same with or without a slice
    // table and leave the frame table empty.
    for (const auto& [file, littleEndian] : {std::pair{"vol16_tifffile_le.tif", 1}, std::pair{"vol16_tifffile_be.tif", 0}}) {
        for (bool allowSliceTable : {false, true}) {
            const std::string path = Fixture(file);
            const auto r = ReadTiff(path, allowSliceTable);
            EXPECT_TRUE(r.messages.messages.empty()) << file;
            ExpectImage(r, {64, 48, 16, 16, -1, littleEndian}, file);
            EXPECT_EQ(r.tables.Frames.FrameCount(), 0) << file;
            EXPECT_EQ(r.data.Photometric, 2) << file;
            // Written with 2 and 4/3 samples per unit.
            EXPECT_DOUBLE_EQ(r.data.XMm, 0.5) << file;
            EXPECT_NEAR(r.data.YMm, 0.75, 1e-9) << file; // 4/3 as a rational of 32-bit integers
            EXPECT_EQ(r.text, stackText(r.data, "0.50/0.75/1.00")) << file;
            // The whole volume, 64 x 48 x 16 samples, is read in one go from ImageStart.
            EXPECT_EQ(sliceSamples(path, r.data.ImageStart, volume.size(), r.data), volume) << file;
        }
    }
}

TEST(TiffStackReader, ColourStacksWithSamplesTogetherOrInPlanes)
{
    // Planar 0 keeps the three samples of a pixel together; planar 1 stores each colour as its own
    // plane.
    for (const auto& [file, planar] : {std::pair{"rgb_tiffcp.tif", 0}, std::pair{"rgb_tiffcp_planes.tif", 1}}) {
        const std::string path = Fixture(file);
        const auto r = ReadTiff(path);
        ExpectImage(r, {100, 100, 2, 8, -1, 1}, file);
        EXPECT_EQ(r.data.SamplesPerPixel, 3) << file;
        EXPECT_EQ(r.data.PlanarConfig, planar) << file;
        ASSERT_EQ(r.tables.Frames.FrameCount(), 2) << file;
        for (int k = 0; k < 2; ++k) {
            const std::string rgb = PnmPixels(Fixture("rgbref." + std::to_string(k) + ".ppm"));
            std::string want = rgb;
            if (planar == 1) { // all red samples, then all green, then all blue
                // With n pixels per slice, sample c of pixel i moves to c * n + i. For the 100 x
                // 100 slices n is 10000, so the blue sample of pixel 5 goes to 20005.
                const size_t n = rgb.size() / 3;
                for (size_t i = 0; i < n; ++i)
                    for (size_t c = 0; c < 3; ++c)
                        want[c * n + i] = rgb[3 * i + c];
            }
            // The two slices of these stacks are found through the frame table.
            EXPECT_EQ(sliceSamples(path, r.tables.Frames.Entries[k].Position, want.size(), r.data), ByteSamples(want))
                << file << " slice " << k + 1;
        }
    }
}

TEST(TiffStackReader, CompressedStacksAreRefused)
{
    const auto r = ReadTiff(Fixture("vol16_lzw.tif"));
    EXPECT_FALSE(r.headerOk);
    EXPECT_FALSE(r.imageOk);
    EXPECT_EQ(r.messages.texts(),
              std::vector<std::string>{"TIFF Read Error: Image data is compressed. Currently only uncompressed data is supported."});
}

TEST(TiffStackReader, ZeissLsmGivesItsVoxelSizeInMicronsAndSkipsTheThumbnails)
{
    kxtest::TempDir dir;
    const std::vector<uint16_t> volume = RawSamples16(Fixture("vol16.dcm.0.raw"));
    // Voxel sizes are given in metres; the reader must report 0.2, 0.3 and 1.25 in XMm, YMm and
    // ZMm.
    ZeissLsm({64, 48, volume}, 4, 0.2e-6, 0.3e-6, 1.25e-6).save(dir.file("z.lsm"));
    const auto r = ReadTiff(dir.file("z.lsm"));
    EXPECT_TRUE(r.messages.messages.empty());
    ExpectImage(r, {64, 48, 4, 16, -1, 1}, "lsm");
    EXPECT_NEAR(r.data.XMm, 0.2, 1e-12);
    EXPECT_NEAR(r.data.YMm, 0.3, 1e-12);
    EXPECT_NEAR(r.data.ZMm, 1.25, 1e-12);
    EXPECT_EQ(r.text, stackText(r.data, "0.20/0.30/1.25"));
    // The thumbnail directory after each slice is not counted, so four slices give four frames.
    ASSERT_EQ(r.tables.Frames.FrameCount(), 4);
    const size_t slice = 64 * 48;
    for (int k = 0; k < 4; ++k)
        EXPECT_EQ(sliceSamples(dir.file("z.lsm"), r.tables.Frames.Entries[k].Position, slice, r.data),
                  std::vector<uint16_t>(volume.begin() + k * slice, volume.begin() + (k + 1) * slice))
            << "slice " << k + 1;
}

TEST(TiffStackReader, ADirectoryChainThatComesBackEndsWhereItLoops)
{
    kxtest::TempDir dir;
    const std::string original = kxtest::readFile(Fixture("vol16_tifffile_le.tif"));
    // The fixture's chain holds 16 directories, one per slice.
    const std::vector<int64_t> chain = directories(original);
    ASSERT_EQ(chain.size(), 16u);
    struct Case {
        std::string what;
        int64_t from;   // the directory whose next pointer is changed
        int64_t target; // where it now points
        int32_t slices;
    };
    // The read keeps each directory up to the one whose next pointer returns to a directory
    // already seen. Last to first keeps all 16, fifth to itself keeps 5, and third to second keeps
    // 3.
    for (const Case& c : {Case{"last to first", chain[15], chain[0], 16}, Case{"fifth to itself", chain[4], chain[4], 5},
                          Case{"third to second", chain[2], chain[1], 3}}) {
        // Overwrites only the next-directory field of c.from, in a copy of the fixture.
        Layout(original, true).u32(nextPointer(original, c.from), static_cast<uint32_t>(c.target)).save(dir.file("loop.tif"));
        const auto r = ReadTiff(dir.file("loop.tif"));
        EXPECT_TRUE(r.headerOk && r.imageOk) << c.what;
        EXPECT_EQ(r.data.ZDim, c.slices) << c.what;
    }
}

TEST(TiffStackReader, DirectoriesThatAreEmptyOrRunPastTheEndStopTheRead)
{
    kxtest::TempDir dir;
    const std::string original = kxtest::readFile(Fixture("vol16_tifffile_le.tif"));
    const int64_t second = directories(original)[1];
    // An entry count of 0 makes the directory empty. A count of 0xFFFF asks for 2 + 12 * 65535 =
    // 786422 bytes of entries.
    for (uint16_t count : {uint16_t{0}, uint16_t{0xFFFF}}) {
        Layout(original, true).u16(second, count).save(dir.file("bad.tif"));
        const auto r = ReadTiff(dir.file("bad.tif"));
        EXPECT_FALSE(r.headerOk) << count;
        EXPECT_FALSE(r.imageOk) << count;
        EXPECT_EQ(r.messages.texts(),
                  std::vector<std::string>{"TIFF Read Error: An image directory is empty or runs past the end of the file."})
            << count;
    }
}

TEST(TiffStackReader, WhiteIsZeroReadsAsMonochrome1)
{
    kxtest::TempDir dir;
    std::string bytes = kxtest::readFile(Fixture("vol16_tifffile_le.tif"));
    // Photometric (262), SHORT, one value: 1 becomes 0 in the first directory.
    const std::string entry("\x06\x01\x03\x00\x01\x00\x00\x00\x01\x00", 10);
    // find returns the first occurrence in the file.
    const size_t at = bytes.find(entry);
    ASSERT_NE(at, std::string::npos);
    // Byte 8 of the entry is the low byte of its value, which little-endian order puts first.
    bytes[at + 8] = 0;
    kxtest::writeFile(dir.file("white.tif"), bytes);
    const auto r = ReadTiff(dir.file("white.tif"));
    EXPECT_EQ(r.data.Photometric, 1);
}

TEST(TiffStackReader, FilesThatAreNoTiffAreLeftAlone)
{
    kxtest::TempDir dir;
    // Three inputs: a TIFF header with only 27 bytes in all, one with an unknown byte-order mark,
    // and one with a number other than 42 after the mark. None may be taken as a TIFF or produce a
    // message.
    for (const std::string& bytes : {std::string("II*\0\x08\0\0\0", 8) + std::string(19, '\0'), // 27 bytes
                                     std::string("XX*\0\x08\0\0\0", 8) + std::string(100, '\0'),
                                     std::string("II\x2b\0\x08\0\0\0", 8) + std::string(100, '\0')}) {
        kxtest::writeFile(dir.file("x.tif"), bytes);
        const auto r = ReadTiff(dir.file("x.tif"));
        EXPECT_FALSE(r.headerOk);
        EXPECT_FALSE(r.imageOk);
        EXPECT_TRUE(r.messages.messages.empty());
    }
}

TEST(TiffStackReader, AScatteredStackKeepsThePositionsOf6000Slices)
{
    kxtest::TempDir dir;
    // Each slice is a 4 x 4 block with every sample 9; there are enough samples for up to 6001
    // slices.
    const Image16 tiny{4, 4, std::vector<uint16_t>(16 * 6001, 9)};
    // A scattered stack may have at most 6000 slices. At 6001 the read fails with its own message,
    // yet ZDim is still set.
    for (int slices : {6000, 6001}) {
        ZeissLsm(tiny, slices, 1e-6, 1e-6, 1e-6).save(dir.file("many.lsm"));
        const auto r = ReadTiff(dir.file("many.lsm"));
        EXPECT_EQ(r.data.ZDim, slices);
        if (slices == 6000) {
            EXPECT_TRUE(r.headerOk && r.imageOk);
            EXPECT_EQ(r.tables.Frames.FrameCount(), 6000);
        } else {
            EXPECT_FALSE(r.headerOk || r.imageOk);
            EXPECT_EQ(r.tables.Frames.FrameCount(), 0);
            EXPECT_EQ(r.messages.texts(), std::vector<std::string>{"TIFF Read Error: Image data is not stored contiguously "
                                                                   "and the stack has more than 6000 slices."});
        }
    }
}

TEST(TiffStackReader, AnImageWithoutStripsIsRefused)
{
    kxtest::TempDir dir;
    std::string bytes = kxtest::readFile(Fixture("vol16_tifffile_le.tif"));
    // StripOffsets (273) of the first directory becomes tag 272, which the reader does not know.
    const int64_t first = directories(bytes)[0];
    // Walks the 12-byte entries of the first directory. Tag 273 is 0x0111, stored little-endian as
    // 0x11 0x01, and lowering its first byte to 0x10 gives 272.
    for (int64_t e = first + 2; e < nextPointer(bytes, first); e += 12)
        if (uint8_t(bytes[e]) == 0x11 && bytes[e + 1] == 0x01)
            bytes[e] = 0x10;
    kxtest::writeFile(dir.file("nostrips.tif"), bytes);
    const auto r = ReadTiff(dir.file("nostrips.tif"));
    EXPECT_FALSE(r.headerOk || r.imageOk);
    EXPECT_EQ(r.messages.texts(), std::vector<std::string>{"TIFF Read Error: The image has no strip offsets."});
}

TEST(TiffStackReader, DirectoriesSharingOneStripTableStopTheRead)
{
    kxtest::TempDir dir;
    // 300 directories of a 1 x 2000 image, all naming the same table of 2000 one-byte strips.
    const uint32_t strips = 2000, offsets = 100000, counts = offsets + 4 * strips, data = counts + 4 * strips;
    Layout l(true);
    l.text(0, "II").u16(2, 42).u32(4, 8);
    for (uint32_t i = 0; i < strips; ++i)
        l.u32(offsets + 4 * i, data + i).u32(counts + 4 * i, 1);
    l.text(data, std::string(strips, 'x'));
    // The fields give width 1, height 2000 and 8 bits, plus LONG tables of 2000 strip offsets and
    // byte counts: one strip per row.
    const std::vector<TiffField> fields{{256, 3, 1, 1}, {257, 3, 1, strips}, {258, 3, 1, 8}, {273, 4, strips, offsets},
                                        {279, 4, strips, counts}};
    // Directories of 66 bytes follow one another from byte 8, so the 300th starts at 19742, well
    // before the tables. Each points to the next, and the last points to 0.
    for (int64_t k = 0, at = 8; k < 300; ++k, at += TiffDirectoryBytes(fields.size()))
        PutTiffDirectory(l, at, fields, k < 299 ? static_cast<uint32_t>(at + TiffDirectoryBytes(fields.size())) : 0);
    l.save(dir.file("shared.tif"));
    const auto r = ReadTiff(dir.file("shared.tif"));
    EXPECT_FALSE(r.headerOk || r.imageOk);
    EXPECT_EQ(r.messages.texts(), std::vector<std::string>{"TIFF Read Error: The strip tables of this file are damaged."});
}
