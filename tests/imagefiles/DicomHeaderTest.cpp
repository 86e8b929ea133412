/*
 * Checks the DICOM header reader against fixture files: each test reads a file through
 * dicomtest::read (or readInto with preset host fields) and compares the returned DICOMdata
 * fields, the frame and palette tables, the header text and the messages with known values.
 * Compressed files are checked byte for byte against the fragments dcmdump wrote out beside them,
 * through expectFramesMatchDcmdump. Variants of the explicit little-endian CT are made in a
 * temporary directory by running dcmodify on a copy, so each row of a table can change one or two
 * elements. A few tests call ResetDicomData and DescribeElement directly.
 */
#include "imagefiles/dicom.h"
#include "imagefiles/dicom_descriptions.h"
#include "tests/common/TestSupport.h"
#include "tests/imagefiles/DicomTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <sstream>

using dicomtest::file;
using dicomtest::read;

namespace {

// Signed 64-bit so it compares with ImageStart without mixing signs; a native 128 x 128 16-bit
// image must start 32768 bytes before this size.
int64_t sizeOf(const std::string& path)
{
    return static_cast<int64_t>(std::filesystem::file_size(path));
}

// Each frame of the table holds, in the file, exactly the bytes dcmdump +W wrote for that item
// (fragments/NAME.N.raw, item 0 being the basic offset table).
void expectFramesMatchDcmdump(const dicomtest::Header& h, const std::string& path, const std::string& dumped)
{
    // The whole file is read once; frames are numbered from 1 in the fragment file names but
    // indexed from 0 in Entries, hence k - 1.
    const std::string bytes = kxtest::readFile(path);
    for (int k = 1; k <= h.tables.Frames.FrameCount(); ++k) {
        const FrameEntry& e = h.tables.Frames.Entries[k - 1];
        const std::string want = kxtest::readFile(file("fragments/" + dumped + "." + std::to_string(k) + ".raw"));
        // The bound is checked first so compare below never starts past the file; a failing ASSERT
        // returns from this helper, so the later frames of that file go unchecked.
        ASSERT_LE(e.Position + e.Size, static_cast<int64_t>(bytes.size())) << path << " frame " << k;
        // The size is checked on its own so a length mismatch reports both numbers instead of a
        // bare byte inequality.
        EXPECT_EQ(e.Size, static_cast<int64_t>(want.size())) << path << " frame " << k;
        EXPECT_TRUE(bytes.compare(e.Position, e.Size, want) == 0) << path << " frame " << k << " at " << e.Position;
    }
}

// A copy of the explicit little-endian CT with elements inserted or replaced by dcmodify.
std::string modifiedCt(const kxtest::TempDir& dir, const std::string& name, std::initializer_list<std::string> inserts)
{
    const std::string path = dir.file(name);
    // Overwriting lets the same name be copied again; the source is always the untouched explicit
    // little-endian CT, so earlier rows never leak into later ones.
    std::filesystem::copy_file(file("ct_explicit_le.dcm"), path, std::filesystem::copy_options::overwrite_existing);
    // "-nb" keeps dcmodify from leaving a backup beside the copy; each insert becomes a "-i"
    // option followed by its "(gggg,eeee)=value" text.
    std::vector<std::string> argv{"dcmodify", "-nb"};
    for (const std::string& i : inserts) {
        argv.push_back("-i");
        argv.push_back(i);
    }
    argv.push_back(path);
    const kxtest::CommandResult r = kxtest::run(argv);
    // EXPECT rather than ASSERT, so the path is still returned when dcmodify fails and the
    // caller's checks then run on the copy as it stands.
    EXPECT_EQ(r.exitCode, 0) << r.err;
    return path;
}

// Splits the header text on '\r', its line separator; a trailing '\r' yields no empty last line,
// since getline stops at the end of the stream.
std::vector<std::string> lines(const std::string& text)
{
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line, '\r');)
        out.push_back(line);
    return out;
}

} // namespace

