// The research-format readers on files of independent writers (medcon's ECAT 6, ECAT 7 and Interfile,
// minc-tools' MINC 1) and, for the formats no tool here writes, on files of the test writers. Samples are
// compared with the DICOM sources the files were made from.
#include "tests/formats/FormatTestSupport.h"
#include "platform/Numbers.h"
#include "tests/vendorformats/ByteLayout.h"

#include <gtest/gtest.h>

#include <filesystem>

using formattest::expectImage;
using formattest::file;
using formattest::Read;
using formattest::imageSamples;
using formattest::sourceSamples;

namespace {

constexpr double kCtPixel = 0.661468; // the CT source's Pixel Spacing; its Slice Thickness is 5
constexpr double kVolPixel = 0.75;    // the volume source's Pixel Spacing; its Slice Thickness is 2.5

// Concatenates `times` copies of v; zero or fewer gives an empty vector. It is used to expect the
// samples of a multi-volume file.
std::vector<double> repeated(const std::vector<double>& v, int times)
{
    std::vector<double> out;
    for (int i = 0; i < times; ++i)
        out.insert(out.end(), v.begin(), v.end());
    return out;
}

// Replaces every occurrence. The search resumes after the inserted text, so a `to` that contains
// `from` is not replaced again: replaced("aa", "a", "aa") finds 0, then 2, and gives "aaaa".
std::string replaced(std::string text, const std::string& from, const std::string& to)
{
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

} // namespace

TEST(EcatFiles, MedconsEcatFilesMatchTheirSource)
{
    struct Case {
        const char* name;
        bool ecat6;
        const char* source;
        int x, y, z, t;
        double pixel, slice;
        size_t frames; // slices that do not follow one another are listed in the frame table
    };
    // Only the ECAT 6 volume and the three-volume ECAT 7 file list their slices in a frame table.
    // The three-volume file has 48 slices in 3 volumes of 16.
    for (const Case c : std::initializer_list<Case>{
             {"ct_ecat6.img", true, "ct", 128, 128, 1, 1, kCtPixel, 5, 0},
             {"ct_ecat7.v", false, "ct", 128, 128, 1, 1, kCtPixel, 5, 0},
             {"vol16_ecat6.img", true, "vol16", 64, 48, 16, 1, kVolPixel, 2.5, 16},
             {"vol16_ecat7.v", false, "vol16", 64, 48, 16, 1, kVolPixel, 2.5, 0},
             {"vol16_ecat7_3vol.v", false, "vol16", 64, 48, 48, 3, kVolPixel, 2.5, 48}}) {
        SCOPED_TRACE(c.name);
        Read r;
        // ECAT 6 has no signature: only a load that asks for ECAT reads it. ECAT 7 is recognised.
        if (c.ecat6)
            formattest::readEcat(r, file(c.name));
        else
            formattest::readMedical(r, file(c.name));
        // The arguments are x, y, z and t dimensions, pixel width and height, then slice
        // thickness.
        expectImage(r, {c.x, c.y, c.z, c.t, c.pixel, c.pixel, c.slice});
        const DICOMdata& d = r.data;
        EXPECT_EQ(d.BitsAllocated, 16);
        // The ECAT 6 files are expected little-endian and the ECAT 7 files big-endian.
        EXPECT_EQ(d.LittleEndian, c.ecat6 ? 1 : 0);
        EXPECT_EQ(r.tables.Frames.Entries.size(), c.frames);
        // All ZDim slices are read and must equal the source repeated once per volume: 48 slices
        // against three copies of the 16-slice source.
        EXPECT_EQ(imageSamples(r, d.ZDim), repeated(formattest::asDoubles(sourceSamples(c.source)), c.t));
        // Header text lines are separated by carriage returns; the format title is expected to be
        // followed by one.
        EXPECT_NE(r.text.find(std::string(c.ecat6 ? "ECAT6 data" : "ECAT 7 format") + "\r"), std::string::npos);
        EXPECT_NE(r.text.find("\rXYZdim:" + std::to_string(c.x) + "/" + std::to_string(c.y) + "/" + std::to_string(c.z)),
                  std::string::npos);
        EXPECT_NE(r.text.find("\rImage Start: " + std::to_string(d.ImageStart)), std::string::npos);
        // The staggered-offset note must appear exactly when a frame table was built.
        EXPECT_EQ(r.text.find("Note: staggered slice offsets") != std::string::npos, c.frames > 0);
    }
}

TEST(EcatFiles, TheHeaderTextNamesPatientStudyAndTypes)
{
    Read r;
    formattest::readMedical(r, file("vol16_ecat7.v"));
    // Each find gives the text on failure, so a changed line layout shows at once.
    EXPECT_NE(r.text.find("\rPatient Name:Volume Sixteen\rPatient ID:VOL16\r"), std::string::npos) << r.text;
    EXPECT_NE(r.text.find("\rPlanes: 16\rFrames: 1\rGates: 1\rCalibration: 1\r"), std::string::npos) << r.text;
    EXPECT_NE(r.text.find("\rFile type: Volume 16\rAcquisition type: Undefined\rVolume: 1 Scale Factor: 1\r"),
              std::string::npos) << r.text;
    EXPECT_NE(r.text.find("\rXYZmm: 0.7500000/0.7500000/2.5000000\rBits per voxel: 16\r"), std::string::npos) << r.text;

    formattest::readEcat(r, file("ct_ecat6.img"));
    // The ECAT 6 text up to the study description is exactly the title, the name and the ID lines.
    EXPECT_EQ(r.text.substr(0, r.text.find("\rStudy Desc:")),
              "ECAT6 data\rPatient Name:CompressedSamples CT1\rPatient ID:1234ABCD");
    // The date is expected with no leading zero on day or month, and the year in full.
    EXPECT_NE(r.text.find("\rDate DD/MM/YY: 19/1/2004\rFile type: Image File\rAcquisition type: Static Emission\r"
                          "Plane 1 Calibration/Scale Factor: "),
              std::string::npos) << r.text;
}

TEST(EcatFiles, SlicesApartNeedTheSliceTable)
{
    Read r;
    // With the last argument false the header is still read, but this file's slices lie apart, so
    // no image can be given and no frame table is built.
    formattest::readEcat(r, file("vol16_ecat6.img"), false);
    EXPECT_TRUE(r.headerOk);
    EXPECT_FALSE(r.imageOk);
    EXPECT_TRUE(r.tables.Frames.Entries.empty());
}

TEST(EcatFiles, AFileShorterThanItsDirectoryIsRefused)
{
    kxtest::TempDir dir;
    struct Case {
        const char* name;
        int64_t cut; // bytes removed from the end (98816: the last volume of three, subheader and pixels)
    };
    // Cuts range from a single byte to a whole last volume. A file cut exactly at a volume
    // boundary is still refused, because its directory lists the volume.
    for (const Case c : std::initializer_list<Case>{{"vol16_ecat6.img", 1}, {"vol16_ecat6.img", 3000},
                                                     {"vol16_ecat7.v", 2}, {"vol16_ecat7_3vol.v", 98816}}) {
        SCOPED_TRACE(std::string(c.name) + " less " + std::to_string(c.cut));
        const std::string bytes = kxtest::readFile(file(c.name));
        const std::string cut = dir.file(c.name);
        kxtest::writeFile(cut, bytes.substr(0, bytes.size() - static_cast<size_t>(c.cut)));
        Read r;
        formattest::readEcat(r, cut);
        EXPECT_FALSE(r.imageOk);
        // Exactly one message is expected, and no other warning.
        EXPECT_EQ(r.messages.texts(),
                  std::vector<std::string>{"This ECAT file is shorter than its matrix directory says: it may be truncated."});
    }
}

TEST(EcatFiles, DoubtfulMainHeadersAskBeforeGoingOn)
{
    kxtest::TempDir dir;
    // The 16-bit value at byte 352 of the ECAT 7 header is set to 0, and at byte 70 of the ECAT 6
    // header to 1900. Each file's own byte order is passed to Layout.
    vendorfiles::Layout(kxtest::readFile(file("ct_ecat7.v")), false).u16(352, 0).save(dir.file("planes.v")); // no planes
    vendorfiles::Layout(kxtest::readFile(file("ct_ecat6.img")), true).u16(70, 1900).save(dir.file("year.img")); // the year
    struct Case {
        const char* name;
        std::string question;
    };
    for (const Case& c : std::initializer_list<Case>{
             {"planes.v", "Warning: on of the planes/frames/gates values is less than 1 [0/1/1]. Is this file really "
                          "ECAT 7 format? Press abort to cancel conversion. "},
             {"year.img", "Warning: the year value appears invalid [1900]. Is this file really ECAT 6 format? Press "
                          "abort to cancel conversion. "}}) {
        // Each question is answered both ways. OK goes on to a full read; Cancel leaves both
        // header and image refused.
        for (MessageAnswer answer : {MessageAnswer::Ok, MessageAnswer::Cancel}) {
            SCOPED_TRACE(std::string(c.name) + (answer == MessageAnswer::Ok ? " OK" : " Abort"));
            Read r;
            r.messages.answer = answer;
            formattest::readEcat(r, dir.file(c.name));
            // One message only, and it must be a question, not a warning.
            ASSERT_EQ(r.messages.messages.size(), 1u);
            EXPECT_EQ(r.messages.messages[0].kind, MessageKind::Question);
            EXPECT_EQ(r.messages.messages[0].text, c.question);
            EXPECT_EQ(r.headerOk, answer == MessageAnswer::Ok);
            EXPECT_EQ(r.imageOk, answer == MessageAnswer::Ok);
        }
    }
}

TEST(EcatFiles, FileTypes)
{
    kxtest::TempDir dir;
    struct Case {
        uint16_t type;
        bool read;
        std::string message;
    };
    // Type 9 reads without a message. Types 2 and 3 are refused with one message, and an unknown
    // type is refused with its number quoted.
    for (const Case& c : std::initializer_list<Case>{
             {9, true, ""},
             {2, false, "Unusual ECAT filetype. Please contact the author."},
             {3, false, "Unusual ECAT filetype. Please contact the author."},
             {12, false, "This software does not recognize the ECAT file type. Selected filetype: 12"}}) {
        SCOPED_TRACE(c.type);
        // Each case rewrites the 16-bit file type at byte 50 of the ECAT 7 header.
        vendorfiles::Layout(kxtest::readFile(file("ct_ecat7.v")), false).u16(50, c.type).save(dir.file("typed.v"));
        Read r;
        formattest::readEcat(r, dir.file("typed.v"));
        EXPECT_EQ(r.headerOk, c.read);
        EXPECT_EQ(r.messages.texts(), c.message.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.message});
    }
}

