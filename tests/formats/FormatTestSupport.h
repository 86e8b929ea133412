#pragma once
// Reading the test files of the "formats" group as the programs do, and their samples as the engine reads
// them, to compare with the samples of the DICOM sources they were made from.
#include "imagefiles/dicom.h"
#include "imagefiles/dicom_research.h"
#include "tests/common/TestSupport.h"
#include "tests/formats/FormatWriters.h"
#include "tests/imagefiles/DicomTestSupport.h"

#include <bit>
#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace formattest {

// A file of the "formats" fixture group.
inline std::string file(const std::string& name)
{
    return kxtest::fixture("formats/" + name);
}

struct Read : dicomtest::Header {
    std::string fileName; // what the reader left in its file name: the file that holds the pixels
};

struct Switches {
    bool otherFormats = true;
    bool vendorFormats = true;
    bool ecat = true;
    bool allowSliceTable = true;
};

// ReadMedicalHeader with the switches of the image window's load (the header text on).
inline void readMedical(Read& r, const std::string& path, Switches s = {})
{
    r.fileName = path;
    ReadMedicalHeader({.BuildHeaderText = true,
                       .RecogniseEcat = s.ecat,
                       .AllowSliceTable = s.allowSliceTable,
                       .RecogniseOtherFormats = s.otherFormats,
                       .RecogniseVendorFormats = s.vendorFormats},
                      r.data, r.headerOk, r.imageOk, r.text, r.fileName, r.tables, r.messages);
}

// ReadEcatHeader as the image window calls it when it is asked to read a file as ECAT.
inline void readEcat(Read& r, const std::string& path, bool allowSliceTable = true)
{
    r.fileName = path;
    ReadEcatHeader(r.data, {.BuildHeaderText = true, .AllowSliceTable = allowSliceTable}, r.headerOk, r.imageOk, r.text,
                   r.fileName, r.tables, r.messages);
}

// The pixel data of a source DICOM file ("ct" or "vol16") as dcmdump wrote it: little-endian 16-bit samples.
inline std::vector<int16_t> sourceSamples(const std::string& source)
{
    const std::string bytes = kxtest::readFile(file("raw/" + source + ".dcm.0.raw"));
    std::vector<int16_t> out(bytes.size() / 2);
    for (size_t i = 0; i < out.size(); ++i)
        out[i] = static_cast<int16_t>(uint8_t(bytes[2 * i]) | uint8_t(bytes[2 * i + 1]) << 8);
    return out;
}

// The 16-slice source volume as the test writers take it, with voxel sizes of its own.
inline formatwriters::Volume sourceVolume()
{
    formatwriters::Volume v;
    v.x = 64;
    v.y = 48;
    v.z = 16;
    v.xMm = 0.75;
    v.yMm = 0.8;
    v.zMm = 2.5;
    v.samples = sourceSamples("vol16");
    return v;
}

// An image read whole and without a word: its size in voxels and millimetres.
struct Expected {
    int x = 1, y = 1, z = 1, t = 1;
    double xMm = 1, yMm = 1, zMm = 1;
};

inline void expectImage(const Read& r, const Expected& e)
{
    EXPECT_TRUE(r.headerOk);
    EXPECT_TRUE(r.imageOk);
    EXPECT_EQ(r.messages.texts(), std::vector<std::string>{});
    const DICOMdata& d = r.data;
    EXPECT_EQ(d.XDim, e.x);
    EXPECT_EQ(d.YDim, e.y);
    EXPECT_EQ(d.ZDim, e.z);
    EXPECT_EQ(d.TDim, e.t);
    // Some formats keep millimetres in single precision.
    EXPECT_NEAR(d.XMm, e.xMm, 1e-6);
    EXPECT_NEAR(d.YMm, e.yMm, 1e-6);
    EXPECT_NEAR(d.ZMm, e.zMm, 1e-6);
    EXPECT_EQ(d.BitsStored, d.BitsAllocated);
}

inline std::vector<double> asDoubles(const std::vector<int16_t>& v)
{
    return std::vector<double>(v.begin(), v.end());
}

// `slices` slices of the image, read raw as the engine reads them: from ImageStart on, or from each entry of
// the frame table, in the record's byte order (8-bit unsigned, 16-bit signed, 32-bit float samples).
inline std::vector<double> imageSamples(const Read& r, int64_t slices)
{
    const DICOMdata& d = r.data;
    const std::string bytes = kxtest::readFile(r.fileName);
    const int64_t width = d.BitsAllocated / 8, perSlice = int64_t(d.XDim) * d.YDim;
    std::vector<double> out;
    for (int64_t s = 0; s < slices; ++s) {
        const int64_t start = r.tables.Frames.Entries.empty()
                                  ? d.ImageStart + s * perSlice * width
                                  : r.tables.Frames.Entries.at(static_cast<size_t>(s)).Position;
        if (start < 0 || start + perSlice * width > static_cast<int64_t>(bytes.size())) {
            ADD_FAILURE() << "slice " << s << " lies outside " << r.fileName;
            return out;
        }
        for (int64_t i = 0; i < perSlice; ++i) {
            uint32_t u = 0;
            for (int64_t b = 0; b < width; ++b) {
                const uint32_t byte = uint8_t(bytes[static_cast<size_t>(start + i * width + b)]);
                u |= byte << (8 * (d.LittleEndian == 1 ? b : width - 1 - b));
            }
            out.push_back(width == 1   ? double(u)
                          : width == 2 ? double(static_cast<int16_t>(u))
                                       : double(std::bit_cast<float>(u)));
        }
    }
    return out;
}

} // namespace formattest