TEST(DicomHeader, OneImageReadsAlikeInEverySyntax)
{
    // Each row names one codec; the five compression flags below are each compared with codec ==
    // X, so a compressed row expects exactly one flag set and a Native row expects none.
    enum Codec { Native, Rle, LosslessJpeg, LossyJpeg, Jpeg2000Lossless, Jpeg2000 };
    struct Row {
        const char* file;
        int littleEndian;
        Codec codec;
        float slope, intercept;
        int center, width;
        int bits;
        double spacing, sliceMm;
    };
    // The CT source carries a window of 40.5/401.5 (rounding to 40/402) and a rescale of 0.5/-1024; medcon's
    // ACR-NEMA writer drops both, img2dcm starts from an 8-bit picture of the CT.
    const Row rows[] = {
        {"ct_explicit_le.dcm", 1, Native, 0.5f, -1024, 40, 402, 16, 0.661468, 5},
        {"ct_implicit_le.dcm", 1, Native, 0.5f, -1024, 40, 402, 16, 0.661468, 5},
        {"ct_explicit_be.dcm", 0, Native, 0.5f, -1024, 40, 402, 16, 0.661468, 5},
        {"ct_acr_implicit_le.dcm", 1, Native, 0.5f, -1024, 40, 402, 16, 0.661468, 5},
        {"ct_acr_explicit_be.dcm", 0, Native, 0.5f, -1024, 40, 402, 16, 0.661468, 5},
        {"ct_medcon_le.ima", 1, Native, 1, 0, 0, 0, 16, 0.661468, 5},
        {"ct_medcon_be.ima", 0, Native, 1, 0, 0, 0, 16, 0.661468, 5},
        {"ct_ge_private.dcm", 0, Native, 0.5f, -1024, 40, 402, 16, 0.661468, 5},
        {"ct_jpeg_sv1.dcm", 1, LosslessJpeg, 0.5f, -1024, 40, 402, 16, 0.661468, 5},
        {"ct_jpeg_lossless.dcm", 1, LosslessJpeg, 0.5f, -1024, 40, 402, 16, 0.661468, 5},
        {"ct_rle.dcm", 1, Rle, 0.5f, -1024, 40, 402, 16, 0.661468, 5},
        {"ct_j2k.dcm", 1, Jpeg2000Lossless, 0.5f, -1024, 40, 402, 16, 0.661468, 5},
        {"ct_j2k_lossy.dcm", 1, Jpeg2000, 0.5f, -1024, 40, 402, 16, 0.661468, 5},
        {"ct_img2dcm.dcm", 1, LossyJpeg, 1, 0, 0, 0, 8, 1, 1},
    };
    // SCOPED_TRACE puts the file name into every failure inside the loop.
    for (const Row& r : rows) {
        SCOPED_TRACE(r.file);
        const std::string path = file(r.file);
        const auto h = read(path);
        const DICOMdata& d = h.data;
        EXPECT_TRUE(h.headerOk);
        EXPECT_TRUE(h.imageOk);
        EXPECT_TRUE(h.messages.messages.empty());
        EXPECT_EQ(d.XDim, 128);
        EXPECT_EQ(d.YDim, 128);
        EXPECT_EQ(d.ZDim, 1);
        EXPECT_EQ(d.SamplesPerPixel, 1);
        EXPECT_EQ(d.Photometric, 2);
        EXPECT_EQ(d.BitsAllocated, r.bits);
        EXPECT_EQ(d.BitsStored, r.bits);
        EXPECT_EQ(d.LittleEndian, r.littleEndian);
        EXPECT_EQ(d.RLE, r.codec == Rle);
        EXPECT_EQ(d.LosslessJpeg, r.codec == LosslessJpeg);
        EXPECT_EQ(d.LossyJpeg, r.codec == LossyJpeg);
        EXPECT_EQ(d.Jpeg2000Lossless, r.codec == Jpeg2000Lossless);
        EXPECT_EQ(d.Jpeg2000, r.codec == Jpeg2000);
        EXPECT_FLOAT_EQ(d.Slope, r.slope);
        EXPECT_FLOAT_EQ(d.Intercept, r.intercept);
        EXPECT_EQ(d.WindowCenter, r.center);
        EXPECT_EQ(d.WindowWidth, r.width);
        EXPECT_DOUBLE_EQ(d.XMm, r.spacing);
        EXPECT_DOUBLE_EQ(d.YMm, r.spacing);
        EXPECT_DOUBLE_EQ(d.ZMm, r.sliceMm);
        // 128 * 128 * 16 / 8 = 32768 bytes for the 16-bit rows, 16384 for the 8-bit img2dcm row.
        const int64_t pixelBytes = 128 * 128 * r.bits / 8;
        if (r.codec == Native) {
            // The pixel data is the last element: the image starts that many bytes before the end.
            EXPECT_EQ(d.ImageStart, sizeOf(path) - pixelBytes);
            EXPECT_EQ(d.ImageBytes, pixelBytes);
            // A native image has no frame table: its pixels are addressed by ImageStart and
            // ImageBytes alone.
            EXPECT_EQ(h.tables.Frames.FrameCount(), 0);
        } else {
            // The walk stops after the sequence delimiter that ends the file.
            EXPECT_EQ(d.ImageStart, sizeOf(path));
            // ASSERT because Entries[0] is read below and would be out of range without a frame.
            ASSERT_EQ(h.tables.Frames.FrameCount(), 1);
            expectFramesMatchDcmdump(h, path, r.file);
            // The single compressed frame's place and length are also exposed as CompressedStart
            // and CompressedSize, and must agree with the table.
            EXPECT_EQ(d.CompressedStart, h.tables.Frames.Entries[0].Position);
            EXPECT_EQ(d.CompressedSize, h.tables.Frames.Entries[0].Size);
        }
    }
}

