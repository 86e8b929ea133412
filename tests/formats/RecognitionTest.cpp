// The order in which ReadMedicalHeader recognises the other formats, its switches, companion files, and
// the layouts it reads itself (8-bit BMP, Siemens Somatom and Somatom Plus, the second Picker layout).
#include "tests/formats/FormatTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

using formattest::expectImage;
using formattest::file;
using formattest::Read;
using formattest::imageSamples;

namespace {

// Samples of a ramp, as many as asked.
std::vector<int16_t> ramp(size_t count)
{
    std::vector<int16_t> out(count);
    for (size_t i = 0; i < count; ++i)
        out[i] = static_cast<int16_t>(static_cast<int>(i * 7 % 4096) - 1000);
    return out;
}

// An ACR-NEMA data set (implicit little-endian): a 2 x 2 8-bit image after a comment of `padding` bytes.
std::string acrNema(size_t padding)
{
    std::string out;
    auto element = [&](uint16_t group, uint16_t element, const std::string& value) {
        const uint32_t length = static_cast<uint32_t>(value.size());
        const uint8_t head[8] = {uint8_t(group), uint8_t(group >> 8), uint8_t(element), uint8_t(element >> 8),
                                 uint8_t(length), uint8_t(length >> 8), uint8_t(length >> 16), uint8_t(length >> 24)};
        out.append(reinterpret_cast<const char*>(head), 8);
        out += value;
    };
    element(0x0008, 0x0060, "OT");
    element(0x0009, 0x1000, std::string(padding, 'x'));
    element(0x0028, 0x0010, std::string("\x02\x00", 2));
    element(0x0028, 0x0011, std::string("\x02\x00", 2));
    element(0x0028, 0x0100, std::string("\x08\x00", 2));
    element(0x7FE0, 0x0010, std::string("\x01\x02\x03\x04", 4));
    return out;
}

// The rows of a binary PGM ("P5"), top row first.
std::vector<double> pgmSamples(const std::string& path, int& width, int& height)
{
    const std::string bytes = kxtest::readFile(path);
    std::istringstream in(bytes);
    std::string magic;
    int maxValue = 0;
    in >> magic >> width >> height >> maxValue;
    const size_t start = static_cast<size_t>(in.tellg()) + 1;
    std::vector<double> out;
    for (size_t i = start; i < bytes.size(); ++i)
        out.push_back(uint8_t(bytes[i]));
    return out;
}

} // namespace

TEST(Recognition, EightBitBmpIsReadInPlace)
{
    Read r;
    formattest::readMedical(r, file("ct.bmp"));
    int width = 0, height = 0;
    const std::vector<double> pgm = pgmSamples(file("ct.pgm"), width, height);
    expectImage(r, {width, height});
    EXPECT_TRUE(r.text.empty());
    EXPECT_EQ(r.data.BitsAllocated, 8);
    // A bitmap keeps its bottom row first.
    std::vector<double> bottomUp;
    for (int y = height - 1; y >= 0; --y)
        bottomUp.insert(bottomUp.end(), pgm.begin() + y * width, pgm.begin() + (y + 1) * width);
    EXPECT_EQ(imageSamples(r, 1), bottomUp);

    // Only a file named .bmp is taken for one.
    kxtest::TempDir dir;
    std::filesystem::copy_file(file("ct.bmp"), dir.file("ct.dat"));
    Read other;
    formattest::readMedical(other, dir.file("ct.dat"));
    EXPECT_FALSE(other.headerOk);
}

