// GE Genesis, Siemens Magnetom Vision, Elscint, Picker and BioRad PIC files written from their layouts with
// the samples of a real CT image (or of a 16-slice volume): each reader finds the dimensions, voxel size,
// byte order and data start the layout holds, and the samples read there are the source's.
#include "tests/vendorformats/VendorFiles.h"
#include "tests/vendorformats/VendorTestSupport.h"

#include <gtest/gtest.h>

#include <functional>

using namespace vendorfiles;
using vendortest::ExpectImage;
using vendortest::Read;

namespace {

// Each call reads the fixture again and returns its 128 × 128 16-bit samples as RawSamples16 reads
// them, little-endian.
Image16 ctImage()
{
    return {128, 128, RawSamples16(vendortest::Fixture("ct.dcm.0.raw"))};
}

// The CT's samples repeated over a larger square.
Image16 ctSquare(int32_t size)
{
    // Cycled repeats the 16384 CT samples to fill the square. For size 256 that gives 65536
    // samples, the CT four times over. The cast makes the product a size_t.
    return {size, size, Cycled(ctImage().samples, size_t(size) * size)};
}

// The samples are read back at the reader's own ImageStart, with its BitsAllocated and byte order.
// A wrong data start, sample width or byte order therefore makes the comparison with the source
// fail.
void expectSamples(const vendortest::Result& r, const std::string& path, const std::vector<uint16_t>& source,
                   const std::string& what)
{
    // A failing ASSERT returns only from this helper. The read-back is skipped when the reader
    // refused the header or the image, and the calling test goes on.
    ASSERT_TRUE(r.headerOk && r.imageOk) << what;
    EXPECT_EQ(ReadSamples(path, r.data.ImageStart, source.size(), r.data.BitsAllocated, r.data.LittleEndian == 1), source)
        << what;
}

// Gives the texts of all collected messages. Comparing this list whole also checks that a refusal
// produced exactly one message.
std::vector<std::string> messagesOf(const vendortest::Result& r)
{
    return r.messages.texts();
}

} // namespace

// ---- GE Genesis ----

TEST(GenesisReader, EveryLayoutGivesTheImageOfItsLabelAndImageHeader)
{
    kxtest::TempDir dir;
    const Image16 ct = ctImage();
    const GenesisValues v;
    // The reader keeps the zero bytes that pad the fixed-width name (25) and ID (13) fields, so
    // the expected text must hold them too.
    const std::string name = Padded(v.patientName, 25), id = Padded(v.patientId, 13);
    // The Z value 6.50 is thickness 5.00 plus gap 1.50.
    const std::string imageLines = "Image Number: 7\rSlice Thickness/Gap: 5.00/1.50\rXYZ dim: 128/128/1\rXYZ mm: 0.75/0.80/6.50";
    struct Case {
        GenesisKind kind;
        int64_t imageStart;
        std::string text;
    };
    // The DAT layouts add suite and patient lines, and the MR one adds timing, coil and sequence
    // lines. The older layout yields only the image lines, and its samples start at 8432 instead
    // of 8192.
    const Case cases[] = {
        {GenesisKind::LabelAt0, 8192,
         "GE Genesis Signa format\rPatient Name: " + name + "\rPatient ID: " + id + "\r" + imageLines},
        // Labels at 3228 and 3240: the image header is the one at 2186.
        {GenesisKind::LabelAt3228, 8192, "GE Genesis Signa format\r" + imageLines},
        {GenesisKind::LabelAt3240, 8192, "GE Genesis Signa format\r" + imageLines},
        {GenesisKind::DatMr, 8192,
         "GE Genesis Signa DAT tape format\rSuite: SU01\rPatient Name: " + name + "\rPatient ID: " + id +
             "\rTR[usec]: 500000\rTInvert[usec]: 150000\rTE[usec]: 20000\rNumber of echoes: 2\rEcho: 1\rNEX: 0.75\rCoil: " +
             Padded("HEAD", 17) + "\rSequence: " + Padded("SPIN ECHO", 33) + "\r" + imageLines},
        {GenesisKind::DatCt, 8192,
         "GE Genesis Signa DAT tape format\rSuite: SU01\rPatient Name: " + name + "\rPatient ID: " + id + "\r" + imageLines},
        {GenesisKind::Older8432, 8432, imageLines},
    };
    // Every case overwrites the same file, so each read sees only that case's layout.
    for (const Case& c : cases) {
        const std::string what = "label at " + std::to_string(GenesisLabel(c.kind));
        const std::string path = dir.file("genesis.img");
        Genesis(c.kind, ct, v).save(path);
        const auto r = Read(ReadGenesisHeader, path);
        EXPECT_TRUE(r.messages.messages.empty()) << what;
        ExpectImage(r, {128, 128, 1, 16, c.imageStart, 0}, what);
        EXPECT_EQ(r.data.ImageNumber, v.imageNumber) << what;
        EXPECT_DOUBLE_EQ(r.data.XMm, v.xMm) << what;
        EXPECT_DOUBLE_EQ(r.data.YMm, v.yMm) << what;
        // 5.0f + 1.5f gives 6.5, both exactly representable, so the double comparison is exact.
        EXPECT_DOUBLE_EQ(r.data.ZMm, double(v.thickness) + v.gap) << what;
        EXPECT_FALSE(r.data.GenesisCompressed) << what;
        // The whole header text is compared, which also fixes its order, separators and padding.
        EXPECT_EQ(r.text, c.text) << what;
        expectSamples(r, path, ct.samples, what);
    }
}