TEST(DicomHeader, EveryFragmentIsAFrameAtItsPlaceInTheFile)
{
    struct Row { const char* file; const char* dumped; int zDim; };
    // "dumped" names the fragment files to compare with, so the file that claims 50 frames reuses
    // mf_jpeg's fragments.
    const Row rows[] = {
        {"mf_jpeg.dcm", "mf_jpeg.dcm", 10},
        {"mf_rle.dcm", "mf_rle.dcm", 10},
        {"mf_j2k.dcm", "mf_j2k.dcm", 10},
        {"mf_small_jpeg.dcm", "mf_small_jpeg.dcm", 10},       // fragments of 1024 bytes or less
        {"mf_jpeg_sequence.dcm", "mf_jpeg_sequence.dcm", 10}, // an item before the pixel data
        {"mf_jpeg_claims_50.dcm", "mf_jpeg.dcm", 50},         // more frames claimed than there are
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.file);
        const std::string path = file(r.file);
        const auto h = read(path);
        EXPECT_TRUE(h.headerOk);
        EXPECT_TRUE(h.imageOk);
        EXPECT_EQ(h.data.ZDim, r.zDim);
        // The table always holds the 10 fragments present, even where ZDim reports the 50 the
        // header claims.
        ASSERT_EQ(h.tables.Frames.FrameCount(), 10);
        expectFramesMatchDcmdump(h, path, r.dumped);
    }
}

TEST(DicomHeader, AFragmentLengthThatSpellsAValueRepresentationStaysALength)
{
    // The fragment is 0x5344 bytes long: its length field reads "DS" as two characters.
    const std::string path = file("ct_jpeg_vr_length.dcm");
    const auto h = read(path);
    EXPECT_TRUE(h.headerOk);
    ASSERT_EQ(h.tables.Frames.FrameCount(), 1);
    const FrameEntry& e = h.tables.Frames.Entries[0];
    EXPECT_EQ(e.Size, 0x5344);
    // The bytes at the entry's place must equal the separately saved fragment, so the length was
    // not taken for a value representation.
    EXPECT_EQ(kxtest::readFile(path).substr(e.Position, e.Size), kxtest::readFile(file("ct_jpeg_vr_length.fragment")));
    // ImageStart at the end of the file shows the walk went on past the fragment to the final
    // delimiter.
    EXPECT_EQ(h.data.ImageStart, sizeOf(path));
}

TEST(DicomHeader, SiemensMosaicGivesItsTilesAndTimes)
{
    // Only headerOk is asserted; every other value is that of the mosaic fixture, with the
    // derivations given beside it.
    const auto h = read(file("mr_mosaic.dcm"));
    const DICOMdata& d = h.data;
    ASSERT_TRUE(h.headerOk);
    EXPECT_EQ(d.XDim, 360);
    EXPECT_EQ(d.MosaicCols, 5); // 360 / acquisition matrix 72
    EXPECT_EQ(d.MosaicRows, 5);
    EXPECT_DOUBLE_EQ(d.XMm, 3); // a Part 10 file keeps the spacing of its pixels
    EXPECT_DOUBLE_EQ(d.ZMm, 6.0000000136504); // the spacing between slices beats the thinner slices
    EXPECT_EQ(d.BitsStored, 16); // 12 rounds up
    EXPECT_TRUE(d.MinValuePresent);
    EXPECT_EQ(d.MaxValue, 1593);
    EXPECT_EQ(d.WindowCenter, 748);
    EXPECT_EQ(d.WindowWidth, 1579);
    EXPECT_FLOAT_EQ(d.RepetitionTime, 3100);
    EXPECT_FLOAT_EQ(d.EchoTime, 14);
    EXPECT_EQ(d.SeriesNumber, 3);
    EXPECT_EQ(d.ImageNumber, 51);
    EXPECT_EQ(d.SliceOrder, 2);
    EXPECT_EQ(d.AcquisitionTime, "131934:087500 "); // "131934.087500" and its padding space
    EXPECT_EQ(d.StudyDate, "20181218");
    EXPECT_EQ(d.PatientID, "crlab ");
}

TEST(DicomHeader, CompressedMosaicsKeepTheirFragment)
{
    // The Siemens CSA header (0029,1010) comes before the RLE pixel data and must not end the walk there.
    for (const char* name : {"mr_mosaic_rle.dcm", "mr_jpeg_extended.dcm"}) {
        SCOPED_TRACE(name);
        const std::string path = file(name);
        const auto h = read(path);
        EXPECT_TRUE(h.headerOk);
        EXPECT_EQ(h.data.MosaicCols, 5);
        // Exactly one fragment must be found, so the CSA header before the pixel data was walked
        // over rather than taken as image data.
        ASSERT_EQ(h.tables.Frames.FrameCount(), 1);
        expectFramesMatchDcmdump(h, path, name);
        EXPECT_EQ(h.data.CompressedStart, h.tables.Frames.Entries[0].Position);
        EXPECT_EQ(h.data.CompressedSize, h.tables.Frames.Entries[0].Size);
    }
}

