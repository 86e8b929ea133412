#pragma once
// Calling the vendor, stack and Analyze readers in tests, and what must hold for any file however bad.
#include "imagefiles/analyze.h"
#include "imagefiles/vendor_formats.h"
#include "tests/common/TestSupport.h"

#include <gtest/gtest.h>

#include <string>

namespace vendortest {

struct Result {
    DICOMdata data;
    ReaderTables tables;
    bool headerOk = false;
    bool imageOk = false;
    bool returned = false; // ReadAnalyzeHeader's result
    std::string text;
    std::string fileName;  // as the reader left it (Analyze: the image file)
    kxtest::RecordingMessageSink messages;
};

using Reader = void (*)(DICOMdata&, bool&, bool&, std::string&, const std::string&, MessageSink&);

inline Result Read(Reader reader, const std::string& path)
{
    Result r;
    r.fileName = path;
    reader(r.data, r.headerOk, r.imageOk, r.text, path, r.messages);
    return r;
}

inline Result ReadPicker(const std::string& path, bool buildHeaderText = true)
{
    Result r;
    r.fileName = path;
    ReadPickerHeader(buildHeaderText, r.data, r.headerOk, r.imageOk, r.text, path, r.messages);
    return r;
}

inline Result ReadTiff(const std::string& path, bool allowSliceTable = true)
{
    Result r;
    r.fileName = path;
    ReadTiffStackHeader(r.data, allowSliceTable, r.headerOk, r.imageOk, r.text, path, r.tables, r.messages);
    return r;
}

inline Result ReadAnalyze(const std::string& path)
{
    Result r;
    r.fileName = path;
    r.returned = ReadAnalyzeHeader(r.headerOk, r.imageOk, r.text, r.fileName, r.data, r.messages);
    return r;
}

// ReadMedicalHeader with the switches of the image window's load, the header text on: recognition hands the
// file to its reader.
inline Result ReadMedical(const std::string& path)
{
    Result r;
    r.fileName = path;
    ReadMedicalHeader({.BuildHeaderText = true}, r.data, r.headerOk, r.imageOk, r.text, r.fileName, r.tables,
                      r.messages);
    return r;
}

// A file of the "vendor" fixture group.
inline std::string Fixture(const std::string& name)
{
    return kxtest::fixture("vendor/" + name);
}

// The layout of an image as a reader must find it.
struct Expected {
    int32_t x, y, z;
    int32_t bits;
    int64_t imageStart; // -1: wherever the file has it
    int32_t littleEndian;
};

inline void ExpectImage(const Result& r, const Expected& e, const std::string& what)
{
    EXPECT_TRUE(r.headerOk && r.imageOk) << what;
    EXPECT_EQ(r.data.XDim, e.x) << what;
    EXPECT_EQ(r.data.YDim, e.y) << what;
    EXPECT_EQ(r.data.ZDim, e.z) << what;
    EXPECT_EQ(r.data.BitsAllocated, e.bits) << what;
    EXPECT_EQ(r.data.BitsStored, e.bits) << what;
    if (e.imageStart >= 0) {
        EXPECT_EQ(r.data.ImageStart, e.imageStart) << what;
    }
    EXPECT_EQ(r.data.LittleEndian, e.littleEndian) << what;
}

// What every reader result keeps: no usable image without a header, and a usable image of uncompressed
// samples lies wholly in its file (`fileSize` bytes), through the frame table when there is one.
inline void ExpectSound(const Result& r, int64_t fileSize, const std::string& what)
{
    EXPECT_TRUE(r.headerOk || !r.imageOk) << what;
    const DICOMdata& d = r.data;
    if (!r.imageOk || d.GenesisCompressed || d.ElscintCompressed)
        return;
    ASSERT_TRUE(d.XDim >= 1 && d.YDim >= 1 && d.ZDim >= 1) << what;
    const int64_t slice = (int64_t{d.XDim} * d.YDim * d.SamplesPerPixel * d.BitsAllocated + 7) / 8;
    if (r.tables.Frames.Entries.empty()) {
        EXPECT_TRUE(d.ImageStart >= 0 && d.ImageStart + slice * d.ZDim <= fileSize) << what;
    } else {
        EXPECT_EQ(r.tables.Frames.FrameCount(), d.ZDim) << what;
        for (const FrameEntry& e : r.tables.Frames.Entries)
            EXPECT_TRUE(e.Position >= 0 && e.Position + slice <= fileSize) << what;
    }
}

} // namespace vendortest