TEST(GenesisReader, WithoutAGapTheSliceDistanceIsTheThickness)
{
    kxtest::TempDir dir;
    GenesisValues v;
    // A negative gap is not subtracted: the slice distance stays at the thickness, 5.0, not 3.0.
    // The text still shows the raw -2.00.
    v.gap = -2.0f;
    Genesis(GenesisKind::LabelAt3240, ctImage(), v).save(dir.file("g.img"));
    const auto r = Read(ReadGenesisHeader, dir.file("g.img"));
    EXPECT_DOUBLE_EQ(r.data.ZMm, 5.0);
    EXPECT_NE(r.text.find("Slice Thickness/Gap: 5.00/-2.00"), std::string::npos);
}

TEST(GenesisReader, CompressionSetsTheDecoderFlagAndTheLineTable)
{
    kxtest::TempDir dir;
    struct Case {
        int32_t compression;
        bool compressed;
        int64_t table;
        std::string lines;
    };
    // Code 1 sets nothing. Code 2 adds only the line table position, the default 6000, with a
    // "Packed data" line. Code 3 sets only the decoder flag with "Compressed data", and code 4
    // sets both.
    for (const Case& c : {Case{1, false, 0, ""}, Case{2, false, 6000, "\rPacked data"}, Case{3, true, 0, "\rCompressed data"},
                          Case{4, true, 6000, "\rCompressed data\rPacked data"}}) {
        GenesisValues v;
        v.compression = c.compression;
        Genesis(GenesisKind::LabelAt3228, ctImage(), v).save(dir.file("g.img"));
        const auto r = Read(ReadGenesisHeader, dir.file("g.img"));
        EXPECT_TRUE(r.headerOk && r.imageOk) << c.compression;
        EXPECT_EQ(r.data.GenesisCompressed, c.compressed) << c.compression;
        EXPECT_EQ(r.data.GenesisTablePos, c.table) << c.compression;
        // Only the text before the image lines is compared, so the lines that compression adds are
        // checked in their place.
        EXPECT_EQ(r.text.substr(0, r.text.find("\rImage Number")), "GE Genesis Signa format" + c.lines) << c.compression;
    }
}

// ---- Siemens Magnetom Vision ----