TEST(DicomHeader, PaletteTablesHoldTheColoursLastEntryFirst)
{
    // The hot iron palette's descriptors say 256 entries of 8 bits: its data holds one entry a byte (as pydicom
    // gives the little-endian file's bytes), in either byte order of the file.
    for (const char* name : {"palette_hotiron.dcm", "palette_hotiron_be.dcm"}) {
        SCOPED_TRACE(name);
        const auto h = read(file(name));
        EXPECT_TRUE(h.headerOk);
        EXPECT_EQ(h.data.Photometric, 3);
        // Pointer arrays let one loop check the three channels with their names in the failure
        // messages.
        const std::vector<uint8_t>* tables[] = {&h.tables.Palettes.Red, &h.tables.Palettes.Green, &h.tables.Palettes.Blue};
        const PaletteDescriptor* descriptors[] = {&h.tables.Palettes.RedDescriptor, &h.tables.Palettes.GreenDescriptor,
                                                  &h.tables.Palettes.BlueDescriptor};
        const char* channels[] = {"red", "green", "blue"};
        for (int c = 0; c < 3; ++c) {
            EXPECT_EQ(descriptors[c]->Entries, 256) << channels[c];
            EXPECT_EQ(descriptors[c]->FirstMapped, 0) << channels[c];
            EXPECT_EQ(descriptors[c]->Bits, 8) << channels[c];
            const std::string entries = kxtest::readFile(file(std::string("palette_hotiron.") + channels[c] + ".raw"));
            const size_t n = entries.size();
            ASSERT_EQ(n, 256u);
            ASSERT_EQ(tables[c]->size(), n) << channels[c];
            // Entry i must equal raw byte n - 1 - i: the table holds the colours in reverse, so
            // entry 0 is raw byte 255 and entry 255 is raw byte 0.
            for (size_t i = 0; i < n; ++i)
                ASSERT_EQ((*tables[c])[i], uint8_t(entries[n - 1 - i])) << channels[c] << " entry " << i;
        }
    }
    // Without descriptors the entries are 16-bit words, shown by their high bytes.
    const auto three = read(file("palette_three.dcm"));
    // palette_three has no descriptors; its three 16-bit words per channel are kept as their high
    // bytes, in the order shown.
    EXPECT_EQ(three.tables.Palettes.Red, (std::vector<uint8_t>{30, 20, 10}));
    EXPECT_EQ(three.tables.Palettes.Green, (std::vector<uint8_t>{3, 2, 1}));
    EXPECT_EQ(three.tables.Palettes.Blue, (std::vector<uint8_t>{0x00, 0x80, 0xFF}));
    // The header text marks the red table as custom with its own line.
    EXPECT_NE(three.text.find("0028,1201,Red Table=Custom\r"), std::string::npos);

    // With readPalettes off the header still reads whole but the tables stay empty.
    const auto without = read(file("palette_three.dcm"), {.readPalettes = false});
    EXPECT_TRUE(without.headerOk);
    EXPECT_TRUE(without.tables.Palettes.Red.empty());
}

TEST(DicomHeader, SegmentedPalettesGiveTheirPlaceInTheFile)
{
    const auto h = read(file("palette_spring.dcm"));
    EXPECT_TRUE(h.headerOk);
    // The file holds one "position size" pair per channel, red, green, blue, in that order.
    std::ifstream in(file("palette_spring.segments")); // positions and lengths as pydicom found them
    int64_t pos[3], size[3];
    for (int c = 0; c < 3; ++c)
        in >> pos[c] >> size[c];
    EXPECT_EQ(h.data.RedSegmentPos, pos[0]);
    EXPECT_EQ(h.data.GreenSegmentPos, pos[1]);
    EXPECT_EQ(h.data.BlueSegmentPos, pos[2]);
    EXPECT_EQ(h.data.RedSegmentSize, size[0]);
    EXPECT_EQ(h.data.GreenSegmentSize, size[1]);
    EXPECT_EQ(h.data.BlueSegmentSize, size[2]);
    // The header text line for the red segment carries its file position in brackets and its
    // length after "=".
    EXPECT_NE(h.text.find("0028,1221,Color Palette [" + std::to_string(pos[0]) + "]=" + std::to_string(size[0]) + "\r"),
              std::string::npos);
}

TEST(DicomHeader, AnIconImageDoesNotReplaceTheImage)
{
    // One icon sequence of undefined and one of defined length; in both the main 128 x 128 16-bit
    // image must win and start 32768 bytes before the end.
    for (const char* name : {"ct_icon_undefined.dcm", "ct_icon_defined.dcm"}) {
        SCOPED_TRACE(name);
        const std::string path = file(name);
        const auto h = read(path);
        EXPECT_TRUE(h.headerOk);
        EXPECT_EQ(h.data.XDim, 128);
        EXPECT_EQ(h.data.YDim, 128);
        EXPECT_EQ(h.data.BitsAllocated, 16);
        EXPECT_EQ(h.data.ImageStart, sizeOf(path) - 128 * 128 * 2);
    }
}