TEST(EcatFiles, MissingAndSmallFiles)
{
    kxtest::TempDir dir;
    Read r;
    formattest::readEcat(r, dir.file("none.v"));
    // A missing file gives one message that names the full path.
    EXPECT_EQ(r.messages.texts(), std::vector<std::string>{"Unable to find the image " + dir.file("none.v")});
    // A file cut to 2047 bytes is refused with the size message alone.
    kxtest::writeFile(dir.file("small.v"), kxtest::readFile(file("ct_ecat7.v")).substr(0, 2047));
    Read small;
    formattest::readEcat(small, dir.file("small.v"));
    EXPECT_FALSE(small.headerOk);
    EXPECT_EQ(small.messages.texts(), std::vector<std::string>{"This file is to small to be a ECAT format image."});
}

TEST(InterfileFiles, MedconsInterfileFilesMatchTheirSource)
{
    struct Case {
        const char* name;
        const char* source;
        int x, y, z;
        double pixel;
    };
    for (const Case c : std::initializer_list<Case>{{"ct_intf.h33", "ct", 128, 128, 1, kCtPixel},
                                                     {"vol16_intf.h33", "vol16", 64, 48, 16, kVolPixel}}) {
        SCOPED_TRACE(c.name);
        Read r;
        formattest::readMedical(r, file(c.name));
        // medcon gives the slice thickness in pixels only, which no key takes.
        expectImage(r, {c.x, c.y, c.z, 1, c.pixel, c.pixel, 1.0});
        const DICOMdata& d = r.data;
        EXPECT_EQ(d.BitsAllocated, 16);
        EXPECT_EQ(d.LittleEndian, 1);
        // The pixels lie in the separate .i33 file, so they start at byte 0 of that file.
        EXPECT_EQ(d.ImageStart, 0);
        EXPECT_FALSE(d.FloatData);
        // fileName moves to the data file, whose name is the header's with its last three letters
        // changed: "ct_intf.h33" becomes "ct_intf.i33".
        EXPECT_EQ(r.fileName, file(std::string(c.name).replace(std::string(c.name).size() - 3, 3, "i33")));
        EXPECT_EQ(imageSamples(r, d.ZDim), formattest::asDoubles(sourceSamples(c.source)));
        // The text is the header's own lines, joined by carriage returns.
        EXPECT_EQ(r.text.substr(0, 28), "!INTERFILE :=\r!imaging modal");
    }
}