TEST(MagnetomReader, ASingleImageGivesItsValuesAndText)
{
    kxtest::TempDir dir;
    const Image16 ct = ctImage();
    Magnetom(ct).save(dir.file("m.ima"));
    const auto r = Read(ReadMagnetomHeader, dir.file("m.ima"));
    EXPECT_TRUE(r.messages.messages.empty());
    // With the default values, the samples start at 6144.
    ExpectImage(r, {128, 128, 1, 16, 6144, 0}, "single");
    EXPECT_EQ(r.data.AcquisitionNumber, 12);
    EXPECT_EQ(r.data.MosaicCols, 1);
    // The pixel size is field of view over matrix: 256.0 / 128 = 2.0 across and 230.4 / 128 = 1.8
    // down.
    EXPECT_DOUBLE_EQ(r.data.XMm, 2.0);
    EXPECT_DOUBLE_EQ(r.data.YMm, 1.8);
    EXPECT_DOUBLE_EQ(r.data.ZMm, 5.0); // thickness 4 and a gap of a quarter of it
    // The name line shows the name without its caret. The date is day/month/year, and the minutes
    // and seconds are zero-padded.
    EXPECT_EQ(r.text, "Siemens Magnetom Vision Format\rName: MAGNETO M\rID: PID-12.3/4\rInstitution: KX HOSPITAL\r"
                      "Study DD/MM/YYYY: 31/12/1999\rImage Hour/Min/Sec: 9:05:07\rMagnetic Field Strength: 1.5\r"
                      "Image index: 12\rTime Repitition/Echo [TR/TE]: 3000.5/90\rFlip Angle: 70\r"
                      "Slice Thickness/Gap: 4.00/1.00\rXYZ dim:128/128/1\rXY matrix:1/1\rXYZ mm:2.00/1.80/5.00");
    expectSamples(r, dir.file("m.ima"), ct.samples, "single");
}

// A 64 matrix with 16 slices in a 256 × 256 image gives 4 × 4 tiles of 64 × 64.
TEST(MagnetomReader, AFileOfSixteenTilesIsAFourByFourMosaic)
{
    kxtest::TempDir dir;
    MagnetomValues v;
    v.matrix = 64;
    v.mosaicSlices = 16;
    v.gapFactor = -19222; // no gap
    // 256 × 256 = 65536 samples, exactly 16 tiles of 64 × 64.
    const Image16 mosaic = ctSquare(256);
    Magnetom(mosaic, v).save(dir.file("m.ima"));
    // The file is 6144 + 2 × 64 × 64 × 16 = 137216 bytes: the header plus the mosaic's 16-bit
    // samples and nothing more.
    ASSERT_EQ(kxtest::readFile(dir.file("m.ima")).size(), 6144u + 2 * 64 * 64 * 16);
    const auto r = Read(ReadMagnetomHeader, dir.file("m.ima"));
    ExpectImage(r, {256, 256, 1, 16, 6144, 0}, "mosaic");
    EXPECT_EQ(r.data.MosaicCols, 4);
    EXPECT_EQ(r.data.MosaicRows, 4);
    EXPECT_EQ(r.data.MosaicSlices, 16);
    // The pixel size comes from the tile matrix, not the mosaic width: 256 / 64 = 4.0 and 230.4 /
    // 64 = 3.6.
    EXPECT_DOUBLE_EQ(r.data.XMm, 4.0);
    EXPECT_DOUBLE_EQ(r.data.YMm, 3.6);
    // The gap factor of -19222 leaves the slice distance at the thickness of 4.0.
    EXPECT_DOUBLE_EQ(r.data.ZMm, 4.0);
    EXPECT_NE(r.text.find("\rSlice Thickness/Gap: 4.00/-19222.00\rXYZ dim:256/256/1\rXY matrix:4/4\r"), std::string::npos);
    expectSamples(r, dir.file("m.ima"), mosaic.samples, "mosaic");
}

// ---- Elscint ----