TEST(DicomHeader, TransferSyntaxesThatCannotBeShown)
{
    // decodeCompressed false is the header-to-text export: it refuses the JPEG file without any
    // message.
    struct Row { const char* file; bool decodeCompressed; const char* message; };
    const Row rows[] = {
        {"ts_jpeg_without_process.dcm", true, "Unknown Transfer Syntax: JPEG?"},
        {"ts_unknown.dcm", true, "Unable to extract unknown data type: 6"},
        {"ct_jpeg_sv1.dcm", false, nullptr}, // the header-to-text export refuses JPEG quietly
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.file);
        const auto h = read(file(r.file), {.decodeCompressed = r.decodeCompressed});
        EXPECT_TRUE(h.headerOk); // the header text is still complete
        EXPECT_FALSE(h.imageOk);
        // A null message means no message at all is expected.
        EXPECT_EQ(h.messages.texts(), r.message ? std::vector<std::string>{r.message} : std::vector<std::string>{});
        EXPECT_EQ(h.tables.Frames.FrameCount(), 0);
        // The pixel representation line shows the header text was still written to its end.
        EXPECT_NE(h.text.find("0028,0103,Pixel Representation=1\r"), std::string::npos);
    }
}

TEST(DicomHeader, DecimalStringsAndWindowsFromTheHeader)
{
    kxtest::TempDir dir;
    struct Row {
        std::initializer_list<std::string> inserts;
        double xMm, yMm, zMm;
        float slope;
        int center;
        const char* message;
    };
    const Row rows[] = {
        {{"(0028,0030)=0.5"}, 0.5, 0.5, 5, 0.5f, 40, nullptr},          // one spacing serves both axes
        {{"(0028,0030)=0.5\\0.25"}, 0.25, 0.5, 5, 0.5f, 40, nullptr},
        {{"(0028,0030)=0.5\\1.2.3"}, 2.0, 0.5, 5, 0.5f, 40, "Unable to convert the string 1.2.3 to a real number"},
        {{"(0028,1053)=0"}, 0.661468, 0.661468, 5, 1, 40, nullptr},
        {{"(0028,1053)=-2"}, 0.661468, 0.661468, 5, 1, 40, nullptr},
        {{"(0028,1053)=2.5E1"}, 0.661468, 0.661468, 5, 25, 40, nullptr},
        {{"(0028,1050)=-2.5\\7"}, 0.661468, 0.661468, 5, 0.5f, -2, nullptr}, // halves go to the even neighbour
        {{"(0028,1050)=3.5"}, 0.661468, 0.661468, 5, 0.5f, 4, nullptr},
        {{"(0018,0050)=6"}, 0.661468, 0.661468, 6, 0.5f, 40, nullptr},      // thicker than the spacing 5
        {{"(0018,0050)=2"}, 0.661468, 0.661468, 5, 0.5f, 40, nullptr},
    };
    // Numbering the copies gives each row a file of its own in the temporary directory.
    int n = 0;
    for (const Row& r : rows) {
        const std::string path = modifiedCt(dir, "case" + std::to_string(++n) + ".dcm", r.inserts);
        // The first insert identifies the row in failure messages.
        SCOPED_TRACE(*r.inserts.begin());
        const auto h = read(path);
        EXPECT_TRUE(h.headerOk);
        EXPECT_DOUBLE_EQ(h.data.XMm, r.xMm);
        EXPECT_DOUBLE_EQ(h.data.YMm, r.yMm);
        EXPECT_DOUBLE_EQ(h.data.ZMm, r.zMm);
        EXPECT_FLOAT_EQ(h.data.Slope, r.slope);
        EXPECT_EQ(h.data.WindowCenter, r.center);
        EXPECT_EQ(h.messages.texts(), r.message ? std::vector<std::string>{r.message} : std::vector<std::string>{});
    }
}

TEST(DicomHeader, BitsOutsideEightTwelveAndSixteenRefuseTheImage)
{
    kxtest::TempDir dir;
    // The two texts differ in wording ("only reads" and "can only read"), so the expected text
    // tells which of the two checks refused the file.
    const std::string allocates = "This software only reads 8, 12 and 16 bit DICOM files. This file allocates 32 bits per voxel.";
    const std::string stores = "This software can only read 8, 12 and 16 bit DICOM files. This file stores 32 bits per voxel.";
    struct Row { std::initializer_list<std::string> inserts; std::string message; };
    const Row rows[] = {
        {{"(0028,0100)=32"}, allocates},
        {{"(0028,0101)=32"}, stores},
        {{"(0028,0100)=32", "(0028,0101)=32"}, allocates}, // one message per file
    };
    int n = 0;
    for (const Row& r : rows) {
        SCOPED_TRACE(r.message);
        const auto h = read(modifiedCt(dir, "bits" + std::to_string(++n) + ".dcm", r.inserts));
        EXPECT_TRUE(h.headerOk);
        EXPECT_FALSE(h.imageOk);
        EXPECT_EQ(h.messages.texts(), std::vector<std::string>{r.message});
    }
}