TEST(InterfileFiles, TheDataFileIsFoundWhateverItsCase)
{
    kxtest::TempDir dir;
    std::filesystem::copy_file(file("vol16_intf.h33"), dir.file("vol16_intf.h33"));
    // The data file is copied under an upper-case name. The reader still finds it and leaves
    // fileName spelt as it is on disk.
    std::filesystem::copy_file(file("vol16_intf.i33"), dir.file("VOL16_INTF.I33"));
    Read r;
    formattest::readMedical(r, dir.file("vol16_intf.h33"));
    EXPECT_TRUE(r.imageOk);
    EXPECT_EQ(r.fileName, dir.file("VOL16_INTF.I33"));
    EXPECT_EQ(imageSamples(r, 16), formattest::asDoubles(sourceSamples("vol16")));
}

TEST(InterfileFiles, AnAbsoluteDataFileNameIsTakenAsItStands)
{
    // medcon's pair names its data file by absolute path; moved elsewhere, the pair is found beside its header
    // whether the header keeps a path that is gone or names the file bare. Each decodes through the probe to
    // pydicom's samples of the source.
    const std::string header = kxtest::readFile(file("vol16_intf_abs.h33"));
    const std::string absolute = file("vol16_intf_abs.i33");
    // This guards the precondition that the stored header names its data file by the very absolute
    // path of the fixture.
    ASSERT_NE(header.find("name of data file := " + absolute), std::string::npos);
    kxtest::TempDir dir;
    std::filesystem::copy_file(absolute, dir.file("vol16_intf_abs.i33"));
    // One copy names a folder that does not exist, the other names the file bare; both sit in dir
    // beside the copied data file.
    kxtest::writeFile(dir.file("gone.h33"), replaced(header, absolute, "/no/such/folder/vol16_intf_abs.i33"));
    kxtest::writeFile(dir.file("bare.h33"), replaced(header, absolute, "vol16_intf_abs.i33"));
    const std::string reference = kxtest::readFile(file("raw/vol16.pydicom.raw"));
    // 64 × 48 × 16 samples of 2 bytes is 98304 bytes.
    ASSERT_EQ(reference.size(), 64u * 48u * 16u * 2u);
    struct Case { std::string header, data; };
    const std::string moved = dir.file("vol16_intf_abs.i33");
    // The stored header resolves to the fixture's absolute path. Both edited headers must resolve
    // to the copy beside them.
    for (const Case& c : {Case{file("vol16_intf_abs.h33"), absolute}, Case{dir.file("gone.h33"), moved},
                          Case{dir.file("bare.h33"), moved}}) {
        Read r;
        formattest::readMedical(r, c.header);
        expectImage(r, {64, 48, 16, 1, kVolPixel, kVolPixel, 1.0});
        EXPECT_EQ(r.fileName, c.data) << c.header;
        kxtest::CommandResult decoded =
            kxtest::run({kxtest::binDir() + "/kx_decode", c.header, "0", dir.file("samples.raw")});
        ASSERT_EQ(decoded.exitCode, 0) << c.header << decoded.err;
        EXPECT_EQ(decoded.out, "64 48 1 16\n") << c.header;
        EXPECT_TRUE(kxtest::readFile(dir.file("samples.raw")) == reference) << c.header;
    }
}