TEST(ElscintReader, AnUncompressedImageOpensWithItsValues)
{
    kxtest::TempDir dir;
    const Image16 image = ctSquare(256);
    const ElscintValues v;
    Elscint(image, v).save(dir.file("e.img"));
    const auto r = Read(ReadElscintHeader, dir.file("e.img"));
    EXPECT_TRUE(r.messages.messages.empty());
    // The Elscint samples begin right after the 396-byte header, so the header's window words
    // overlap the first samples.
    ExpectImage(r, {256, 256, 1, 16, 396, 1}, "elscint");
    EXPECT_FALSE(r.data.ElscintCompressed);
    EXPECT_EQ(r.data.ImageNumber, 17);
    EXPECT_EQ(r.data.AcquisitionNumber, 3);
    // pixel256 = 192 gives 192 / 256 = 0.75 mm, and thicknessTenths = 25 gives 2.5 mm.
    EXPECT_DOUBLE_EQ(r.data.XMm, 0.75);
    EXPECT_DOUBLE_EQ(r.data.YMm, 0.75);
    EXPECT_DOUBLE_EQ(r.data.ZMm, 2.5);
    // The window words lie where the second and third samples do.
    EXPECT_EQ(r.data.WindowCenter, image.samples[1]);
    EXPECT_EQ(r.data.WindowWidth, image.samples[2]);
    // The text pads the name, ID, doctor and comments to 20, 13, 20 and 40 bytes. male = true
    // gives "Sex: M", and the image and study numbers come from image 17 and acquisition 3.
    EXPECT_EQ(r.text, "Elscint Format\rPatient Name: " + Padded(v.name, 20) + "\rPatient ID: " + Padded(v.id, 13) +
                          "\rDoctor & Ward: " + Padded(v.doctor, 20) + "\rComments: " + Padded(v.comments, 40) +
                          "\rSex: M\rCompression: None\rImage/Study Number: 17/3\rXYZ dim: 256/256/1\rWindow Center/Width: " +
                          std::to_string(image.samples[1]) + "/" + std::to_string(image.samples[2]) +
                          "\rXYZ mm: 0.75/0.75/2.50");
    expectSamples(r, dir.file("e.img"), image.samples, "elscint");
}

TEST(ElscintReader, EveryCompressionButNoneIsFlaggedForTheEngine)
{
    kxtest::TempDir dir;
    struct Case {
        uint8_t code;
        std::string line;
    };
    // Every nonzero code sets the compressed flag. Codes 1, 2 and 22 have names in the text, and
    // other codes such as 9 are shown as "Unknown" with their number.
    for (const Case& c : {Case{1, "Compression: Old"}, Case{2, "Compression: 2400 Elite"}, Case{22, "Compression: Twin"},
                          Case{9, "Compression: Unknown 9"}}) {
        ElscintValues v;
        v.compression = c.code;
        // Also checks the other branch of the sex line, which should read "F".
        v.male = false;
        Elscint(ctSquare(256), v).save(dir.file("e.img"));
        const auto r = Read(ReadElscintHeader, dir.file("e.img"));
        EXPECT_TRUE(r.headerOk && r.imageOk) << c.line;
        EXPECT_TRUE(r.data.ElscintCompressed) << c.line;
        EXPECT_NE(r.text.find("\rSex: F\r" + c.line + "\r"), std::string::npos) << c.line;
    }
}

// ---- Picker ----

namespace {
// A 250 mm field over a 256 matrix gives 250 / 256 ≈ 0.98 mm. From the two thickness records, 2
// and 5, the tests expect a slice thickness of 2.50.
const std::vector<PickerRecord> kPickerRecords{
    {"PATNAME", "DOE^JOHN"}, {"RCNFSIZ", "250 mm"}, {"SCNTHKM", "2"}, {"SCNTHKN", "5"}};
}