TEST(DicomHeader, AFileWithoutRowsOrColumnsGivesNoImage)
{
    // The reader's defaults of 1 x 1 would show a picture of one pixel where the file gives no size.
    kxtest::TempDir dir;
    const std::string noSize =
        "The file gives no image size: its Rows (0028,0010) or Columns (0028,0011) are missing or 0.";
    struct Row { std::vector<std::string> changes; bool imageOk; };
    // The first row, with no changes, is the control that must still give an image; "-ea" erases
    // an element and "-m" modifies one.
    const Row rows[] = {
        {{}, true},
        {{"-ea", "(0028,0010)", "-ea", "(0028,0011)"}, false},
        {{"-ea", "(0028,0010)"}, false},
        {{"-ea", "(0028,0011)"}, false},
        {{"-m", "(0028,0010)=0"}, false},
    };
    int n = 0;
    for (const Row& r : rows) {
        const std::string path = dir.file("size" + std::to_string(++n) + ".dcm");
        // copy_file without overwrite: each name is new in this test's own directory.
        std::filesystem::copy_file(file("ct_explicit_le.dcm"), path);
        std::vector<std::string> argv{"dcmodify", "-nb"};
        argv.insert(argv.end(), r.changes.begin(), r.changes.end());
        argv.push_back(path);
        // ASSERT, since reading an unmodified copy would make the row's expectations meaningless.
        ASSERT_EQ(kxtest::run(argv).exitCode, 0);
        SCOPED_TRACE(path);
        const auto h = read(path);
        EXPECT_TRUE(h.headerOk); // the header text is whole all the same
        EXPECT_EQ(h.imageOk, r.imageOk);
        EXPECT_EQ(h.messages.texts(), r.imageOk ? std::vector<std::string>{} : std::vector<std::string>{noSize});
    }
}

TEST(DicomHeader, ByteSwappedBitsSwapTheImageDescription)
{
    // 16 bits read as 0x1000: rows, columns, samples and bits were all written in the other byte order.
    kxtest::TempDir dir;
    // Each value is the byte-swapped form of the real one: 32768 (0x8000) swaps to 128, 256 to 1,
    // 4096 to 16.
    const auto h = read(modifiedCt(dir, "swapped.dcm",
                                   {"(0028,0010)=32768", "(0028,0011)=32768", "(0028,0002)=256", "(0028,0100)=4096",
                                    "(0028,0101)=4096"}));
    EXPECT_TRUE(h.headerOk);
    EXPECT_TRUE(h.imageOk);
    EXPECT_EQ(h.data.XDim, 128);
    EXPECT_EQ(h.data.YDim, 128);
    EXPECT_EQ(h.data.ZDim, 1);
    EXPECT_EQ(h.data.SamplesPerPixel, 1);
    EXPECT_EQ(h.data.BitsAllocated, 16);
    EXPECT_EQ(h.data.BitsStored, 16);
}