TEST(InterfileFiles, NumberFormatsAndHeadersThatCannotBeShown)
{
    kxtest::TempDir dir;
    const std::string header = kxtest::readFile(file("ct_intf.h33"));
    // The data file is copied so the edited header in dir finds it by the name it gives.
    std::filesystem::copy_file(file("ct_intf.i33"), dir.file("ct_intf.i33"));
    const std::string data = dir.file("ct_intf.i33");
    struct Case {
        const char* what;
        std::string header;
        bool headerOk;
        std::string message;
    };
    // The unsigned and 32-bit cases keep their header with a warning, and the missing data file
    // keeps it with a message. ASCII data is refused with a message. A comment line ahead of the
    // header is refused without one.
    for (const Case& c : std::initializer_list<Case>{
             {"unsigned", replaced(header, "signed integer", "unsigned integer"), true,
              "Warning: this Interfile image uses UNSIGNED 16-bit data [values 0..65535]. Analyze specifies SIGNED 16-bit "
              "data [-32768..32767]. Some images may not transfer well. [Future versions of Voxora should fix this]."},
             {"32-bit", replaced(header, "bytes per pixel := 2", "bytes per pixel := 4"), true,
              "WARNING: The image " + data + " is a 32-bit integer data type. This software may display this as SIGNED "
              "data. Bits per voxel: 32"},
             {"ASCII", replaced(header, "signed integer", "ASCII"), false, "This software can not convert ASCII data type."},
             {"no data file", replaced(header, "ct_intf.i33", "elsewhere.i33"), true,
              "Unable to find the image " + dir.file("elsewhere.i33")},
             {"comment first", "; made by hand\n" + header, false, ""},
         }) {
        SCOPED_TRACE(c.what);
        kxtest::writeFile(dir.file("edited.h33"), c.header);
        Read r;
        // fileName is set first, because the reader is called directly with it and not through
        // recognition.
        r.fileName = dir.file("edited.h33");
        ReadInterfileHeader(r.data, r.headerOk, r.imageOk, r.text, r.fileName, r.messages);
        EXPECT_EQ(r.headerOk, c.headerOk);
        // Every case that keeps its header is still expected to end without an image.
        if (c.headerOk) {
            EXPECT_FALSE(r.imageOk);
        }
        EXPECT_EQ(r.messages.texts(), c.message.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.message});
    }
}