TEST(Recognition, SomatomLayoutNeedsItsSizeAndName)
{
    kxtest::TempDir dir;
    const std::vector<int16_t> samples = ramp(512 * 512);
    formatwriters::writeSomatom(dir.file("somatom.ima"), {12, 34, 5.0, 250.0}, samples);
    ASSERT_EQ(std::filesystem::file_size(dir.file("somatom.ima")), 530432u);
    Read r;
    formattest::readMedical(r, dir.file("somatom.ima"));
    expectImage(r, {512, 512, 1, 1, 250.0 / 512, 250.0 / 512, 5.0});
    const DICOMdata& d = r.data;
    EXPECT_EQ(d.ImageStart, 6144);
    EXPECT_EQ(d.LittleEndian, 0);
    EXPECT_EQ(d.AcquisitionNumber, 12);
    EXPECT_EQ(d.ImageNumber, 34);
    EXPECT_EQ(imageSamples(r, 1), formattest::asDoubles(samples));
    EXPECT_EQ(r.text, "Siemens Somatom Format\rImage Series/Number: 12/34\rXYZ dim:512/512/1\rXYZ mm:0.49/0.49/5.00");

    // A DICOM file of exactly that size, without the name, is read as DICOM; with the name at 281 it is not.
    std::string dicom = kxtest::readFile(dicomtest::file("ct_explicit_le.dcm"));
    dicom.resize(530432, '\0');
    kxtest::writeFile(dir.file("padded.dcm"), dicom);
    Read padded;
    formattest::readMedical(padded, dir.file("padded.dcm"));
    EXPECT_TRUE(padded.headerOk);
    EXPECT_EQ(padded.data.XDim, 128);
    dicom.replace(281, 7, "SOMATOM");
    kxtest::writeFile(dir.file("named.dcm"), dicom);
    Read named;
    formattest::readMedical(named, dir.file("named.dcm"));
    EXPECT_EQ(named.data.XDim, 512);
    EXPECT_EQ(named.data.ImageStart, 6144);
}

TEST(Recognition, SomatomPlusLayout)
{
    kxtest::TempDir dir;
    const std::vector<int16_t> samples = ramp(256 * 192);
    formatwriters::writeSomatomPlus(dir.file("plus.ima"), {3, 17, 8.0, 320.0}, 256, 192, samples);
    Read r;
    formattest::readMedical(r, dir.file("plus.ima"));
    expectImage(r, {256, 192, 1, 1, 320.0 / 256, 320.0 / 192, 8.0});
    const DICOMdata& d = r.data;
    EXPECT_EQ(d.ImageStart, 8192);
    EXPECT_EQ(d.LittleEndian, 0);
    EXPECT_EQ(imageSamples(r, 1), formattest::asDoubles(samples));
    EXPECT_EQ(r.text, "Siemens Somatom Plus Format\rImage Series/Number: 3/17\rXYZ dim:256/192/1\rXYZ mm:1.25/1.67/8.00");
}

TEST(Recognition, SecondPickerLayoutCountsWholeSlices)
{
    kxtest::TempDir dir;
    const std::vector<int16_t> samples = ramp(10 * 128 * 128);
    formatwriters::writeSecondPicker(dir.file("picker.img"), {"HEAD SCAN", "DOE JOHN", "PID42", "10:42:00", "3.0 MM", "0.9375"},
                                     128, 128, samples);
    ASSERT_EQ(std::filesystem::file_size(dir.file("picker.img")), 2048u + 10 * 32768);
    Read r;
    formattest::readMedical(r, dir.file("picker.img"));
    expectImage(r, {128, 128, 10, 1, 0.9375, 0.9375, 3.0});
    const DICOMdata& d = r.data;
    EXPECT_EQ(d.ImageStart, 2048);
    EXPECT_EQ(d.LittleEndian, 0);
    EXPECT_EQ(d.PatientName, "DOE JOHN");
    EXPECT_EQ(d.PatientID, "PID42");
    EXPECT_EQ(imageSamples(r, 10), formattest::asDoubles(samples));
    EXPECT_EQ(r.text, "Picker Format HEAD SCAN\rPatient Name: DOE JOHN\rPatient ID: PID42\rScan Time: 10:42:00\r"
                      "XYZ dim:128/128/10\rXYZ mm:0.94/0.94/3.00");
}