TEST(DicomHeader, HeaderTextHasOneLinePerElement)
{
    const auto h = read(file("ct_explicit_le.dcm"));
    // Lines are separated by '\r' only, and the text ends with one.
    EXPECT_EQ(h.text.find('\n'), std::string::npos);
    ASSERT_FALSE(h.text.empty());
    EXPECT_EQ(h.text.back(), '\r');
    for (const std::string& line : lines(h.text)) {
        // "GGGG,EEEE,Description=value", the tag in upper-case hexadecimal
        const bool tag = line.size() > 10 && line[4] == ',' && line[9] == ',' &&
                         std::all_of(line.begin(), line.begin() + 9, [](char c) {
                             return c == ',' || (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F');
                         });
        EXPECT_TRUE(tag && line.find('=', 10) != std::string::npos) << line;
    }
    for (const char* line : {
             "0002,0010,Transfer Syntax UID=1.2.840.10008.1.2.1.", // the padding NUL shows as "."
             "0008,0008,Image Type=ORIGINAL\\PRIMARY\\AXIAL",
             "0008,0032,Acquisition Time=112936",
             "0009,0010,?=GEMS.IDEN.01",
             "0010,0010,Patient's Name=CompressedSamples.CT1 ",
             "0018,0060,KVP [Peak KV]=120 ",
             "0020,0013,Image Number=1",
             "0028,0010,Rows=128",
             "0028,0030,Pixel Spacing=0.661468 0.661468 ",
             "0028,1050,Window Center=40.5",
             "0043,1027,?=/1.0.1", // a text of six characters
             "7FE0,0010,Pixel Data=32768",
         })
        EXPECT_NE(h.text.find(std::string("\r") + line + "\r"), std::string::npos) << line;

    const auto mf = read(file("mf_jpeg.dcm"));
    const FrameEntry& first = mf.tables.Frames.Entries.at(0);
    // A fragment's line carries its file position in brackets and its length after "=", the same
    // numbers as the first frame entry.
    EXPECT_NE(mf.text.find("FFFE,E000,Image Fragment [" + std::to_string(first.Position) + "]=" +
                           std::to_string(first.Size) + "\r"),
              std::string::npos);
    EXPECT_NE(mf.text.find("\rFFFE,E0DD,Sequence Delimiter=0\r"), std::string::npos);

    const auto acr = read(file("ct_medcon_be.ima"));
    // rfind(x, 0) == 0 tests that the text starts with x; the first line has no '\r' before it, so
    // it cannot be matched the way the other lines are.
    EXPECT_EQ(acr.text.rfind("0008,0000,Identifying Group Length=226\r", 0), 0u);
    for (const char* line : {"0028,0000,Image Presentation Group Length=138",
                             "7FE0,0000,Pixel Data Group Length=32776"})
        EXPECT_NE(acr.text.find(std::string("\r") + line + "\r"), std::string::npos) << line;
}

TEST(DicomHeader, ALargeHeaderTextIsCappedAndTheWalkGoesOn)
{
    const std::string path = file("ct_large_header.dcm");
    const auto h = read(path);
    const std::string cap = "Only showing the first 50000 characters of this LARGE header";
    ASSERT_GT(h.text.size(), cap.size());
    EXPECT_EQ(h.text.substr(h.text.size() - cap.size()), cap);
    // find returns the first occurrence; its being at the very end proves the cap text appears
    // only once.
    EXPECT_EQ(h.text.find(cap), h.text.size() - cap.size()); // once
    const std::string before = h.text.substr(0, h.text.size() - cap.size());
    EXPECT_GT(before.size(), 50000u);
    // The text goes past 50000 characters by the line that crossed the limit, then ends with that
    // line's '\r'.
    EXPECT_LT(before.size(), 50200u); // one line past the limit at most
    EXPECT_EQ(before.back(), '\r');
    EXPECT_TRUE(h.headerOk);
    // The walk went on after the cap and still found the pixel data 32768 bytes before the end.
    EXPECT_EQ(h.data.ImageStart, sizeOf(path) - 128 * 128 * 2);
}

TEST(DicomHeader, YbrFlagOfTheHostMakesYbr422Grey)
{
    const std::string path = file("pydicom/SC_ybr_full_422_uncompressed.dcm");
    // Read plainly, the file reports Photometric 4.
    EXPECT_EQ(read(path).data.Photometric, 4);
    // A header with YBRflag set beforehand, read with readInto, reports 2 instead and keeps the
    // flag.
    dicomtest::Header h;
    h.data.YBRflag = true;
    dicomtest::readInto(h, path);
    EXPECT_EQ(h.data.Photometric, 2);
    EXPECT_TRUE(h.data.YBRflag);
}

TEST(DicomHeader, ResetGivesDefaultsAndKeepsWhatTheHostOwns)
{
    DICOMdata d;
    d.XDim = d.YDim = d.ZDim = d.TDim = 7;
    d.XMm = d.YMm = d.ZMm = 3;
    d.Slope = 2;
    d.Intercept = 5;
    d.SamplesPerPixel = 3;
    d.Photometric = 4;
    d.BitsAllocated = d.BitsStored = 8;
    d.SliceOrder = 1;
    d.MosaicCols = d.MosaicRows = 4;
    d.LittleEndian = 1;
    d.LosslessJpeg = d.RLE = d.Jpeg2000 = true;
    d.PatientName = "X";
    d.ImageBytes = 1234;
    d.YBRflag = true;
    ReaderTables tables;
    tables.Frames.Entries = {{100, 10}};
    tables.Palettes.Red = tables.Palettes.Green = tables.Palettes.Blue = {1, 2};

    // Reset restores the reader's defaults but keeps ImageBytes, YBRflag and the frame table; only
    // the palettes are cleared.
    ResetDicomData(d, tables);
    EXPECT_EQ(d.XDim, 1);
    EXPECT_EQ(d.YDim, 1);
    EXPECT_EQ(d.ZDim, 1);
    EXPECT_EQ(d.TDim, 1);
    EXPECT_DOUBLE_EQ(d.XMm, 1.0);
    EXPECT_DOUBLE_EQ(d.ZMm, 1.0);
    EXPECT_FLOAT_EQ(d.Slope, 1.0f);
    EXPECT_FLOAT_EQ(d.Intercept, 0);
    EXPECT_EQ(d.SamplesPerPixel, 1);
    EXPECT_EQ(d.Photometric, 2);
    EXPECT_EQ(d.BitsAllocated, 16);
    EXPECT_EQ(d.BitsStored, 16);
    EXPECT_EQ(d.SliceOrder, 2);
    EXPECT_EQ(d.MosaicCols, 1);
    EXPECT_EQ(d.MosaicRows, 1);
    EXPECT_EQ(d.LittleEndian, 0);
    EXPECT_FALSE(d.LosslessJpeg || d.RLE || d.Jpeg2000);
    EXPECT_TRUE(d.PatientName.empty());
    EXPECT_EQ(d.ImageBytes, 1234);
    EXPECT_TRUE(d.YBRflag);
    EXPECT_TRUE(tables.Palettes.Red.empty() && tables.Palettes.Green.empty() && tables.Palettes.Blue.empty());
    EXPECT_EQ(tables.Frames.FrameCount(), 1);
}

TEST(DicomHeader, DescriptionsFallBackByGroup)
{
    struct Row { uint16_t group, element; const char* text; bool textKind; };
    // Rows as the table shows: a named element gives its name, an unknown element of a described
    // group gives "?", and groups without descriptions give a name for their whole group, except
    // for the odd groups.
    for (auto r : std::initializer_list<Row>{{0x0010, 0x0010, "Patient's Name", true},
                                             {0x0028, 0x0010, "Rows", false},
                                             {0x0028, 0x9999, "?", false},     // a described group: no fallback
                                             {0x0021, 0x0000, "?", false},
                                             {0x0009, 0x0000, "Group Length", false},
                                             {0x0009, 0x4000, "Comments", false},
                                             {0x6002, 0x3000, "Overlay", false},
                                             {0x6003, 0x3000, "?", false},    // odd groups are private
                                             {0x6020, 0x3000, "?", false},
                                             {0x4000, 0x1234, "Text", false}}) {
        // TextKind is true only for the patient's name among these rows.
        const ElementDescription d = DescribeElement(r.group, r.element);
        EXPECT_EQ(d.Text, r.text) << std::hex << r.group << "," << r.element;
        EXPECT_EQ(d.TextKind, r.textKind) << std::hex << r.group << "," << r.element;
    }
}

TEST(DicomHeader, TextsAreReadInTheCharacterSetTheFileDeclares)
{
    // pydicom wrote each name in the set its file declares; a file without a set is Latin-1. The name's "^"
    // becomes a space as every other mark does, and so does the space that pads a value to an even length; a
    // byte that is no UTF-8 becomes "?".
    struct Case {
        const char* file;
        const char* name;
        const char* id;
    };
    for (const Case& c : {Case{"names_latin1.dcm", "Müller Jürgen ", "ÄÖ123 "},
                          Case{"names_utf8.dcm", "Müller Jürgen ", "ÄÖ123 "},
                          Case{"names_cyrillic.dcm", "Иванов Иван ", "ЖЩ-7"},
                          Case{"names_undeclared.dcm", "Müller Jürgen ", "ÄÖ123 "},
                          Case{"names_broken.dcm", "Müller Jürgen ", "A?B "}}) {
        // Each name is read from a file that declares its own character set, or none; the expected
        // texts show the conversions.
        const dicomtest::Header h = read(kxtest::fixture(std::string("preview/") + c.file));
        EXPECT_TRUE(h.headerOk && h.imageOk) << c.file;
        EXPECT_EQ(h.data.PatientName, c.name) << c.file;
        EXPECT_EQ(h.data.PatientID, c.id) << c.file;
        EXPECT_EQ(h.data.StudyDate, "20240229") << c.file;
        // Undecodable bytes become "?" without any message.
        EXPECT_TRUE(h.messages.messages.empty()) << c.file;
    }
}

TEST(DicomHeader, ADeflatedFileNamesItsTransferSyntax)
{
    // No decoder reads a deflated file: the image is refused and the message names the transfer
    // syntax and its UID.
    const dicomtest::Header h = read(kxtest::fixture("preview/walk/b_deflated.dcm"));
    EXPECT_FALSE(h.imageOk);
    EXPECT_EQ(h.messages.texts(),
              std::vector<std::string>{"Unable to show this image: no decoder reads its transfer syntax Deflated "
                                       "Explicit VR Little Endian (1.2.840.10008.1.2.1.99)."});
}

TEST(DicomHeader, PixelRepresentationSaysWhetherSamplesAreSigned)
{
    // The signed JPEG 2000 CT reports 1 and the unsigned 16-bit grey file reports 0.
    EXPECT_EQ(read(kxtest::fixture("decoders/signedj2k_ct.dcm")).data.PixelRepresentation, 1);
    EXPECT_EQ(read(kxtest::fixture("decoders/j2k_opj_grey16.dcm")).data.PixelRepresentation, 0);
}