TEST(MincFiles, MincToolsFilesMatchTheirSource)
{
    // rawtominc was given steps x 0.75, y 0.8, z -2.5 and starts x -24, y 19.2, z 10 in every file.
    struct Case {
        const char* name;
        int x, y, z, t;
        double xMm, yMm, zMm;
        int xOrigin, yOrigin, zOrigin;
        bool floats;
    };
    // The expected origins fit 1 − start/step on each axis: x gives 1 + 24/0.75 = 33, y gives 1 −
    // 19.2/0.8 = −23, z gives 1 + 10/2.5 = 5. The sizes are the magnitudes of the steps. The
    // sagittal case permutes both to its stored order.
    for (const Case c : std::initializer_list<Case>{
             {"vol16_transverse.mnc", 64, 48, 16, 1, 0.75, 0.8, 2.5, 33, -23, 5, false},
             {"vol16_converted.mnc", 64, 48, 16, 1, 0.75, 0.8, 2.5, 33, -23, 5, false},
             {"vol16_4d.mnc", 64, 48, 4, 4, 0.75, 0.8, 2.5, 33, -23, 5, false},
             {"vol16_float.mnc", 64, 48, 16, 1, 0.75, 0.8, 2.5, 33, -23, 5, true},
             // Sagittal images are stored x, z, y: columns run along y, rows along z, slices along x.
             {"vol16_sagittal.mnc", 64, 48, 16, 1, 0.8, 2.5, 0.75, -23, 5, 33, false}}) {
        SCOPED_TRACE(c.name);
        Read r;
        formattest::readMedical(r, file(c.name));
        expectImage(r, {c.x, c.y, c.z, c.t, c.xMm, c.yMm, c.zMm});
        const DICOMdata& d = r.data;
        EXPECT_EQ(d.XOrigin, c.xOrigin);
        EXPECT_EQ(d.YOrigin, c.yOrigin);
        EXPECT_EQ(d.ZOrigin, c.zOrigin);
        EXPECT_EQ(d.FloatData, c.floats);
        EXPECT_EQ(d.BitsAllocated, c.floats ? 32 : 16);
        EXPECT_EQ(d.LittleEndian, 0);
        std::vector<double> want = formattest::asDoubles(sourceSamples("vol16"));
        // The float file is expected to give each source sample divided by 4.
        if (c.floats)
            for (double& v : want)
                v /= 4;
        // All ZDim × TDim slices are read: 4 × 4 = 16 for the 4D file.
        EXPECT_EQ(imageSamples(r, int64_t(d.ZDim) * d.TDim), want);
        // The text is compared only up to the data offset line. FormatFixed gives two decimals, so
        // 2.5 shows as "2.50".
        EXPECT_EQ(r.text.substr(0, r.text.find("\rData offset:")),
                  "MINC image\rXYZ dim:" + std::to_string(c.x) + "/" + std::to_string(c.y) + "/" + std::to_string(c.z) +
                      "\rXYZ origin:" + std::to_string(c.xOrigin) + "/" + std::to_string(c.yOrigin) + "/" +
                      std::to_string(c.zOrigin) + "\rXYZ size [mm or micron]:" + FormatFixed(c.xMm, 2) + "/" +
                      FormatFixed(c.yMm, 2) + "/" + FormatFixed(c.zMm, 2) + "\rBits per sample/Samples per pixel: " +
                      std::to_string(d.BitsAllocated) + "/1");
    }
}