TEST(PickerReader, TheDirectoryGivesVoxelSizeAndHeaderText)
{
    kxtest::TempDir dir;
    const Image16 image = ctSquare(256);
    Picker(image, kPickerRecords).save(dir.file("p.img"));
    // 139264 = 8192 bytes of directory + 256 × 256 × 2 bytes of samples.
    ASSERT_EQ(kxtest::readFile(dir.file("p.img")).size(), 139264u);
    struct Case {
        bool build;
        std::string text;
    };
    // With build set, each record appears as a "name: value" line ahead of the derived lines.
    // Without it, only the derived voxel size and thickness lines are given.
    for (const Case& c : {Case{true, "Picker Format\rPATNAME: DOE^JOHN\rRCNFSIZ: 250 mm\rSCNTHKM: 2\rSCNTHKN: 5\r"
                                     "Voxel Size: 0.98x0.98\rSlice Thickness: 2.50"},
                          Case{false, "Picker Format\rVoxel Size: 0.98x0.98\rSlice Thickness: 2.50"}}) {
        const auto r = vendortest::ReadPicker(dir.file("p.img"), c.build);
        EXPECT_TRUE(r.messages.messages.empty());
        ExpectImage(r, {256, 256, 1, 16, 8192, 0}, "picker");
        EXPECT_DOUBLE_EQ(r.data.XMm, 250.0 / 256);
        EXPECT_DOUBLE_EQ(r.data.YMm, 250.0 / 256);
        EXPECT_DOUBLE_EQ(r.data.ZMm, 2.5);
        EXPECT_EQ(r.text, c.text);
        expectSamples(r, dir.file("p.img"), image.samples, "picker");
    }
}

TEST(PickerReader, TheFileSizeGivesTheMatrix)
{
    kxtest::TempDir dir;
    // No matrix record is given, so the size comes from the file length: 8192 + 2 × 512² bytes for
    // 512, and 8192 + 2 × 1024² for 1024.
    for (int32_t matrix : {512, 1024}) {
        const Image16 image = ctSquare(matrix);
        Picker(image, kPickerRecords).save(dir.file("p.img"));
        const auto r = vendortest::ReadPicker(dir.file("p.img"));
        ExpectImage(r, {matrix, matrix, 1, 16, 8192, 0}, std::to_string(matrix));
        expectSamples(r, dir.file("p.img"), image.samples, std::to_string(matrix));
    }
}

TEST(PickerReader, WithoutADirectoryTheImageOpensWithoutText)
{
    kxtest::TempDir dir;
    Layout l = Picker(ctSquare(256), kPickerRecords);
    // Overwriting the directory text at byte 4 leaves the image readable. The text becomes empty
    // and the voxel size falls back to 1.0.
    l.text(4, "dbrex");
    l.save(dir.file("p.img"));
    const auto r = vendortest::ReadPicker(dir.file("p.img"));
    EXPECT_TRUE(r.headerOk && r.imageOk);
    EXPECT_EQ(r.text, "");
    EXPECT_DOUBLE_EQ(r.data.XMm, 1.0);
}

// ---- BioRad PIC ----

namespace {

// The size notes are in microns and pass through unchanged. AXIS_2 gives X = 0.25, the lower-case
// axis_3 gives Y = 0.3 (so the match ignores case), and AXIS_4 gives Z = 1.5. The other notes
// leave the voxel size alone.
const std::vector<std::string> kBioRadNotes{"LENS_MAGNIFICATION 60.0", "AXIS_2 001 0.000000e+00 2.500000e-01 microns",
                                            "axis_3 001 0.000000e+00 3.000000e-01 microns",
                                            "AXIS_4 001 0.000000e+00 1.500000e+00 microns", "AXIS_9 001 0 99 x"};

} // namespace

TEST(BioRadReader, SixteenBitSlicesWithTheirVoxelSizeFromTheNotes)
{
    kxtest::TempDir dir;
    const std::vector<uint16_t> volume = RawSamples16(vendortest::Fixture("vol16.dcm.0.raw"));
    // The volume is passed as the raw little-endian sample bytes that BioRad takes for its 64 × 48
    // × 16 slices.
    BioRad(64, 48, 16, false, SampleBytes(volume, true), kBioRadNotes).save(dir.file("b.pic"));
    const auto r = Read(ReadBioRadHeader, dir.file("b.pic"));
    EXPECT_TRUE(r.messages.messages.empty());
    // The samples start right after the 76-byte header.
    ExpectImage(r, {64, 48, 16, 16, 76, 1}, "16-bit");
    EXPECT_DOUBLE_EQ(r.data.XMm, 0.25);
    EXPECT_DOUBLE_EQ(r.data.YMm, 0.3);
    EXPECT_DOUBLE_EQ(r.data.ZMm, 1.5);
    EXPECT_EQ(r.text, "BioRad image\rXYZ dim:64/48/16\rXYZ size [mm or micron]:0.25/0.30/1.50\r"
                      "Bits per sample/Samples per pixel: 16/1\rData offset:76");
    expectSamples(r, dir.file("b.pic"), volume, "16-bit");
}