TEST(Recognition, SmallFilesThatMatchNothingAreNotWalkedAsDicom)
{
    kxtest::TempDir dir;
    const std::string small = acrNema(200 - acrNema(0).size());
    ASSERT_EQ(small.size(), 200u);
    kxtest::writeFile(dir.file("small.acr"), small);
    kxtest::writeFile(dir.file("large.acr"), acrNema(400));
    Read r;
    formattest::readMedical(r, dir.file("small.acr"));
    EXPECT_FALSE(r.headerOk);
    EXPECT_FALSE(r.imageOk);
    EXPECT_TRUE(r.messages.messages.empty());
    EXPECT_TRUE(r.text.empty());
    Read large;
    formattest::readMedical(large, dir.file("large.acr"));
    EXPECT_TRUE(large.headerOk);
    EXPECT_TRUE(large.imageOk);
    EXPECT_EQ(large.data.XDim, 2);
}

TEST(Recognition, DataFilesAreReadThroughTheirHeaders)
{
    kxtest::TempDir dir;
    formatwriters::ParOptions lower;
    lower.recExtension = ".rec";
    formatwriters::writePar(dir.file("scan"), formattest::sourceVolume(), lower);
    // Opened by its data file: read through the .par (scan.PAR on disk), left on the data file.
    Read r;
    formattest::readMedical(r, dir.file("scan.rec"));
    EXPECT_TRUE(r.headerOk);
    EXPECT_TRUE(r.imageOk);
    EXPECT_EQ(r.fileName, dir.file("scan.rec"));
    EXPECT_EQ(r.data.XDim, 64);
    EXPECT_EQ(imageSamples(r, 16), formattest::asDoubles(formattest::sourceVolume().samples));
    // Without the research formats the name still turns to the .par, which is no DICOM file.
    Read off;
    formattest::readMedical(off, dir.file("scan.rec"), {.otherFormats = false});
    EXPECT_EQ(off.fileName, dir.file("scan.PAR"));
    EXPECT_FALSE(off.headerOk);
    // A .rec without its .par is only what it is.
    std::filesystem::remove(dir.file("scan.PAR"));
    Read alone;
    formattest::readMedical(alone, dir.file("scan.rec"));
    EXPECT_EQ(alone.fileName, dir.file("scan.rec"));
    EXPECT_FALSE(alone.headerOk);
}

TEST(Recognition, SwitchesTurnFormatsOff)
{
    kxtest::TempDir dir;
    const formatwriters::Volume v = formattest::sourceVolume();
    formatwriters::writeVoxBo(dir.file("v.cub"), v, true);
    formatwriters::writeVff(dir.file("v.vff"), v);
    formatwriters::writeAfni(dir.file("a"), v, true, ".BRIK");
    formatwriters::writePar(dir.file("p"), v);
    struct Case {
        std::string path;
        formattest::Switches off;
    };
    for (const Case& c : std::initializer_list<Case>{
             {dir.file("v.cub"), {.vendorFormats = false}},
             {dir.file("v.vff"), {.otherFormats = false}},
             {dir.file("a.HEAD"), {.otherFormats = false}},
             {dir.file("p.PAR"), {.otherFormats = false}},
             {file("vol16_intf.h33"), {.otherFormats = false}},
             {file("vol16_ecat7.v"), {.ecat = false}}}) {
        SCOPED_TRACE(c.path);
        Read on;
        formattest::readMedical(on, c.path);
        EXPECT_TRUE(on.headerOk && on.imageOk);
        Read off;
        formattest::readMedical(off, c.path, c.off);
        EXPECT_FALSE(off.headerOk);
        EXPECT_FALSE(off.imageOk);
    }
}

TEST(Recognition, AFileThatMatchesTwoTestsGoesToTheFirst)
{
    // A VFF raster named .HEAD goes to the AFNI reader, which finds no dimensions in it.
    kxtest::TempDir dir;
    formatwriters::writeVff(dir.file("v.HEAD"), formattest::sourceVolume());
    Read r;
    formattest::readMedical(r, dir.file("v.HEAD"));
    EXPECT_FALSE(r.headerOk);
    EXPECT_EQ(r.text.substr(0, 5), "ncaa\r"); // the AFNI reader's copy of the lines, not VFF's title
}