TEST(MincFiles, DamagedHeaders)
{
    kxtest::TempDir dir;
    const std::string minc = kxtest::readFile(file("vol16_transverse.mnc"));
    std::string version2 = minc;
    // The case labelled 64-bit offsets changes the fourth byte. The refusal quotes the signature
    // as a number.
    version2[3] = 2;
    std::string emptyName = minc;
    emptyName.replace(16, 4, std::string(4, '\0')); // the first dimension's name length
    struct Case {
        const char* what;
        std::string bytes;
        std::string message;
    };
    // Each damage yields exactly one message. A cut at 900 bytes falls inside the header; a file
    // 100 bytes short falls inside the pixels.
    for (const Case& c : std::initializer_list<Case>{
             {"64-bit offsets", version2, "Problem with MINC signature: 1128547842"},
             {"empty name", emptyName, "Terminal error reading netCDF/MINC header (String length < 1)"},
             {"cut in the header", minc.substr(0, 900), "Unable to read the netCDF/MINC header: it is damaged or truncated."},
             {"cut in the pixels", minc.substr(0, minc.size() - 100),
              "The file " + dir.file("damaged.mnc") + " is too short for the image its header describes: it may be truncated."}}) {
        SCOPED_TRACE(c.what);
        kxtest::writeFile(dir.file("damaged.mnc"), c.bytes);
        Read r;
        r.fileName = dir.file("damaged.mnc");
        // The MINC reader is called directly, with fileName set beforehand.
        ReadMincHeader(r.data, r.headerOk, r.imageOk, r.text, r.fileName, r.messages);
        // Any refusal will do, of the header or of the image, as long as both are not accepted.
        EXPECT_FALSE(r.headerOk && r.imageOk);
        EXPECT_EQ(r.messages.texts(), std::vector<std::string>{c.message});
    }
}

TEST(AfniFiles, HeadAndBrickMatchTheirSource)
{
    kxtest::TempDir dir;
    const formatwriters::Volume v = formattest::sourceVolume();
    struct Case {
        const char* base;
        bool littleEndian;
        const char* brik;
        std::vector<double> origin;
        int xOrigin, yOrigin, zOrigin;
    };
    for (const Case& c : std::initializer_list<Case>{
             {"le", true, ".BRIK", {-24, -19.2, 10}, 32, 24, 4},
             // No byte order: AFNI's big-endian. No origin: the middle of each axis, halves to even.
             {"be", false, ".brik", {}, 32, 24, 8}}) {
        SCOPED_TRACE(c.base);
        formatwriters::writeAfni(dir.file(c.base), v, c.littleEndian, c.brik, c.origin);
        // Opened through its header or through its data file.
        for (const char* opened : {".HEAD", c.brik}) {
            Read r;
            formattest::readMedical(r, dir.file(c.base) + opened);
            expectImage(r, {64, 48, 16, 1, 0.75, 0.8, 2.5});
            const DICOMdata& d = r.data;
            EXPECT_EQ(r.fileName, dir.file(c.base) + c.brik);
            EXPECT_EQ(d.XOrigin, c.xOrigin);
            EXPECT_EQ(d.YOrigin, c.yOrigin);
            EXPECT_EQ(d.ZOrigin, c.zOrigin);
            EXPECT_EQ(d.BitsAllocated, 16);
            // 16-bit AFNI bricks are expected to report a MaxValue of 65535.
            EXPECT_EQ(d.MaxValue, 65535);
            EXPECT_EQ(d.LittleEndian, c.littleEndian ? 1 : 0);
            EXPECT_EQ(d.ImageStart, 0);
            EXPECT_EQ(imageSamples(r, 16), formattest::asDoubles(v.samples));
            // The text is the .HEAD lines joined by carriage returns.
            EXPECT_EQ(r.text.substr(0, 43), "type = integer-attribute\rname = DATASET_DIM");
        }
    }
}