TEST(BioRadReader, EightBitSlices)
{
    kxtest::TempDir dir;
    std::string pixels;
    // Each PGM holds one 64 × 48 8-bit slice, and their concatenation is the whole volume in slice
    // order.
    for (int k = 0; k < 16; ++k)
        pixels += PnmPixels(vendortest::Fixture("ref." + std::to_string(k) + ".pgm"));
    ASSERT_EQ(pixels.size(), 64u * 48 * 16);
    BioRad(64, 48, 16, true, pixels, {}).save(dir.file("b.pic"));
    const auto r = Read(ReadBioRadHeader, dir.file("b.pic"));
    EXPECT_EQ(r.data.BitsAllocated, 8);
    EXPECT_DOUBLE_EQ(r.data.XMm, 1.0); // no notes
    // ByteSamples widens each byte to a sample, matching what ReadSamples returns for 8 bits.
    expectSamples(r, dir.file("b.pic"), ByteSamples(pixels), "8-bit");
}

TEST(BioRadReader, AFileWithoutTheSignatureKeepsItsText)
{
    kxtest::TempDir dir;
    Layout l = BioRad(64, 48, 1, true, std::string(64 * 48, '\x10'), {});
    // Writing 12346 at byte 54 replaces the signature word. The header is refused, yet the default
    // text is still produced and no message is raised.
    l.u16(54, 12346);
    l.save(dir.file("b.pic"));
    const auto r = Read(ReadBioRadHeader, dir.file("b.pic"));
    EXPECT_FALSE(r.headerOk);
    EXPECT_TRUE(r.messages.messages.empty());
    EXPECT_EQ(r.text, "BioRad image\rXYZ dim:1/1/1\rXYZ size [mm or micron]:1.00/1.00/1.00\r"
                      "Bits per sample/Samples per pixel: 16/1\rData offset:0");
}

// ---- Common conventions ----

TEST(VendorReaders, AMissingFileOnlyClearsImageOk)
{
    kxtest::TempDir dir;
    const std::string missing = dir.file("none");
    // A missing file is not reported as a message. Only the ok flags clear, and no text is made.
    for (vendortest::Reader reader : {ReadGenesisHeader, ReadMagnetomHeader, ReadElscintHeader, ReadBioRadHeader}) {
        const auto r = Read(reader, missing);
        EXPECT_FALSE(r.headerOk);
        EXPECT_FALSE(r.imageOk);
        EXPECT_TRUE(r.messages.messages.empty());
        EXPECT_EQ(r.text, "");
    }
    // The Picker and TIFF wrappers are checked only for imageOk and silence.
    for (const auto& r : {vendortest::ReadPicker(missing), vendortest::ReadTiff(missing)}) {
        EXPECT_FALSE(r.imageOk);
        EXPECT_TRUE(r.messages.messages.empty());
    }
}