TEST(AfniFiles, UnsupportedBrickTypesAreRefused)
{
    kxtest::TempDir dir;
    formatwriters::writeAfni(dir.file("x"), formattest::sourceVolume(), true, ".BRIK");
    // This only works if the header holds that exact text; otherwise replaced leaves it unchanged
    // and the expected message fails to appear.
    kxtest::writeFile(dir.file("x.HEAD"), replaced(kxtest::readFile(dir.file("x.HEAD")), "BRICK_TYPES\ncount = 1\n 1",
                                                   "BRICK_TYPES\ncount = 1\n 5"));
    Read r;
    formattest::readMedical(r, dir.file("x.HEAD"));
    EXPECT_FALSE(r.imageOk);
    EXPECT_EQ(r.messages.texts(), std::vector<std::string>{"Unsupported AFNI BRICK_TYPES: 5"});
}

TEST(VoxBoFiles, CubesMatchTheirSource)
{
    kxtest::TempDir dir;
    const formatwriters::Volume v = formattest::sourceVolume();
    // Both byte orders are written, and LittleEndian must follow the one written.
    for (bool littleEndian : {true, false}) {
        SCOPED_TRACE(littleEndian);
        formatwriters::writeVoxBo(dir.file("v.cub"), v, littleEndian);
        Read r;
        formattest::readMedical(r, dir.file("v.cub"));
        expectImage(r, {64, 48, 16, 1, 0.75, 0.8, 2.5});
        const DICOMdata& d = r.data;
        EXPECT_EQ(r.fileName, dir.file("v.cub"));
        EXPECT_EQ(d.XOrigin, 32);
        EXPECT_EQ(d.YOrigin, 24);
        EXPECT_EQ(d.ZOrigin, 4);
        EXPECT_EQ(d.LittleEndian, littleEndian ? 1 : 0);
        EXPECT_EQ(d.BitsAllocated, 16);
        EXPECT_EQ(imageSamples(r, 16), formattest::asDoubles(v.samples));
        // The header's lines are joined by carriage returns, and the dimensions keep their tabs.
        EXPECT_EQ(r.text.substr(0, 30), "VB98\rCUB1\rVoxDims(XYZ):\t64\t48\t");
    }
}

TEST(VoxBoFiles, DataTypesAndKinds)
{
    kxtest::TempDir dir;
    struct Case {
        std::string dataType;
        int bits;
        bool floats;
        std::string message;
    };
    // Byte, int16 and Float map to 8, 16 and 32 bits, only Float being float data. Complex is
    // named upper-cased in its message and leaves 16 bits.
    for (const Case& c : std::initializer_list<Case>{{"Byte", 8, false, ""},
                                                     {"int16", 16, false, ""},
                                                     {"Float", 32, true, ""},
                                                     {"Complex", 16, false, "Unknown VoxBo data format: COMPLEX"}}) {
        SCOPED_TRACE(c.dataType);
        formatwriters::Volume v = formattest::sourceVolume();
        v.z = 4; // the samples of 16 slices of 16 bits are enough for 4 slices of 32
        formatwriters::writeVoxBo(dir.file("v.cub"), v, true, c.dataType);
        Read r;
        formattest::readMedical(r, dir.file("v.cub"));
        EXPECT_EQ(r.data.BitsAllocated, c.bits);
        EXPECT_EQ(r.data.BitsStored, c.bits);
        EXPECT_EQ(r.data.FloatData, c.floats);
        EXPECT_EQ(r.messages.texts(), c.message.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.message});
    }
    formatwriters::writeVoxBo(dir.file("v.tes"), formattest::sourceVolume(), true);
    // A cube rewritten as a TES1 file is refused, and its kind is quoted in the message.
    kxtest::writeFile(dir.file("v.tes"), replaced(kxtest::readFile(dir.file("v.tes")), "CUB1", "TES1"));
    Read r;
    formattest::readMedical(r, dir.file("v.tes"));
    EXPECT_FALSE(r.headerOk);
    EXPECT_EQ(r.messages.texts(), std::vector<std::string>{"This software can not read this kind of VoxBo image. (Type:\"TES1\")"});
}

TEST(VffFiles, RastersMatchTheirSource)
{
    kxtest::TempDir dir;
    const formatwriters::Volume v = formattest::sourceVolume();
    formatwriters::writeVff(dir.file("v.vff"), v);
    Read r;
    formattest::readMedical(r, dir.file("v.vff"));
    expectImage(r, {64, 48, 16, 1, 0.75, 0.8, 2.5});
    const DICOMdata& d = r.data;
    EXPECT_EQ(d.LittleEndian, 0);
    EXPECT_EQ(d.BitsAllocated, 16);
    EXPECT_EQ(imageSamples(r, 16), formattest::asDoubles(v.samples));
    // The whole text is a title line followed by the header lines, with no trailing carriage
    // return.
    EXPECT_EQ(r.text, "Sun VFF Volume File Format\rncaa\rrank=3;\rtype=raster;\rformat=slice;\rbits=16;\r"
                      "size=64 48 16;\raspect=0.75 0.8 2.5;");
}

TEST(ParRecFiles, VersionThreeMatchesItsSource)
{
    kxtest::TempDir dir;
    const formatwriters::Volume v = formattest::sourceVolume();
    formatwriters::writePar(dir.file("scan"), v);
    Read r;
    formattest::readMedical(r, dir.file("scan.PAR"));
    expectImage(r, {64, 48, 16, 1, 0.75, 0.8, 2.5}); // a slice thickness of 2 and a gap of 0.5
    const DICOMdata& d = r.data;
    EXPECT_EQ(r.fileName, dir.file("scan.REC"));
    EXPECT_FLOAT_EQ(d.Slope, 1.5f);
    EXPECT_EQ(d.LittleEndian, 1);
    EXPECT_EQ(imageSamples(r, 16), formattest::asDoubles(v.samples));
    // Dimensions are printed whole and the millimetre sizes with two decimals.
    EXPECT_EQ(r.text, "PAR/REC Format\rXYZ dim: 64/48/16\rVolumes: 1\rXYZ mm: 0.75/0.80/2.50");
}

TEST(ParRecFiles, OtherVersionsAndVaryingSlopes)
{
    kxtest::TempDir dir;
    formatwriters::ParOptions v4;
    // Any version but 3 is refused, and the version is quoted as the file gives it.
    v4.version = "V4.2";
    formatwriters::writePar(dir.file("v4"), formattest::sourceVolume(), v4);
    Read r;
    formattest::readMedical(r, dir.file("v4.PAR"));
    EXPECT_FALSE(r.headerOk);
    EXPECT_FALSE(r.imageOk);
    EXPECT_EQ(r.messages.texts(), std::vector<std::string>{
                                      "Unable to read this PAR file: only version 3 PAR/REC files can be read (this file is "
                                      "version V4.2)."});

    formatwriters::ParOptions varying;
    // Every slice has slope 1.5 except slice 5, which has 2.0. That one difference is enough to
    // bring the warning.
    varying.slopes.assign(16, 1.5);
    varying.slopes[5] = 2.0;
    formatwriters::writePar(dir.file("varying"), formattest::sourceVolume(), varying);
    Read s;
    formattest::readMedical(s, dir.file("varying.PAR"));
    EXPECT_EQ(s.messages.texts(), std::vector<std::string>{
                                      "Warning: PAR file conversion is being aborted: scaling slope varies between slices."});
    // The slope is still expected to read 1.5.
    EXPECT_FLOAT_EQ(s.data.Slope, 1.5f);
}