TEST(VendorReaders, SmallAndForeignFilesAreRefusedWithTheirReason)
{
    kxtest::TempDir dir;
    const std::string path = dir.file("f.img");
    using AnyReader = std::function<vendortest::Result(const std::string&)>;
    // std::bind fixes each reader, so every case holds the same std::function type as the Picker
    // lambda.
    const AnyReader genesis = std::bind(Read, ReadGenesisHeader, std::placeholders::_1);
    const AnyReader magnetom = std::bind(Read, ReadMagnetomHeader, std::placeholders::_1);
    const AnyReader elscint = std::bind(Read, ReadElscintHeader, std::placeholders::_1);
    const AnyReader picker = [](const std::string& p) { return vendortest::ReadPicker(p); };
    // A DAT tape image of another modality, and one whose label is not where its modality wants it.
    const std::string otherModality = Genesis(GenesisKind::DatMr, ctImage()).text(419, "US").bytes();
    // The label is cleared at 3178 and written again at 3180, off the place this modality expects.
    const std::string misplacedLabel = Genesis(GenesisKind::DatCt, ctImage()).text(3178, "XXXX").text(3180, "IMGF").bytes();
    const std::string pickerFile = Picker(ctSquare(256), kPickerRecords).bytes();
    struct Case {
        AnyReader read;
        std::string bytes;
        std::string message;
    };
    // Each "small" file is one byte short of its reader's minimum: 3240, 6144 and 8192. The
    // message texts are compared exactly, spelling included. The extra "x" makes the Picker file
    // one byte longer than the size its matrix allows.
    const Case cases[] = {
        {genesis, std::string(3239, 'x'), "This file is too small to be a Genesis DAT format image."},
        {genesis, otherModality, "Is this a Genesis DAT image? The modality is " + std::string("US\0", 3) + ". Expected 'MR' or 'CT'."},
        {genesis, misplacedLabel, "This image does not have the required label 'IMGF'. This is not a Genesis DAT image."},
        {magnetom, std::string(6143, 'S'), "This file is to small to be a Siemens Magnetom Vision image."},
        {magnetom, Magnetom(ctImage()).text(96, "PHILIPS").bytes(),
         "Is this a Siemens Magnetom Vision image [Manufacturer tag should be 'SIEMENS']."},
        {elscint, std::string(3239, '\xCE'), "This file is too small to be a Elscint format image."},
        {elscint, Elscint(ctSquare(256)).u16(0, 0xCAFE).bytes(), "Unable to read this file: it does start with the Elscint signature."},
        {picker, std::string(8191, '*'), "This file is to small to be a Picker image."},
        {picker, "### " + pickerFile.substr(4), "Is this a Picker image? Expected '*** ' at the start of the file."},
        {picker, pickerFile + "x", "This file is the incorrect size to be a Picker image."},
    };
    for (const Case& c : cases) {
        // The same path is rewritten for each case, so no earlier file can influence a read.
        kxtest::writeFile(path, c.bytes);
        const auto r = c.read(path);
        EXPECT_FALSE(r.headerOk) << c.message;
        EXPECT_FALSE(r.imageOk) << c.message;
        EXPECT_EQ(messagesOf(r), std::vector<std::string>{c.message});
    }
}

TEST(VendorReaders, AnImageThatDoesNotFitItsFileIsNotUsable)
{
    kxtest::TempDir dir;
    const std::string path = dir.file("cut");
    const Image16 ct = ctImage();
    struct Case {
        vendortest::Reader reader;
        std::string bytes;
    };
    const Case cases[] = {
        {ReadGenesisHeader, Genesis(GenesisKind::LabelAt0, ct).bytes()},
        {ReadMagnetomHeader, Magnetom(ct).bytes()},
        {ReadElscintHeader, Elscint(ctSquare(256)).bytes()},
        {ReadBioRadHeader, BioRad(64, 48, 16, true, std::string(64 * 48 * 16, '\1'), {}).bytes()},
    };
    for (const Case& c : cases) {
        // Dropping only the last byte keeps the header intact. The header still parses, but the
        // samples it describes no longer fit in the file.
        kxtest::writeFile(path, c.bytes.substr(0, c.bytes.size() - 1));
        const auto r = Read(c.reader, path);
        EXPECT_TRUE(r.headerOk) << r.text;
        EXPECT_FALSE(r.imageOk) << r.text;
        ASSERT_EQ(r.messages.messages.size(), 1u) << r.text;
        // The message names the path that was read.
        EXPECT_EQ(r.messages.messages[0].text, "The file " + path + " is too short for the image its header describes: it may be truncated.")
            << r.text;
    }
}
